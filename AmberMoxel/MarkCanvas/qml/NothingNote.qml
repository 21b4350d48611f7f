import QtQuick
import AmberMoxel.Kit
import "../../Dialogs/qml"

// The note beside the caret, while the notes are lit, that says why the field shows no marks: a
// ring and the sentence on a raised capsule, with room for its shadow around it (12 above, 30 on
// the sides, 40 below). The sentence is also said to screen readers through the live label.
Item {
    id: note
    property string text: ""
    // Cut to its capsule (no compositor): the capsule is drawn solid.
    property bool shaped: false
    // An Announcer.
    property var announcer: null

    implicitWidth: 30 + face.width + 30
    implicitHeight: 12 + face.height + 40

    Item {
        id: face
        objectName: "noteFace"
        x: 30
        y: 12
        width: row.implicitWidth + 20
        height: 24
        Accessible.role: Accessible.StaticText
        Accessible.name: note.text
        RaisedSurface {
            capsule: true
            solid: note.shaped
            edge: Colours.edgeAt(0.09, Colours.look)
            shadowY: 6
            shadowBlur: 16
            shadowAlpha: 0.16
        }
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 7
            Rectangle {
                anchors.verticalCenter: parent.verticalCenter
                width: 7
                height: 7
                radius: 3.5
                color: "transparent"
                border.width: 1.2
                border.color: Colours.ink4
            }
            Text {
                objectName: "noteText"
                anchors.verticalCenter: parent.verticalCenter
                text: note.text
                font.pixelSize: 12
                font.weight: Font.Medium
                color: Colours.ink2
                textFormat: Text.PlainText
            }
        }
    }

    LiveLabel {
        announcer: note.announcer
    }
}
