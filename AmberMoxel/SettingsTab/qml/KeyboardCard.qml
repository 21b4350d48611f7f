import QtQuick
import AmberMoxel.Kit

// "Keyboard": the two accept keys and the shortcut of the actions on selected text, each
// recorded by pressing it and put back with Reset; punctuation one mark at a time; the emoji
// list with its trigger and skin tone; and the two keys that never change. The band is a legend
// of every key.
TopicCard {
    id: card
    objectName: "keyboard-card"
    section: 5
    model: app
    preview: Component {
        FlowLayout {
            objectName: "key-strip"
            width: parent ? parent.width : 500
            spacing: 18
            lineSpacing: 12
            Repeater {
                model: keyboardCard ? keyboardCard.strip : []
                delegate: Row {
                    required property var modelData
                    spacing: 8
                    Accessible.role: Accessible.StaticText
                    Accessible.name: Kit.keyWords(modelData.key, true) + ", " + modelData.meaning
                    KeyCombo { label: parent.modelData.key; capHeight: 22; anchors.verticalCenter: parent.verticalCenter; Accessible.ignored: true }
                    Text { text: parent.modelData.meaning; font: Kit.systemFont(13.5); color: Colours.ink; anchors.verticalCenter: parent.verticalCenter; textFormat: Text.PlainText; Accessible.ignored: true }
                }
            }
        }
    }

    component KeyRow: DeclaredRow {
        id: keyRow
        property int slot: 0
        property string label
        property bool resets: false
        width: parent ? parent.width : 480
        CopperLink {
            objectName: "reset"
            visible: keyRow.resets
            text: "Reset"
            anchors.verticalCenter: parent.verticalCenter
            onClicked: if (keyboardCard) keyboardCard.reset(keyRow.slot)
        }
        KeyButton {
            objectName: "key-button"
            label: keyRow.label
            recording: keyboardCard !== null && keyboardCard.recording === keyRow.slot
            accessibility: keyRow.title + ", " + Kit.keyWords(keyRow.label, true)
            anchors.verticalCenter: parent.verticalCenter
            onClicked: if (keyboardCard) keyboardCard.record(keyRow.slot)
        }
    }

    TopicGroup {
        name: "Accepting"
        note: "These keys only accept while a suggestion is showing. The rest of the time, they reach your app as usual."
        width: card.width
        KeyRow {
            objectName: "word-key-row"
            setting: "wordAccept"
            slot: 0
            label: keyboardCard ? keyboardCard.wordLabel : ""
            resets: keyboardCard !== null && keyboardCard.wordResets
        }
        KeyRow {
            objectName: "all-key-row"
            setting: "allAccept"
            slot: 1
            label: keyboardCard ? keyboardCard.allLabel : ""
            resets: keyboardCard !== null && keyboardCard.allResets
        }
        SettingSwitch {
            width: parent ? parent.width : 480
            setting: "separatePunctuation"
            help: keyboardCard ? keyboardCard.punctuationDetail : ""
            isOn: app.separatePunctuation
            onToggled: on => { app.separatePunctuation = on }
        }
        DeclaredSwitches {
            section: card.section
            group: "Accepting"
        }
    }
    TopicGroup {
        name: "Emoji"
        width: card.width
        SettingSwitch {
            width: parent ? parent.width : 480
            setting: "emojiEnabled"
            help: keyboardCard ? keyboardCard.emojiDetail : ""
            isOn: app.emojiEnabled
            onToggled: on => { app.emojiEnabled = on }
        }
        EmojiTriggerRow {
            visible: app.emojiEnabled
            width: parent ? parent.width : 480
            height: visible ? implicitHeight : 0
        }
        ChoiceRow {
            objectName: "skin-tone-row"
            visible: app.emojiEnabled
            width: parent ? parent.width : 480
            height: visible ? implicitHeight : 0
            setting: "emojiSkin"
            Row {
                objectName: "skin-tone"
                spacing: 6
                opacity: enabled ? 1 : 0.45
                anchors.verticalCenter: parent.verticalCenter
                Repeater {
                    model: keyboardCard ? keyboardCard.skins : []
                    delegate: Item {
                        id: swatch
                        required property var modelData
                        readonly property bool chosen: keyboardCard !== null && keyboardCard.skin === modelData.value
                        width: 24
                        height: 24
                        Accessible.role: Accessible.RadioButton
                        Accessible.name: modelData.title
                        Accessible.checkable: true
                        Accessible.checked: chosen
                        Accessible.onPressAction: if (keyboardCard && swatch.enabled) keyboardCard.skin = modelData.value
                        Rectangle {
                            anchors.fill: parent
                            radius: width / 2
                            color: "transparent"
                            border.width: swatch.chosen ? 2 : 0
                            border.color: Colours.copper
                        }
                        Rectangle {
                            anchors.centerIn: parent
                            width: 16
                            height: 16
                            radius: 8
                            color: swatch.modelData.color
                            border.width: 1
                            border.color: Colours.hairlineAt(0.2, Colours.look)
                        }
                        Hand {}
                        TapHandler { onTapped: if (keyboardCard) keyboardCard.skin = swatch.modelData.value }
                    }
                }
            }
        }
        DeclaredSwitches {
            section: card.section
            group: "Emoji"
        }
    }
    TopicGroup {
        name: "Show what Moxel fixed and noticed"
        // The modifiers by the names on a Linux keyboard's caps.
        note: "To change the key, click it, then press the new one: a key with Super, Alt or Ctrl held, such as Super+/ or Ctrl+U; two or more modifiers held together, such as Shift+Super; or one on its own, such as Ctrl. Esc cancels."
        width: card.width
        Item {
            id: showRow
            objectName: "show-key-row"
            readonly property string setting: "showKey"
            readonly property var declared: app.settingRow(showRow.setting)
            width: parent ? parent.width : 480
            implicitHeight: Math.max(showColumn.implicitHeight, 44) + 32
            // On screen, not built ahead of time: what the desktop does with the Fn key is read
            // again, so the note follows a change made in the desktop's settings.
            readonly property bool seen: !(typeof prewarming !== "undefined" && prewarming === true) && visible &&
                                         Window.window !== null && Window.window.visible
            onSeenChanged: if (seen && keyboardCard) keyboardCard.refreshDesktopKeys()
            Component.onCompleted: if (seen && keyboardCard) keyboardCard.refreshDesktopKeys()
            Accessible.role: Accessible.Grouping
            Accessible.name: showRow.declared.title
            Column {
                id: showColumn
                x: 20
                y: 16
                width: showRow.width - 40 - showTrailing.width - 16
                spacing: 4
                ParagraphText {
                    objectName: "title"
                    width: Math.min(implicitWidth, parent.width)
                    text: showRow.declared.title
                    font: Kit.systemFont(13.5, Font.Medium)
                    color: Colours.ink
                    lineHeightPoints: 20
                }
                TopicDetail { objectName: "detail"; width: parent.width; text: showRow.declared.help }
                TopicDetail {
                    objectName: "show-note"
                    visible: text.length > 0
                    width: parent.width
                    text: keyboardCard ? keyboardCard.showNote : ""
                    color: keyboardCard && keyboardCard.showWarns ? Colours.warningText : Colours.inkNote
                }
            }
            Row {
                id: showTrailing
                anchors.right: parent.right
                anchors.rightMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                CopperLink {
                    objectName: "reset"
                    visible: keyboardCard !== null && keyboardCard.showResets
                    text: "Reset"
                    anchors.verticalCenter: parent.verticalCenter
                    onClicked: if (keyboardCard) keyboardCard.reset(3)
                }
                KeyButton {
                    objectName: "key-button"
                    label: keyboardCard ? keyboardCard.showDisplay : ""
                    recording: keyboardCard !== null && keyboardCard.recording === 3
                    accessibility: "Hold to show what Moxel fixed, " + Kit.keyWords(label, true)
                    anchors.verticalCenter: parent.verticalCenter
                    onClicked: if (keyboardCard) keyboardCard.record(3)
                }
            }
        }
        ChoiceRow {
            width: parent ? parent.width : 480
            setting: "showDelay"
            help: keyboardCard ? keyboardCard.quickPress : ""
            Segmented {
                objectName: "show-delay"
                compact: true
                options: keyboardCard ? keyboardCard.delays : []
                selection: keyboardCard ? keyboardCard.showDelay : 1
                anchors.verticalCenter: parent.verticalCenter
                onPicked: value => { if (keyboardCard) keyboardCard.showDelay = value }
                Accessible.name: "Light up"
            }
        }
        DeclaredSwitches {
            section: card.section
            group: "Show what Moxel fixed and noticed"
        }
    }
    TopicGroup {
        name: "Other keys"
        note: "To change a key, click it, then press the new one. Esc cancels."
        width: card.width
        KeyRow {
            objectName: "selection-key-row"
            setting: "selectionShortcut"
            slot: 2
            label: keyboardCard ? keyboardCard.selectionDisplay : ""
            resets: keyboardCard !== null && keyboardCard.selectionResets
        }
        DeclaredRow {
            width: parent ? parent.width : 480
            setting: "askForSuggestion"
            KeyFace { label: "\u2303\u2325Space"; anchors.verticalCenter: parent.verticalCenter }
        }
        DeclaredRow {
            width: parent ? parent.width : 480
            setting: "dismissSuggestion"
            KeyFace { label: "esc"; anchors.verticalCenter: parent.verticalCenter }
        }
        DeclaredSwitches {
            section: card.section
            group: "Other keys"
        }
    }
}
