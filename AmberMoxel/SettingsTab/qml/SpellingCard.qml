import QtQuick
import AmberMoxel.Kit

// "Spelling & Grammar": the sample sentence with the marks the chosen options draw, then the
// writing checker's options by group (switches, pop-ups, the words to accept and, for what this
// card can't set, a pointer to the checker's page), and the apps that check spelling themselves.
// While the checker is off only "Teach" shows; without a checker only the header.
TopicCard {
    id: card
    objectName: "spelling-card"
    section: 3
    model: app
    // The store may have changed while the card was not built.
    Component.onCompleted: if (spellingCard) spellingCard.refresh()
    preview: Component {
        Column {
            objectName: "spelling-preview"
            visible: spellingCard !== null && spellingCard.present
            spacing: 6
            width: parent ? parent.width : 500
            MarkedSentence {
                objectName: "spelling-sample"
                width: parent.width
                text: spellingCard ? spellingCard.sentence : ""
                marks: spellingCard ? spellingCard.marks : []
            }
            Text {
                objectName: "spelling-caption"
                width: parent.width
                wrapMode: Text.Wrap
                text: spellingCard ? spellingCard.caption : ""
                font: Kit.systemFont(13)
                color: Colours.inkNote
                textFormat: Text.PlainText
            }
        }
    }

    TopicGroup {
        objectName: "spelling-unlearned"
        visible: spellingCard !== null && spellingCard.present && spellingCard.off
        name: "Spelling & Grammar"
        width: card.width
        TopicRow {
            width: parent ? parent.width : 480
            title: "Moxel has unlearned it"
            detail: "Nothing is fixed or marked. Teach it again to change these settings."
            BrandButton {
                objectName: "spelling-teach"
                text: "Teach"
                kind: 1
                anchors.verticalCenter: parent.verticalCenter
                onClicked: if (spellingCard) spellingCard.teach()
            }
        }
    }
    Repeater {
        model: spellingCard ? spellingCard.groups : []
        delegate: TopicGroup {
            id: group
            required property var modelData
            objectName: "spelling-group-" + modelData.name
            name: modelData.name
            width: card.width
            Repeater {
                model: group.modelData.rows
                delegate: Loader {
                    id: slot
                    required property var modelData
                    width: group.width
                    sourceComponent: modelData.kind === "toggle" ? toggleRow
                                   : modelData.kind === "choice" ? choiceRow
                                   : modelData.kind === "words" ? wordsRow : elsewhereRow
                    Component {
                        id: toggleRow
                        TopicSwitch {
                            width: slot.width
                            title: slot.modelData.title
                            detail: slot.modelData.help
                            identifier: "spelling-" + slot.modelData.id
                            isOn: spellingCard !== null && spellingCard.revision >= 0 && spellingCard.flag(slot.modelData.id)
                            onToggled: on => { if (spellingCard) spellingCard.setFlag(slot.modelData.id, on) }
                        }
                    }
                    Component {
                        id: choiceRow
                        TopicRow {
                            width: slot.width
                            title: slot.modelData.title
                            detail: slot.modelData.help
                            PopUpMenu {
                                id: choice
                                objectName: "spelling-" + slot.modelData.id
                                width: 176
                                fills: true
                                label: slot.modelData.title
                                entries: slot.modelData.options
                                selection: spellingCard && spellingCard.revision >= 0 ? spellingCard.text(slot.modelData.id) : ""
                                anchors.verticalCenter: parent.verticalCenter
                                onPicked: value => {
                                    if (spellingCard) spellingCard.setText(slot.modelData.id, value)
                                    // What the store kept shows, also when it refused the value.
                                    choice.selection = Qt.binding(function() {
                                        return spellingCard && spellingCard.revision >= 0 ? spellingCard.text(slot.modelData.id) : ""
                                    })
                                }
                            }
                        }
                    }
                    Component {
                        id: wordsRow
                        AcceptedWordsRow {
                            width: slot.width
                            setting: slot.modelData.id
                            help: slot.modelData.help
                            words: spellingCard && spellingCard.revision >= 0 ? spellingCard.words(slot.modelData.id) : []
                        }
                    }
                    Component {
                        id: elsewhereRow
                        TopicRow {
                            width: slot.width
                            title: slot.modelData.title
                            detail: slot.modelData.help
                        }
                    }
                }
            }
        }
    }
    TopicGroup {
        objectName: "spelling-own"
        visible: spellingCard !== null && spellingCard.present && !spellingCard.off && spellingCard.ownDetail.length > 0
        name: "Other apps"
        width: card.width
        TopicRow {
            width: parent ? parent.width : 480
            title: "Apps that check spelling themselves"
            detail: spellingCard ? spellingCard.ownDetail : ""
            CopperLink {
                text: "Show in Apps"
                anchors.verticalCenter: parent.verticalCenter
                onClicked: if (spellingCard) spellingCard.showInApps()
            }
        }
    }
}
