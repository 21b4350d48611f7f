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
        Column {
            objectName: "model-band"
            spacing: 8
            width: parent ? parent.width : 500
            readonly property var update: modelPage && modelPage.inUse.update ? modelPage.inUse.update : ({})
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
                visible: parent.update.text !== undefined || parent.update.meter === true
                width: parent.width
                view: parent.update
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
        height: upkeep.implicitHeight + 36
        ModelUpkeep {
            id: upkeep
            objectName: "settings-model-upkeep"
            x: 20
            y: 18
            width: parent.width - 40
        }
    }
}
