import QtQuick
import AmberMoxel.Kit
import AmberMoxel.AddOns
import "../../ModelPage/qml"

// The overview's models: the heading with "More models" (the Model page), the update strip of
// the built-in model in use, the Ollama or cloud model when one answers, a card per built-in
// writing model, the terms line of the models and the Model page's upkeep (the update switch and
// the leftover files). The cards' buttons and the strip's are the Model page's own actions.
Column {
    id: root
    objectName: "model-section"
    readonly property QtObject pageModel: typeof addOns !== "undefined" ? addOns : null
    readonly property QtObject section: pageModel ? pageModel.models : null
    readonly property QtObject actions: typeof modelPage !== "undefined" ? modelPage : null
    readonly property var remote: section ? section.remote : ({})
    spacing: 12

    SectionHeading {
        width: parent.width
        title: "Model"
        CopperLink {
            objectName: "moreModels"
            size: 13
            text: "More models"
            tooltip: "Ollama, cloud models and the translation model"
            onClicked: if (root.pageModel) root.pageModel.openSection("model")
        }
    }

    ModelUpdateStrip {
        objectName: "model-update-strip"
        width: parent.width
        view: root.actions ? root.actions.strip : ({})
        onTriggered: if (root.actions) root.actions.updateAct(view.id)
    }

    RemoteModelCard {
        visible: root.remote.shown === true
        width: parent.width
        height: visible ? implicitHeight : 0
        remote: root.remote
        onChange: if (root.pageModel) root.pageModel.openSection("model")
    }

    Repeater {
        model: root.section ? root.section.cards : []
        delegate: ModelCard {
            required property var modelData
            width: root.width
            card: modelData
            actions: root.actions
        }
    }

    LegalLine {
        objectName: "model-legal"
        visible: markdown !== ""
        width: parent.width
        markdown: root.section ? root.section.legal : ""
    }

    ModelUpkeep {
        objectName: "model-upkeep"
        visible: root.actions !== null
        width: parent.width
    }
}
