import QtQuick
import AmberMoxel.Kit

// A cloud provider on the Model page, in three groups: the provider and its model (a published
// preset or any typed id, and the base address where the provider needs one); where the API key
// comes from, with Rescan, and the key field (the key goes to the desktop's keyring, never to a
// file); the scratchpad's permission, the status with "Use Model", which tries a sample sentence
// before the provider answers, and a warning when that sample was slow.
Column {
    id: section
    readonly property var remote: inference ? inference.remoteSources : null
    readonly property var words: modelPage ? modelPage.cloud : ({})
    readonly property string provider: remote ? remote.cloudProvider : "openai"
    spacing: 22

    // The published list is fetched, when due, each time the section comes into view; a fetch
    // under way stops when the section leaves the view.
    onVisibleChanged: {
        if (!modelPage) return
        if (visible) modelPage.refreshCloudList()
        else modelPage.stopCloudList()
    }
    Component.onCompleted: if (visible && modelPage) modelPage.refreshCloudList()
    Component.onDestruction: if (modelPage) modelPage.stopCloudList()

    Column {
        width: section.width
        spacing: 8
        PaperGroup {
            width: section.width
            label: "Provider"
            PaperRow {
                title: "Provider"
                PopUpMenu {
                    objectName: "cloud-provider"
                    label: "Provider"
                    entries: [{ value: "openai", title: "OpenAI" }, { value: "anthropic", title: "Anthropic" },
                              { value: "google", title: "Google" }, { value: "deepseek", title: "DeepSeek" },
                              { value: "qwen", title: "Qwen" }, { value: "kimi", title: "Kimi" },
                              { value: "openrouter", title: "OpenRouter" }]
                    selection: section.provider
                    onPicked: value => { if (section.remote) section.remote.cloudProvider = value }
                }
            }
            PaperRow {
                title: "Model"
                PopUpMenu {
                    objectName: "cloud-model-preset"
                    label: "Model"
                    entries: section.words.choices || []
                    selection: section.words.preset !== undefined ? section.words.preset : ""
                    onPicked: value => modelPage.pickCloudPreset(value)
                }
            }
            PaperRow {
                title: "Model ID"
                PaperField {
                    id: modelID
                    objectName: "cloud-model-id"
                    width: 260
                    title: "Model ID"
                    text: section.remote ? section.remote.cloudModel : ""
                    Connections {
                        target: modelID.input
                        function onTextEdited() { if (section.remote) section.remote.cloudModel = modelID.text }
                    }
                }
            }
            PaperRow {
                objectName: "cloud-base-url-row"
                visible: section.provider === "qwen" || section.provider === "kimi"
                title: "Base URL"
                detail: section.provider === "qwen" ? "From your Alibaba Cloud workspace, in the same region as your key."
                                                    : "The international or China endpoint that matches your key."
                PaperField {
                    id: baseURL
                    objectName: "cloud-base-url"
                    width: 260
                    title: "Base URL"
                    text: section.remote ? section.remote.cloudAddress : ""
                    Connections {
                        target: baseURL.input
                        function onTextEdited() { if (section.remote) section.remote.cloudAddress = baseURL.text }
                    }
                }
            }
        }
        Row {
            x: 2
            spacing: 4
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: "Pick a model or type any model ID your account can use."
                font: Kit.systemFont(13)
                color: Colours.ink2
                textFormat: Text.PlainText
            }
            HandLink {
                objectName: "cloud-documentation"
                anchors.verticalCenter: parent.verticalCenter
                text: "Models and setup"
                destination: section.words.documentation || ""
            }
        }
    }

    PaperGroup {
        width: section.width
        label: "API key"
        PaperRow {
            objectName: "cloud-key-source"
            title: section.words.keyTitle || ""
            detail: section.words.keyDetail || ""
            symbol: "key"
            Item {
                width: Math.max(rescan.implicitWidth, 64)
                height: 28
                BrandButton {
                    id: rescan
                    objectName: "cloud-rescan"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    visible: !(section.remote && section.remote.environmentKeysScanning)
                    kind: 1
                    size: 2
                    text: "Rescan"
                    Accessible.name: "Rescan for API keys"
                    onClicked: if (section.remote) section.remote.rescanEnvironmentKeys()
                    HoverHandler { id: rescanHover }
                    ToolTipText { shown: rescanHover.hovered; text: "Look in your environment, .zshenv, .zshrc and other common shell files" }
                }
                LoadingSpinner {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    visible: !rescan.visible
                    label: "Rescan for API keys"
                }
            }
        }
        PaperRow {
            objectName: "cloud-key-row"
            title: section.words.keyRowTitle || "API key"
            PaperField {
                id: key
                objectName: "cloud-key"
                width: 240
                title: (section.remote ? ({ openai: "OpenAI", anthropic: "Anthropic", google: "Google", deepseek: "DeepSeek",
                                            qwen: "Qwen", kimi: "Kimi", openrouter: "OpenRouter" })[section.provider] : "") + " API key"
                secure: true
                prompt: section.remote ? section.remote.cloudKeyPlaceholder : ""
                // Never persisted: the draft goes to the keyring when the provider answers.
                Connections {
                    target: key.input
                    function onTextEdited() { if (section.remote) section.remote.cloudKeyDraft = key.text }
                }
                Connections {
                    target: section.remote
                    function onCloudKeyDraftChanged() { if (key.text !== section.remote.cloudKeyDraft) key.text = section.remote.cloudKeyDraft }
                }
                // A key typed elsewhere (the wizard) and not yet used shows here, hidden.
                Component.onCompleted: if (section.remote) key.text = section.remote.cloudKeyDraft
            }
            BrandButton {
                objectName: "cloud-key-button"
                anchors.verticalCenter: parent.verticalCenter
                visible: (section.words.keyButton || "") !== ""
                kind: 1
                size: 2
                text: section.words.keyButton || ""
                onClicked: modelPage.pressKeyButton()
            }
        }
    }

    Column {
        width: section.width
        spacing: 8
        PaperGroup {
            width: section.width
            PaperSwitch {
                objectName: "cloud-consent"
                title: section.words.consentTitle || ""
                detail: section.words.consentDetail || ""
                isOn: section.remote ? section.remote.cloudConsent : false
                onToggled: on => { if (section.remote) section.remote.cloudConsent = on }
            }
            PaperRow {
                objectName: "cloud-status-row"
                title: section.remote ? section.remote.cloudStatus : ""
                Item {
                    width: Math.max(use.implicitWidth, 96)
                    height: 28
                    BrandButton {
                        id: use
                        objectName: "cloud-use"
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        visible: !(section.remote && section.remote.cloudConnecting)
                        kind: 0
                        size: 2
                        text: section.words.useTitle || "Use Model"
                        enabled: section.words.useEnabled === true
                        opacity: enabled ? 1 : 0.45
                        onClicked: if (enabled) section.remote.useCloudModel()
                    }
                    LoadingSpinner {
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        visible: !use.visible
                        label: "Connecting to the model"
                    }
                }
            }
            PaperRow {
                objectName: "cloud-slow"
                visible: section.words.slow === true
                symbol: "tortoise"
                title: "This model answered slower than 400 ms, so many suggestions may miss the 500 ms limit while you type. Suggest in the scratchpad waits longer."
            }
        }
        Text {
            x: 2
            width: section.width - 4
            wrapMode: Text.Wrap
            text: "Use Model sends a test sentence, then writes suggestions with this model in the scratchpad and the apps you allow in Apps."
            font: Kit.systemFont(13)
            color: Colours.ink2
            textFormat: Text.PlainText
        }
    }
}
