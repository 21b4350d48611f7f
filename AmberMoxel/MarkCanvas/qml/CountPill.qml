import QtQuick
import AmberMoxel.Kit

// The count pill at the end of the caret's line while the notes are lit: a copper dot and how
// many fixes and marks the field has, on a raised capsule, with room for its shadow around it
// (12 above, 30 on the sides, 40 below). A click on the capsule opens the notes list.
Item {
    id: pill
    property string text: ""
    // Cut to its capsule (no compositor): the capsule is drawn solid.
    property bool shaped: false
    signal open()

    implicitWidth: 30 + face.width + 30
    implicitHeight: 12 + face.height + 40
    Accessible.role: Accessible.Button
    Accessible.name: text + ". Open the list."
    Accessible.onPressAction: pill.open()

    Item {
        id: face
        objectName: "pillFace"
        x: 30
        y: 12
        width: 10 + dot.width + 7 + label.implicitWidth + 10
        height: 24
        HoverHandler { cursorShape: Qt.PointingHandCursor }
        TapHandler { onTapped: pill.open() }
        RaisedSurface {
            capsule: true
            solid: pill.shaped
            edge: Colours.edgeAt(0.09, Colours.look)
            shadowY: 6
            shadowBlur: 16
            shadowAlpha: 0.16
        }
        // Laid out by anchors, not a Row: a positioner places its children only at the next
        // frame, and the window is sized and shaped from this width as soon as the text is set.
        Rectangle {
            id: dot
            anchors.left: parent.left
            anchors.leftMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            width: 6
            height: 6
            radius: 3
            color: Colours.copper
        }
        Text {
            id: label
            objectName: "pillText"
            anchors.left: dot.right
            anchors.leftMargin: 7
            anchors.verticalCenter: parent.verticalCenter
            text: pill.text
            font.pixelSize: 12
            font.weight: Font.Medium
            color: Colours.ink2
            textFormat: Text.PlainText
        }
    }
}
