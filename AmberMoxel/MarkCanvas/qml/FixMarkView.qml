import QtQuick
import AmberMoxel.Kit
import AmberMoxel.MarkCanvas

// The fix mark's window: a copper pencil stroke under each fixed word and, under them, the
// capsule telling the change and what Backspace does. Boxes are in the window's coordinates.
Item {
    id: view
    property var words: []
    property string label: ""
    property real labelTop: 0
    // Cut to what it draws (no compositor): strokes and surface drawn in whole pixels.
    property bool shaped: false

    Accessible.role: Accessible.StaticText
    Accessible.name: label

    PencilStrokes {
        objectName: "strokes"
        anchors.fill: parent
        boxes: view.words
        thinnest: 1
        solid: view.shaped
        color: Qt.alpha(Colours.copper, 0.92)
    }

    Item {
        id: capsule
        objectName: "capsule"
        visible: view.words.length > 0 && view.label.length > 0
        x: view.words.length > 0 ? Math.max(view.words[0].x - 6, 4) : 4
        y: view.labelTop
        width: capsuleText.implicitWidth + 20
        height: 24
        RaisedSurface {
            capsule: true
            solid: view.shaped
            edge: Colours.edgeAt(0.09, Colours.look)
            shadowY: 6
            shadowBlur: 16
            shadowAlpha: 0.16
        }
        Text {
            id: capsuleText
            objectName: "capsuleText"
            anchors.centerIn: parent
            text: view.label
            font: Kit.systemFont(12, Font.Medium)
            textFormat: Text.PlainText
            color: Colours.ink2
            maximumLineCount: 1
        }
    }
}
