import QtQuick
import AmberMoxel.Kit

// The settings search: a magnifying glass and a field "Search" in the search-box look, the rest
// of the best match shown in grey after the typed text with a Tab key beside it; Tab takes the
// grey text in. Return carries out the best match (its section, the Apps section filtered to an
// application, or another tab) and clears the field (nothing happens without a match). Escape
// first puts away a grey guess that is showing, then clears a field with text.
Item {
    id: root
    property alias query: input.text
    readonly property string guess: settingsPage ? settingsPage.guess(input.text) : ""
    // Escape put the guess away; the next edit offers one again.
    property bool guessDismissed: false
    // The guess shows after the caret, so only while the caret is at the end of a focused field.
    readonly property bool guessShown: guess.length > 0 && !guessDismissed && input.activeFocus
                                       && input.cursorPosition === input.text.length
    implicitWidth: 200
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
                width: parent.width - 12 - 7 - (tabCap.visible ? tabCap.width + 7 : 0)
                height: 32
                verticalAlignment: TextInput.AlignVCenter
                font: Kit.systemFont(13)
                color: Colours.ink
                selectionColor: Colours.copperTint(0.3, Colours.look)
                selectedTextColor: Colours.ink
                clip: true
                Accessible.name: "Search Settings"
                onTextChanged: root.guessDismissed = false
                Keys.onReturnPressed: root.submit()
                // Tab takes in the grey guess; without one it moves the focus on as usual.
                Keys.onTabPressed: function(event) {
                    if (root.guessShown) {
                        input.insert(input.text.length, root.guess)
                        input.cursorPosition = input.text.length
                        event.accepted = true
                    } else {
                        event.accepted = false
                    }
                }
                Keys.onEnterPressed: root.submit()
                // Escape is the field's while it holds text (the window closes on it otherwise).
                Keys.onShortcutOverride: function(event) { event.accepted = event.key === Qt.Key_Escape && input.text.length > 0 }
                Keys.onEscapePressed: function(event) {
                    if (root.guessShown) { root.guessDismissed = true; event.accepted = true }
                    else if (input.text.length > 0) { input.text = ""; event.accepted = true }
                    else { event.accepted = false }
                }
                Text {
                    visible: input.text.length === 0
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Search"
                    font: input.font
                    color: Colours.ink4
                    textFormat: Text.PlainText
                }
                Text {
                    objectName: "guess"
                    visible: root.guessShown
                    x: input.contentWidth
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.guess
                    font: input.font
                    color: Colours.ink4
                    textFormat: Text.PlainText
                }
            }
            KeyCap {
                id: tabCap
                objectName: "search-tab"
                anchors.verticalCenter: parent.verticalCenter
                visible: root.guessShown
                key: "tab"
                capHeight: 20
                Accessible.ignored: true
            }
        }
    }
    function submit() {
        if (!settingsPage || input.text.length === 0) return
        var query = input.text
        if (!settingsPage.find(query)) return
        input.text = ""
    }
}
