import QtQuick
import AmberMoxel.Kit

// A cloud provider: which one, the model, the API key (kept in the desktop's keyring, never in a
// file) and "Use Model", which tries a sample sentence before the provider answers.
Column {
    id: section
    property bool compact: false
    readonly property var remote: inference ? inference.remoteSources : null
    spacing: 10
    width: parent ? parent.width : 600

    Text {
        visible: !section.compact
        text: "Cloud provider"
        font: Kit.systemFont(15, Font.DemiBold)
        color: Colours.ink
        textFormat: Text.PlainText
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    Text {
        width: section.width
        wrapMode: Text.Wrap
        text: "Your text is sent to the provider you choose, with your own key. The key stays in this computer\u2019s keyring."
        font: Kit.systemFont(13)
        color: Colours.ink2
        textFormat: Text.PlainText
    }
    PopUpMenu {
        objectName: "cloud-provider"
        label: "Provider"
        entries: [{ value: "openai", title: "OpenAI" }, { value: "anthropic", title: "Anthropic" }, { value: "google", title: "Google" },
                  { value: "deepseek", title: "DeepSeek" }, { value: "qwen", title: "Qwen" }, { value: "kimi", title: "Kimi" },
                  { value: "openrouter", title: "OpenRouter" }]
        selection: section.remote ? section.remote.cloudProvider : "openai"
        onPicked: value => section.remote.cloudProvider = value
    }
    // The model id as typed (any id the account can use) and, for providers that need one,
    // the base address; only on the Model page.
    PaperField {
        id: modelID
        objectName: "cloud-model-id"
        visible: !section.compact
        width: Math.min(260, section.width)
        title: "Model ID"
        text: section.remote ? section.remote.cloudModel : ""
        Connections {
            target: modelID.input
            function onTextEdited() { if (section.remote) section.remote.cloudModel = modelID.text }
        }
    }
    Column {
        visible: !section.compact && section.remote !== null
                 && (section.remote.cloudProvider === "qwen" || section.remote.cloudProvider === "kimi")
        spacing: 4
        PaperField {
            id: baseURL
            objectName: "cloud-base-url"
            width: Math.min(260, section.width)
            title: "Base URL"
            text: section.remote ? section.remote.cloudAddress : ""
            Connections {
                target: baseURL.input
                function onTextEdited() { if (section.remote) section.remote.cloudAddress = baseURL.text }
            }
        }
        Text {
            width: section.width
            wrapMode: Text.Wrap
            text: section.remote && section.remote.cloudProvider === "qwen"
                  ? "From your Alibaba Cloud workspace, in the same region as your key."
                  : "The international or China endpoint that matches your key."
            font: Kit.systemFont(12)
            color: Colours.ink3
            textFormat: Text.PlainText
        }
    }
    PaperField {
        id: key
        objectName: "cloud-key"
        width: Math.min(420, section.width)
        title: "API key"
        secure: true
        prompt: section.remote ? section.remote.cloudKeyPlaceholder : ""
        // Never persisted: the draft goes to the keyring when the provider answers.
        Connections {
            target: key.input
            function onTextEdited() { if (section.remote) section.remote.cloudKeyDraft = key.text }
        }
    }
    Row {
        spacing: 10
        AppSwitch {
            objectName: "cloud-consent"
            anchors.verticalCenter: parent.verticalCenter
            label: "Send my text to this provider"
            checked: section.remote ? section.remote.cloudConsent : false
            onToggled: on => section.remote.cloudConsent = on
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "Send my text to this provider"
            font: Kit.systemFont(13)
            color: Colours.ink2
            textFormat: Text.PlainText
        }
    }
    Row {
        spacing: 10
        BrandButton {
            objectName: "cloud-use"
            kind: 0
            size: 2
            text: section.remote && section.remote.cloudConnecting ? "Trying\u2026" : "Use Model"
            enabled: section.remote ? (section.remote.cloudConsent && section.remote.cloudKeyAvailable && !section.remote.cloudConnecting) : false
            onClicked: section.remote.useCloudModel()
        }
        BrandButton {
            objectName: "cloud-remove-key"
            visible: section.remote ? section.remote.cloudKeySaved : false
            kind: 1
            size: 2
            text: "Remove Key"
            onClicked: section.remote.removeCloudKey()
        }
    }
    Text {
        objectName: "cloud-status"
        width: section.width
        visible: text !== ""
        wrapMode: Text.Wrap
        text: section.remote ? section.remote.cloudStatus : ""
        font: Kit.systemFont(12.5)
        color: Colours.ink3
        textFormat: Text.PlainText
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
