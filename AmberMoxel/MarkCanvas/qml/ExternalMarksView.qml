import QtQuick
import AmberMoxel.Kit
import AmberMoxel.MarkCanvas

// The marks canvas over another application's field: a pencil stroke under each line box of
// each finding, in the colour of its kind (dashed for grammar), and a soft light behind the
// words of the finding whose card is open. Boxes are in the canvas's coordinates.
Item {
    id: view
    // [{id, boxes: [rect], lights: [rect], color, dashed}]: `lights` behind each box, drawn when
    // lit; grammar findings are `dashed`
    property var marks: []
    // The id of the finding whose card is open; empty when none.
    property string lit: ""
    // Cut to its strokes (no compositor): strokes drawn in whole pixels, the light an outline
    // (a tint cannot be laid over the text).
    property bool shaped: false

    Accessible.ignored: true

    Repeater {
        model: view.marks
        Item {
            id: mark
            required property var modelData
            readonly property bool isLit: view.lit.length > 0 && modelData.id === view.lit
            objectName: "mark-" + modelData.id
            width: view.width
            height: view.height
            Repeater {
                model: mark.isLit ? mark.modelData.lights : []
                Rectangle {
                    required property var modelData
                    objectName: "light"
                    x: modelData.x
                    y: modelData.y
                    width: modelData.width
                    height: modelData.height
                    radius: 4
                    color: view.shaped ? "transparent" : Colours.copperTint(0.14, Colours.look)
                    border.width: view.shaped ? 2 : 0
                    border.color: Colours.copper
                }
            }
            PencilStrokes {
                anchors.fill: parent
                boxes: mark.modelData.boxes
                color: mark.modelData.color
                dashed: mark.modelData.dashed === true
                thinnest: 1.3
                below: true
                solid: view.shaped
            }
        }
    }
}
