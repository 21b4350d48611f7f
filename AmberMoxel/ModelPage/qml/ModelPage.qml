import QtQuick
import AmberMoxel.Kit

// The Model page: where suggestions come from. The built-in models (each with its state and
// action, the download meter while one downloads), Ollama on this computer, and a cloud provider
// with its key.
Column {
    id: page
    spacing: 22
    topPadding: 22

    Column {
        spacing: 4
        Eyebrow { text: "Add-ons"; dot: 0 }
        Text {
            objectName: "model-page-title"
            text: "Model"
            font: Kit.tracked(Kit.serif(30), -0.6)
            color: Colours.ink
            textFormat: Text.PlainText
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            objectName: "model-status"
            width: page.width
            wrapMode: Text.Wrap
            text: modelPage ? modelPage.status : ""
            font: Kit.systemFont(13)
            color: Colours.ink2
            textFormat: Text.PlainText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    PaperGroup {
        width: page.width
        Column {
            width: parent ? parent.width : page.width
            spacing: 10
            Text {
                text: "Built-in models"
                font: Kit.systemFont(15, Font.DemiBold)
                color: Colours.ink
                textFormat: Text.PlainText
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                width: parent.width
                wrapMode: Text.Wrap
                text: "Downloaded once, they run on this computer, even offline."
                font: Kit.systemFont(13)
                color: Colours.ink2
                textFormat: Text.PlainText
            }
            Repeater {
                model: modelPage ? modelPage.rows : []
                delegate: BuiltInModelRow {
                    required property var modelData
                    width: page.width - 32
                    row: modelData
                    onAct: action => modelPage.act(modelData.id, action)
                }
            }
        }
    }

    PaperGroup {
        width: page.width
        OllamaSection { objectName: "ollama-section" }
    }

    PaperGroup {
        width: page.width
        CloudSection { objectName: "cloud-section" }
    }
}
