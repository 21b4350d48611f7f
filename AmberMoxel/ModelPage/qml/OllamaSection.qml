import QtQuick
import AmberMoxel.Kit

// Ollama on this computer: the server's address and "Connect" (Return in the field connects),
// what the server said, and its models to choose from (each row reached by Tab and chosen by
// Space; Return is left to the page's default action); "Use" makes the chosen one answer.
Column {
    id: section
    property bool compact: false
    readonly property var remote: inference ? inference.remoteSources : null
    spacing: 10
    width: parent ? parent.width : 600

    function connect() {
        if (!section.remote || section.remote.ollamaConnecting) return
        section.remote.ollamaAddress = address.text
        section.remote.connectOllama()
    }

    Text {
        visible: !section.compact
        text: "Ollama"
        font: Kit.systemFont(15, Font.DemiBold)
        color: Colours.ink
        textFormat: Text.PlainText
        Accessible.role: Accessible.Heading
        Accessible.name: text
    }
    Text {
        width: section.width
        wrapMode: Text.Wrap
        text: "Use a model that Ollama serves on this computer. Your writing stays here."
        font: Kit.systemFont(13)
        color: Colours.ink2
        textFormat: Text.PlainText
    }
    Row {
        spacing: 10
        PaperField {
            id: address
            objectName: "ollama-address"
            width: Math.min(320, section.width - 130)
            title: "Address"
            prompt: "http://127.0.0.1:11434"
            text: section.remote ? section.remote.ollamaAddress : ""
            Keys.onReturnPressed: section.connect()
            Keys.onEnterPressed: section.connect()
            Connections {
                target: address.input
                function onEditingFinished() { if (section.remote) section.remote.ollamaAddress = address.text }
            }
        }
        BrandButton {
            objectName: "ollama-connect"
            anchors.bottom: parent.bottom
            kind: 1
            size: 2
            text: section.remote && section.remote.ollamaConnecting ? "Connecting\u2026" : "Connect"
            enabled: section.remote ? !section.remote.ollamaConnecting : false
            onClicked: section.connect()
        }
    }
    Text {
        objectName: "ollama-status"
        width: section.width
        visible: text !== ""
        wrapMode: Text.Wrap
        text: section.remote ? section.remote.ollamaStatus : ""
        font: Kit.systemFont(12.5)
        color: section.remote && section.remote.ollamaConnected ? Colours.successText : Colours.ink3
        textFormat: Text.PlainText
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    Column {
        width: section.width
        spacing: 6
        visible: section.remote ? section.remote.ollamaConnected : false
        Repeater {
            model: section.remote ? section.remote.ollamaModels : []
            delegate: Item {
                id: modelRow
                required property var modelData
                readonly property bool chosen: section.remote !== null && section.remote.ollamaModel === modelData.name
                objectName: "ollama-model-" + modelData.name
                width: section.width
                height: 36
                activeFocusOnTab: true
                Keys.onSpacePressed: section.remote.ollamaModel = modelRow.modelData.name
                Accessible.role: Accessible.RadioButton
                Accessible.name: modelData.name
                Accessible.checked: chosen
                Accessible.onPressAction: section.remote.ollamaModel = modelData.name
                PaperCard { anchors.fill: parent; radius: 10; lift: 0; selected: modelRow.chosen }
                KeyboardRing { objectName: "focusRing"; visible: modelRow.activeFocus; cornerRadius: 10 }
                StepMarker { x: 10; anchors.verticalCenter: parent.verticalCenter; current: modelRow.chosen }
                Text {
                    x: 40
                    anchors.verticalCenter: parent.verticalCenter
                    text: modelRow.modelData.name
                    font: Kit.systemFont(13.5, Font.Medium)
                    color: Colours.ink
                    textFormat: Text.PlainText
                }
                Hand { }
                TapHandler { onTapped: section.remote.ollamaModel = modelRow.modelData.name }
            }
        }
    }
    BrandButton {
        objectName: "ollama-use"
        visible: !section.compact && (section.remote ? section.remote.ollamaConnected : false)
        kind: 0
        size: 2
        text: "Use Model"
        enabled: section.remote ? section.remote.ollamaModel !== "" : false
        onClicked: section.remote.useOllamaNamed(section.remote.ollamaModel)
    }
}
