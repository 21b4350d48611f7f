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
                    Accessible.name: modelData.key + ", " + modelData.meaning
                    KeyCombo { label: parent.modelData.key; capHeight: 22; anchors.verticalCenter: parent.verticalCenter; Accessible.ignored: true }
                    Text { text: parent.modelData.meaning; font: Kit.systemFont(13.5); color: Colours.ink; anchors.verticalCenter: parent.verticalCenter; textFormat: Text.PlainText; Accessible.ignored: true }
                }
            }
        }
    }

    component KeyRow: TopicRow {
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
            accessibility: keyRow.title + ", " + keyRow.label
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
            title: "Accept the next word"
            slot: 0
            label: keyboardCard ? keyboardCard.wordLabel : ""
            resets: keyboardCard !== null && keyboardCard.wordResets
        }
        KeyRow {
            objectName: "all-key-row"
            title: "Accept the whole suggestion"
            slot: 1
            label: keyboardCard ? keyboardCard.allLabel : ""
            resets: keyboardCard !== null && keyboardCard.allResets
        }
        TopicSwitch {
            id: punctuationRow
            readonly property string fixedNote: app.fixedNote("separatePunctuation", punctuationRow.isOn)
            width: parent ? parent.width : 480
            enabled: punctuationRow.fixedNote.length === 0
            title: app.settingRow("separatePunctuation").title
            detail: punctuationRow.fixedNote.length > 0 ? punctuationRow.fixedNote
                  : keyboardCard ? keyboardCard.punctuationDetail : ""
            identifier: "separate-punctuation-toggle"
            isOn: app.separatePunctuation
            onToggled: on => { app.separatePunctuation = on }
        }
    }
    TopicGroup {
        name: "Emoji"
        width: card.width
        TopicSwitch {
            id: emojiRow
            readonly property string fixedNote: app.fixedNote("emojiEnabled", emojiRow.isOn)
            width: parent ? parent.width : 480
            enabled: emojiRow.fixedNote.length === 0
            title: app.settingRow("emojiEnabled").title
            detail: emojiRow.fixedNote.length > 0 ? emojiRow.fixedNote : keyboardCard ? keyboardCard.emojiDetail : ""
            identifier: "emoji-toggle"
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
            title: "Skin tone"
            help: "Hands and people use this tone. Faces such as :) do not."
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
    }
    TopicGroup {
        name: "Show what Moxel fixed and noticed"
        // Modifier glyphs in the words of this desktop.
        note: Kit.plain("To change the key, click it, then press the new one: a key with \u2318, \u2325 or \u2303 held, such as \u2318/ or \u2303U; two or more modifiers held together, such as \u21E7\u2318; or one on its own, such as Ctrl. Esc cancels.")
        width: card.width
        Item {
            id: showRow
            objectName: "show-key-row"
            width: parent ? parent.width : 480
            implicitHeight: Math.max(showColumn.implicitHeight, 44) + 32
            Accessible.role: Accessible.Grouping
            Accessible.name: "Hold to show"
            Column {
                id: showColumn
                x: 20
                y: 16
                width: showRow.width - 40 - showTrailing.width - 16
                spacing: 4
                ParagraphText {
                    width: Math.min(implicitWidth, parent.width)
                    text: "Hold to show"
                    font: Kit.systemFont(13.5, Font.Medium)
                    color: Colours.ink
                    lineHeightPoints: 20
                }
                TopicDetail { width: parent.width; text: "Hold it to light up the words Moxel fixed and noticed in the field you are writing in. Press Return while you hold it to fix every lit typo." }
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
                    accessibility: "Hold to show what Moxel fixed, " + Kit.plain(label)
                    anchors.verticalCenter: parent.verticalCenter
                    onClicked: if (keyboardCard) keyboardCard.record(3)
                }
            }
        }
        ChoiceRow {
            width: parent ? parent.width : 480
            setting: "showDelay"
            title: "Light up"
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
    }
    TopicGroup {
        name: "Other keys"
        note: "To change a key, click it, then press the new one. Esc cancels."
        width: card.width
        KeyRow {
            objectName: "selection-key-row"
            title: "Actions on selected text"
            detail: "On a selection in the scratchpad or another app\u2019s text field, opens Rewrite, Change Tone and your extensions\u2019 actions."
            slot: 2
            label: keyboardCard ? keyboardCard.selectionDisplay : ""
            resets: keyboardCard !== null && keyboardCard.selectionResets
        }
        TopicRow {
            width: parent ? parent.width : 480
            title: "Ask for a suggestion"
            detail: "In another app, when none has appeared yet."
            KeyFace { label: "\u2303\u2325Space"; anchors.verticalCenter: parent.verticalCenter }
        }
        TopicRow {
            width: parent ? parent.width : 480
            title: "Dismiss a suggestion"
            KeyFace { label: "esc"; anchors.verticalCenter: parent.verticalCenter }
        }
    }
}
