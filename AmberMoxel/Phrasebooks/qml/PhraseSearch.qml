import QtQuick
import AmberMoxel.Kit

// The page header's search box: a magnifying glass and a one-line field with its prompt; Escape
// clears a field with text.
Item {
    id: root
    property string text
    property string prompt
    signal edited(string text)
    implicitWidth: 240
    implicitHeight: 32

    PaperSurface { cornerRadius: 10; fill: Colours.control; edge: Colours.hairlineAt(0.1, Colours.look) }
    TextBox {
        anchors.fill: parent
        Row {
            x: 11
            width: root.width - 22
            height: 32
            spacing: 7
            SymbolIcon { name: "magnifyingglass"; pointSize: 12; color: Colours.ink3; anchors.verticalCenter: parent.verticalCenter; Accessible.ignored: true }
            TextInput {
                id: input
                objectName: "input"
                width: parent.width - 12 - 7
                height: 32
                verticalAlignment: TextInput.AlignVCenter
                font: Kit.systemFont(13)
                color: Colours.ink
                selectionColor: Colours.copperTint(0.3, Colours.look)
                selectedTextColor: Colours.ink
                clip: true
                text: root.text
                Accessible.name: root.prompt
                onTextEdited: root.edited(text)
                Keys.onShortcutOverride: function(event) { event.accepted = event.key === Qt.Key_Escape && input.text.length > 0 }
                Keys.onEscapePressed: function(event) {
                    if (input.text.length > 0) { input.text = ""; root.edited(""); event.accepted = true } else { event.accepted = false }
                }
                Text {
                    visible: input.text.length === 0
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.prompt
                    font: input.font
                    color: Colours.ink4
                    textFormat: Text.PlainText
                }
            }
        }
    }
}
