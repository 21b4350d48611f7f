import QtQuick
import AmberMoxel.Kit

// A titled one-line field in the paper look, plain or `secure` (the characters hidden); the
// title names it for accessibility and `prompt` shows while it is empty.
PaperFieldBox {
    id: root
    property string title
    property string prompt
    property alias text: input.text
    property bool secure: false
    property alias input: input
    fieldWidth: -1
    Accessible.role: Accessible.EditableText
    Accessible.name: title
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
        Accessible.name: root.title
        Accessible.passwordEdit: root.secure
        Text {
            visible: input.text.length === 0 && root.prompt.length > 0
            anchors.verticalCenter: parent.verticalCenter
            text: root.prompt
            font: input.font
            color: Colours.ink4
            textFormat: Text.PlainText
        }
    }
}
