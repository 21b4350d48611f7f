import QtQuick
import AmberMoxel.Kit

// The words the writing checker accepts: its help beside an "Add a word" field (Return adds the
// word first in the list and empties the field), then a chip per word with a button to stop
// accepting it.
Item {
    id: root
    objectName: "accepted-words"
    property string setting
    property string help
    property var words: []
    implicitWidth: 480
    implicitHeight: column.implicitHeight + 32
    Accessible.role: Accessible.Grouping
    Accessible.name: "Words to accept"

    Column {
        id: column
        x: 20
        y: 16
        width: root.width - 40
        spacing: 12
        Row {
            width: parent.width
            spacing: 16
            TopicDetail {
                width: parent.width - 16 - field.width
                text: root.help
                anchors.verticalCenter: parent.verticalCenter
            }
            PaperField {
                id: field
                objectName: "add-word"
                fieldWidth: 176
                width: 176
                title: "Add a word to accept"
                prompt: "Add a word"
                anchors.verticalCenter: parent.verticalCenter
                input.onAccepted: {
                    const typed = field.text
                    field.text = ""
                    if (spellingCard) spellingCard.addWord(root.setting, typed)
                }
            }
        }
        Flow {
            objectName: "word-chips"
            visible: root.words.length > 0
            width: parent.width
            spacing: 6
            Repeater {
                model: root.words
                delegate: Item {
                    id: chip
                    required property string modelData
                    objectName: "word-" + modelData
                    width: chipRow.implicitWidth + 9 + 4
                    height: 26
                    Rectangle { anchors.fill: parent; radius: 13; color: Colours.inkTint(0.06, Colours.look) }
                    Row {
                        id: chipRow
                        x: 9
                        height: parent.height
                        spacing: 4
                        Text {
                            text: chip.modelData
                            font: Kit.monoFont(12.5)
                            color: Colours.ink
                            textFormat: Text.PlainText
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Item {
                            objectName: "remove"
                            width: 16
                            height: 16
                            anchors.verticalCenter: parent.verticalCenter
                            Accessible.role: Accessible.Button
                            Accessible.name: "Stop accepting " + chip.modelData
                            Accessible.onPressAction: clicked()
                            signal clicked()
                            onClicked: if (spellingCard) spellingCard.removeWord(root.setting, chip.modelData)
                            SymbolIcon { anchors.centerIn: parent; name: "xmark"; pointSize: 8; weight: Font.Bold; color: Colours.ink2 }
                            Hand { }
                            TapHandler { onTapped: parent.clicked() }
                        }
                    }
                }
            }
        }
    }
}
