import QtQuick
import AmberMoxel.Kit

// The wizard's cloud provider: which one, the API key (kept in the desktop's keyring, never in a
// file) and "Use Model", which tries a sample sentence before the provider answers. The Model
// page has the whole section (CloudPageSection).
Column {
    id: section
    readonly property var remote: inference ? inference.remoteSources : null
    spacing: 10
    width: parent ? parent.width : 600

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
    PaperField {
        id: key
        objectName: "cloud-key"
        width: Math.min(420, section.width)
        title: "API key"
        secure: true
        prompt: section.remote ? section.remote.cloudKeyPlaceholder : ""
        // Return tries the provider, as "Use Model" does, once it can.
        Keys.onReturnPressed: event => { if (useModel.enabled) useModel.clicked(); else event.accepted = false }
        Keys.onEnterPressed: event => { if (useModel.enabled) useModel.clicked(); else event.accepted = false }
        // Never persisted: the draft goes to the keyring when the provider answers.
        Connections {
            target: key.input
            function onTextEdited() { if (section.remote) section.remote.cloudKeyDraft = key.text }
        }
        Connections {
            target: section.remote
            function onCloudKeyDraftChanged() { if (key.text !== section.remote.cloudKeyDraft) key.text = section.remote.cloudKeyDraft }
        }
        // A key typed earlier and not yet used shows again, hidden.
        Component.onCompleted: if (section.remote) key.text = section.remote.cloudKeyDraft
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
            id: useModel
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
