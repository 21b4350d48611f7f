import QtQuick
import AmberMoxel.Kit

// Ollama on the Model page: the server's address with Connect (Reconnect once connected) and
// what the server said; the models on this computer with Refresh, or an empty state that says
// why there are none; and, when the server lists Ollama Cloud models, the switch that lets the
// scratchpad send text to them with those models. "Use" makes a model answer.
Column {
    id: section
    readonly property var remote: inference ? inference.remoteSources : null
    readonly property bool connected: remote ? remote.ollamaConnected : false
    readonly property bool connecting: remote ? remote.ollamaConnecting : false
    readonly property bool loading: inference ? inference.loading : false
    readonly property var models: remote ? remote.ollamaModels : []
    readonly property var localModels: models.filter(m => m.local === true)
    readonly property var cloudModels: models.filter(m => m.cloud === true)
    spacing: 22

    function connectNow() { if (section.remote && !section.connecting) section.remote.connectOllama() }
    function selected(name) {
        return inference !== null && inference.source === "ollama" && section.remote.ollamaModel === name
    }

    PaperGroup {
        width: section.width
        label: "Ollama"
        footnote: section.remote ? section.remote.ollamaStatus : ""
        PaperRow {
            title: "Address"
            PaperField {
                id: address
                objectName: "ollama-address"
                width: 240
                title: "Ollama address"
                prompt: "http://localhost:11434"
                text: section.remote ? section.remote.ollamaAddress : ""
                Connections {
                    target: address.input
                    function onTextEdited() { if (section.remote) section.remote.ollamaAddress = address.text }
                    function onAccepted() { section.connectNow() }
                }
            }
            BrandButton {
                objectName: "ollama-connect"
                anchors.verticalCenter: parent.verticalCenter
                kind: 1
                size: 2
                text: section.connecting ? "Connecting\u2026" : (section.connected ? "Reconnect" : "Connect")
                enabled: !section.connecting && !section.loading
                opacity: enabled ? 1 : 0.45
                onClicked: if (enabled) section.connectNow()
            }
        }
    }

    PaperGroup {
        objectName: "ollama-local"
        width: section.width
        label: "Models on this computer"
        accessory: Component {
            CopperLink {
                objectName: "ollama-refresh"
                text: "Refresh"
                size: 13
                tooltip: "Find models you\u2019ve added or removed in Ollama"
                enabled: !section.connecting && !section.loading && section.connected
                opacity: enabled ? 1 : 0.45
                onClicked: if (enabled && section.remote) section.remote.refreshOllama(false)
            }
        }
        EmptyState {
            objectName: "ollama-empty"
            visible: section.localModels.length === 0
            symbol: section.connected ? "tray" : "powerplug"
            title: section.connecting ? "Looking for models\u2026"
                                      : (section.connected ? "No models installed in Ollama" : "Not connected")
            message: section.connected ? "Add a model in Ollama, then choose Refresh."
                                       : "Open Ollama, then choose Connect. Built-in models work without it."
            HandLink {
                visible: !section.connected
                text: "Download Ollama"
                destination: "https://ollama.com/download/linux"
            }
        }
        Repeater {
            // Not a row of the group itself: its rows are the delegates.
            visible: false
            model: section.localModels
            delegate: PaperRow {
                required property var modelData
                objectName: "ollama-row-" + modelData.name
                title: modelData.name
                detail: modelData.size !== undefined && modelData.size !== null ? Kit.byteText(modelData.size) : ""
                ModelActivation {
                    selected: section.selected(modelData.name)
                    // A local model stays on this computer: it loads rather than connects.
                    remote: inference ? inference.usesRemote : false
                    onActivated: section.remote.useOllamaNamed(modelData.name)
                }
            }
        }
    }

    Column {
        objectName: "ollama-cloud"
        visible: section.cloudModels.length > 0
        width: section.width
        spacing: 8
        PaperGroup {
            width: section.width
            label: "Ollama Cloud"
            PaperSwitch {
                title: "Allow the scratchpad to use Ollama Cloud"
                detail: "Other apps need their own approval in Apps."
                isOn: section.remote ? section.remote.ollamaCloudConsent : false
                onToggled: on => { if (section.remote) section.remote.ollamaCloudConsent = on }
            }
            Repeater {
                // Not a row of the group itself: its rows are the delegates.
                visible: false
                model: section.cloudModels
                delegate: PaperRow {
                    required property var modelData
                    objectName: "ollama-cloud-row-" + modelData.name
                    title: modelData.name
                    detail: "Runs on Ollama\u2019s servers"
                    ModelActivation {
                        selected: section.selected(modelData.name)
                        remote: true
                        enabled: section.remote ? section.remote.ollamaCloudConsent : false
                        onActivated: section.remote.useOllamaNamed(modelData.name)
                    }
                }
            }
        }
        Row {
            x: 2
            spacing: 4
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "Your text is sent to Ollama. Sign in to Ollama first."
                font: Kit.systemFont(13)
                color: Colours.ink2
                textFormat: Text.PlainText
            }
            HandLink {
                objectName: "ollama-cloud-learn-more"
                anchors.verticalCenter: parent.verticalCenter
                text: "Learn more"
                destination: "https://docs.ollama.com/cloud"
            }
        }
    }
}
