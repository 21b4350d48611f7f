import QtQuick
import AmberMoxel.Kit

// A titled one-line field in the paper look, plain or `secure` (the characters hidden); the
// title names the field itself for accessibility (the box around it is no element, so a reader
// reaches the text) and `prompt` shows while it is empty.
PaperFieldBox {
    id: root
    property string title
    property string prompt
    // The prompt's colour: the faintest ink unless a field asks for another.
    property color promptColor: Colours.ink4
    property alias text: input.text
    property bool secure: false
    property alias input: input
    fieldWidth: -1
    TextInput {
        id: input
        objectName: "input"
        x: 9
        width: root.width - 9 - root.trailing
        height: 28
        verticalAlignment: TextInput.AlignVCenter
        font: Kit.systemFont(13)
        color: Colours.ink
        selectionColor: Colours.copperTint(0.3, Colours.look)
        selectedTextColor: Colours.ink
        echoMode: root.secure ? TextInput.Password : TextInput.Normal
        clip: true
        activeFocusOnTab: true
        // The password echo marks a secure field for readers; marking it by hand loses the name.
        Accessible.name: root.title
        Text {
            visible: input.text.length === 0 && root.prompt.length > 0
            anchors.verticalCenter: parent.verticalCenter
            objectName: "prompt"
            text: root.prompt
            font: input.font
            color: root.promptColor
            textFormat: Text.PlainText
        }
    }
}
