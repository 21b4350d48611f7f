import QtQuick
import AmberMoxel.Kit

// The Model page: where suggestions come from. The card of the model in use, the source picker
// with a sentence about the source browsed, and that source's section: the built-in models with
// their upkeep, Ollama on this computer, or a cloud provider with its key. The picker only
// chooses the section; a section's "Use" changes the source that answers.
Column {
    id: page
    spacing: 22
    topPadding: 6
    readonly property string browsing: modelPage ? modelPage.browserSource : "builtIn"

    InUseCard { width: page.width }

    Column {
        spacing: 8
        width: page.width
        Segmented {
            objectName: "inference-source"
            options: [{ value: "builtIn", title: "On this computer" }, { value: "ollama", title: "Ollama" },
                      { value: "cloud", title: "Cloud" }].filter(o => !modelPage || modelPage.allowedSources.indexOf(o.value) >= 0)
            selection: page.browsing
            onPicked: value => { if (modelPage) modelPage.browserSource = value }
            Accessible.name: "Where suggestions come from"
        }
        Text {
            objectName: "source-note"
            x: 2
            width: page.width - 4
            wrapMode: Text.Wrap
            text: modelPage ? modelPage.sourceNote : ""
            font: Kit.systemFont(12)
            color: Colours.ink3
            textFormat: Text.PlainText
        }
    }

    Column {
        objectName: "built-in-section"
        visible: page.browsing === "builtIn"
        width: page.width
        spacing: 22
        Column {
            width: page.width
            spacing: 8
            PaperGroup {
                width: page.width
                label: "Completion models"
                footnote: "Smaller models answer faster. Larger ones usually write better. Downloads are checked before use."
                Repeater {
                    // Not a row of the group itself: its rows are the delegates.
                    visible: false
                    model: modelPage ? modelPage.rows : []
                    delegate: BuiltInModelRow {
                        required property var modelData
                        width: page.width - 32
                        row: modelData
                        onAct: action => modelPage.act(modelData.id, action)
                    }
                }
            }
            LegalLine {
                objectName: "completion-legal"
                x: 2
                width: page.width - 4
                visible: markdown !== ""
                markdown: modelPage ? modelPage.completionLegal : ""
                size: 13
            }
        }
        Column {
            id: translationGroup
            objectName: "translation-group"
            readonly property var group: modelPage ? modelPage.translation : ({})
            readonly property var line: group.line || ({})
            visible: (group.rows || []).length > 0
            width: page.width
            spacing: 8
            PaperGroup {
                width: page.width
                label: "Translation model"
                footnote: "Optional. Translate uses one once it\u2019s downloaded; until then your writing model translates. They don\u2019t write your suggestions."
                accessory: Component {
                    Row {
                        objectName: "translation-line"
                        readonly property var line: modelPage ? (modelPage.translation.line || ({})) : ({})
                        visible: line.text !== undefined
                        height: Math.max(16, implicitHeight)
                        spacing: 10
                        ModelUpdateLine {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 220
                            view: parent.line
                            barWidth: 96
                            fontSize: 12.5
                            textColor: Colours.ink3
                        }
                        ModelUpdateAction {
                            anchors.verticalCenter: parent.verticalCenter
                            visible: title !== ""
                            link: true
                            view: parent.line
                            onTriggered: modelPage.updateAct(parent.line.id)
                        }
                    }
                }
                Repeater {
                    // Not a row of the group itself: its rows are the delegates.
                    visible: false
                    model: translationGroup.group.rows || []
                    delegate: BuiltInModelRow {
                        required property var modelData
                        width: page.width - 32
                        row: modelData
                        onAct: action => modelPage.act(modelData.id, action)
                    }
                }
            }
            LegalLine {
                objectName: "translation-legal"
                x: 2
                width: page.width - 4
                visible: markdown !== ""
                markdown: translationGroup.group.legal || ""
                size: 13
            }
        }
        ModelUpkeep { objectName: "model-upkeep"; width: page.width; visible: page.browsing === "builtIn" }
    }

    OllamaPageSection {
        objectName: "ollama-section"
        visible: page.browsing === "ollama" && (!modelPage || modelPage.allowedSources.indexOf("ollama") >= 0)
        width: page.width
    }

    CloudPageSection {
        objectName: "cloud-section"
        visible: page.browsing === "cloud" && (!modelPage || modelPage.allowedSources.indexOf("cloud") >= 0)
        width: page.width
    }
}
