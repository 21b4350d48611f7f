import QtQuick
import AmberMoxel.MarkCanvas

// The marks canvas over another application's field: a pencil stroke under each line box of
// each finding, in the colour of its kind. Boxes are in the canvas's coordinates.
Item {
    id: view
    // [{id, boxes: [rect], color}]
    property var marks: []
    // Cut to its strokes (no compositor): strokes drawn in whole pixels.
    property bool shaped: false

    Accessible.ignored: true

    Repeater {
        model: view.marks
        Item {
            id: mark
            required property var modelData
            objectName: "mark-" + modelData.id
            width: view.width
            height: view.height
            PencilStrokes {
                anchors.fill: parent
                boxes: mark.modelData.boxes
                color: mark.modelData.color
                thinnest: 1.3
                below: true
                solid: view.shaped
            }
        }
    }
}
