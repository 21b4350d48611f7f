import QtQuick
import AmberMoxel.Kit
import "../../ModelPage/qml"

// "Model": one line on which model writes the suggestions (with the chosen model's update, if
// any), the built-in writing models with their actions, the terms line of a model not yet
// downloaded, and the leftover model files. Ollama and the cloud are chosen on the Model page.
TopicCard {
    id: card
    objectName: "model-card"
    section: 4
    model: app
    accessory: Component { TopicSummary { objectName: "summary"; width: natural; before: modelCard ? modelCard.summary : "" } }
    preview: Component {
        // The band: the chip tile, the title, the chosen built-in model's update line (or what
        // the model does) and its update button.
        Item {
            id: band
            objectName: "model-band"
            width: parent ? parent.width : 500
            implicitHeight: Math.max(tile.height, words.implicitHeight, action.implicitHeight)
            readonly property var update: modelPage ? modelPage.strip : ({})
            readonly property bool saying: update.name !== undefined
            readonly property real actionWidth: action.visible ? action.implicitWidth + 16 : 0
            SymbolTile {
                id: tile
                objectName: "model-tile"
                anchors.verticalCenter: parent.verticalCenter
                symbol: "cpu"
                side: 42
            }
            Column {
                id: words
                x: tile.width + 16
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, band.width - x - band.actionWidth)
                spacing: 2
                Text {
                    objectName: "model-title"
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: modelCard ? modelCard.title : ""
                    font: Kit.tracked(Kit.serif(22), -0.22)
                    color: Colours.ink
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.Heading
                }
                ModelUpdateLine {
                    objectName: "model-update"
                    visible: band.saying
                    width: parent.width
                    height: visible ? implicitHeight : 0
                    view: band.update
                    barWidth: 180
                    fontSize: 13.5
                    textColor: Colours.inkNote
                }
                Text {
                    objectName: "model-description"
                    visible: !band.saying
                    width: parent.width
                    height: visible ? implicitHeight : 0
                    wrapMode: Text.Wrap
                    text: "The model writes your suggestions. It runs on this computer, even offline."
                    font: Kit.systemFont(13.5)
                    color: Colours.inkNote
                    textFormat: Text.PlainText
                }
            }
            ModelUpdateAction {
                id: action
                objectName: "model-update-action"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                width: implicitWidth
                height: implicitHeight
                view: band.update
                onTriggered: if (modelPage) modelPage.updateAct(band.update.id)
            }
        }
    }

    TopicGroup {
        name: "Model"
        width: card.width
        Repeater {
            model: modelPage ? modelPage.rows : []
            delegate: Item {
                required property var modelData
                width: parent ? parent.width : 480
                implicitHeight: row.implicitHeight + 28
                BuiltInModelRow {
                    id: row
                    x: 20
                    y: 14
                    width: parent.width - 40
                    row: parent.modelData
                    onAct: action => modelPage.act(parent.modelData.id, action)
                }
            }
        }
    }
    Item {
        visible: legal.markdown !== ""
        width: card.width
        height: visible ? legal.implicitHeight + 16 : 0
        LegalLine {
            id: legal
            objectName: "model-legal"
            x: 20
            width: parent.width - 40
            markdown: modelPage ? modelPage.completionLegal : ""
            size: 13
        }
    }
    Item {
        width: card.width
        height: upkeep.implicitHeight
        ModelUpkeep {
            id: upkeep
            objectName: "settings-model-upkeep"
            topics: true
            width: parent.width
        }
    }
}
