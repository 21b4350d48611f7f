import QtQuick
import AmberMoxel.Kit

// A one-line field with no box, written in the face of the words it stands for (the page's
// title, when to use it): the I-beam over it, `prompt` in ink4 while it is empty, `title` its
// name for readers.
Item {
    id: root
    property string title
    property string prompt
    property alias text: input.text
    property alias input: input
    property alias font: input.font
    implicitHeight: 24
    Hand { shape: 1 }
    TextInput {
        id: input
        objectName: "input"
        width: root.width
        height: root.height
        verticalAlignment: TextInput.AlignVCenter
        color: Colours.ink
        selectionColor: Colours.copperTint(0.3, Colours.look)
        selectedTextColor: Colours.ink
        clip: true
        activeFocusOnTab: true
        Accessible.name: root.title
        Text {
            objectName: "prompt"
            visible: input.text.length === 0 && root.prompt.length > 0
            anchors.verticalCenter: parent.verticalCenter
            text: root.prompt
            font: input.font
            color: Colours.ink4
            textFormat: Text.PlainText
        }
    }
}
