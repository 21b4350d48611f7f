import QtQuick
import QtQuick.Controls.Basic as Controls
import QtQuick.Dialogs
import AmberMoxel.Kit

// "What Moxel types": a sample sentence ending in a suggestion drawn in the chosen look, then how
// many words and how much context, the tone with the user's own tones, and the colour, opacity and
// Tab hint of the suggested text.
TopicCard {
    id: card
    objectName: "suggestion-card"
    section: 2
    model: app
    preview: Component {
        SuggestionSample {
            objectName: "suggestion-sample"
            color: suggestionCard ? suggestionCard.color : Colours.ink3
            suggestionOpacity: app.suggestionOpacity
            hint: app.tabHint && suggestionCard && suggestionCard.sampleKey.label !== undefined ? suggestionCard.sampleKey : null
        }
    }

    TopicGroup {
        name: "Suggestions"
        width: card.width
        ChoiceRow {
            width: parent ? parent.width : 480
            setting: "phrase"
            PopUpMenu {
                objectName: "words-ahead"
                width: 176
                fills: true
                label: "Words ahead"
                entries: suggestionCard ? suggestionCard.phrases : []
                selection: suggestionCard ? suggestionCard.phrase : 4
                anchors.verticalCenter: parent.verticalCenter
                onPicked: value => { if (suggestionCard) suggestionCard.phrase = value }
            }
        }
        ChoiceRow {
            width: parent ? parent.width : 480
            setting: "contextSize"
            PopUpMenu {
                objectName: "context-size"
                width: 176
                fills: true
                label: "Context in long documents"
                entries: suggestionCard ? suggestionCard.contexts : []
                selection: suggestionCard ? suggestionCard.contextSize : 4
                anchors.verticalCenter: parent.verticalCenter
                onPicked: value => { if (suggestionCard) suggestionCard.contextSize = value }
            }
        }
        DeclaredSwitches {
            section: card.section
            group: "Suggestions"
        }
    }
    TopicGroup {
        name: "Tone"
        width: card.width
        ChoiceRow {
            width: parent ? parent.width : 480
            objectName: "tone-row"
            setting: "tone"
            help: suggestionCard ? Kit.plain(suggestionCard.toneDetail) : ""
            PopUpMenu {
                objectName: "tone"
                width: 176
                fills: true
                label: "Tone"
                entries: suggestionCard ? suggestionCard.tones : []
                selection: suggestionCard ? suggestionCard.tone : ""
                anchors.verticalCenter: parent.verticalCenter
                onPicked: value => { if (suggestionCard) suggestionCard.tone = value }
            }
        }
        Repeater {
            model: suggestionCard ? suggestionCard.customTones : []
            delegate: TopicRow {
                id: toneRow
                required property string modelData
                objectName: "custom-tone-" + modelData
                width: parent ? parent.width : 480
                title: modelData
                detail: "Your tone"
                GlyphButton {
                    objectName: "remove-tone"
                    symbol: "minus"
                    label: "Remove " + toneRow.modelData
                    anchors.verticalCenter: parent.verticalCenter
                    onClicked: if (suggestionCard) suggestionCard.removeTone(toneRow.modelData)
                }
            }
        }
        DeclaredRow {
            width: parent ? parent.width : 480
            setting: "customTones"
            PaperField {
                id: toneField
                objectName: "add-tone"
                title: "New tone"
                prompt: "Name"
                promptColor: Colours.ink2
                width: 176
                anchors.verticalCenter: parent.verticalCenter
                input.onAccepted: if (suggestionCard && suggestionCard.addTone(toneField.text)) toneField.text = ""
            }
        }
        DeclaredSwitches {
            section: card.section
            group: "Tone"
        }
    }
    TopicGroup {
        name: "Suggestion text"
        width: card.width
        DeclaredRow {
            width: parent ? parent.width : 480
            setting: "suggestionColor"
            CopperLink {
                objectName: "color-automatic"
                visible: suggestionCard !== null && suggestionCard.colorChosen
                text: "Automatic"
                anchors.verticalCenter: parent.verticalCenter
                onClicked: if (suggestionCard) suggestionCard.clearColor()
            }
            Item {
                objectName: "color-well"
                width: 176
                height: 28
                anchors.verticalCenter: parent.verticalCenter
                PaperSurface { cornerRadius: 8; fill: Colours.control; edge: Colours.hairlineAt(0.14, Colours.look) }
                Row {
                    x: 4
                    spacing: 8
                    anchors.verticalCenter: parent.verticalCenter
                    Rectangle {
                        width: 36
                        height: 20
                        radius: 5
                        color: suggestionCard ? suggestionCard.color : Colours.ink3
                        border.width: 1
                        border.color: Colours.hairlineAt(0.2, Colours.look)
                        Accessible.role: Accessible.Button
                        Accessible.name: "Suggestion text color"
                        Accessible.onPressAction: colorDialog.open()
                        Hand {}
                        TapHandler { onTapped: colorDialog.open() }
                    }
                    Text {
                        objectName: "color-name"
                        anchors.verticalCenter: parent.verticalCenter
                        text: suggestionCard && suggestionCard.colorChosen ? "Your colour" : "Automatic"
                        font: Kit.systemFont(13)
                        color: Colours.ink
                        textFormat: Text.PlainText
                    }
                }
                ColorDialog {
                    id: colorDialog
                    title: "Suggestion text color"
                    selectedColor: suggestionCard ? suggestionCard.color : Colours.ink3
                    onAccepted: if (suggestionCard) suggestionCard.color = selectedColor
                }
            }
        }
        DeclaredRow {
            width: parent ? parent.width : 480
            setting: "suggestionOpacity"
            Row {
                spacing: 8
                anchors.verticalCenter: parent.verticalCenter
                Controls.Slider {
                    id: opacitySlider
                    objectName: "opacity"
                    width: 124
                    from: 0.2
                    to: 1.0
                    value: app.suggestionOpacity
                    onMoved: app.suggestionOpacity = value
                    anchors.verticalCenter: parent.verticalCenter
                    Accessible.name: "Suggestion text opacity"
                    Hand {}
                }
                Text {
                    objectName: "opacity-value"
                    width: 44
                    horizontalAlignment: Text.AlignRight
                    anchors.verticalCenter: parent.verticalCenter
                    text: Math.round(app.suggestionOpacity * 100) + "%"
                    font: Kit.systemFont(13.5)
                    color: Colours.ink
                    textFormat: Text.PlainText
                }
            }
        }
        SettingSwitch {
            width: parent ? parent.width : 480
            setting: "tabHint"
            help: app.tabHintDetail
            isOn: app.tabHint
            onToggled: on => { app.tabHint = on }
        }
        DeclaredSwitches {
            section: card.section
            group: "Suggestion text"
        }
    }
}
