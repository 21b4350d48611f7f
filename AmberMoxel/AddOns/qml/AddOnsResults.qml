import QtQuick
import AmberMoxel.Kit
import AmberMoxel.AddOns
import "../../ModelPage/qml"
import "../../Phrasebooks/qml"

// The Add-ons search's results in place of the overview's sections: a group per kind that has
// matches (models as their cards with the terms line of those models, extensions as the
// gallery's tiles, at most 12 with a link to the rest, phrasebooks as chips), the line when
// nothing matches, and a line with "Try Again" when the library could not be reached.
Column {
    id: root
    objectName: "addons-results"
    readonly property QtObject pageModel: typeof addOns !== "undefined" ? addOns : null
    readonly property QtObject actions: typeof modelPage !== "undefined" ? modelPage : null
    readonly property QtObject phrasebooks: typeof phrasebooksPage !== "undefined" ? phrasebooksPage : null
    readonly property var results: pageModel ? pageModel.results : ({})
    readonly property int tileCount: 12
    spacing: 26

    component Group: Column {
        id: group
        property alias title: heading.title
        property int count: 0
        width: root.width
        spacing: 12
        SectionHeading { id: heading; width: parent.width; note: String(group.count) }
    }

    Group {
        objectName: "results-models"
        visible: root.results.showsModels === true
        title: "Models"
        count: root.results.modelCount || 0
        Column {
            width: Math.min(392, parent.width)
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 12
            Repeater {
                model: root.results.models || []
                delegate: ModelCard {
                    required property var modelData
                    width: Math.min(392, root.width)
                    card: modelData
                    actions: root.actions
                }
            }
            LegalLine {
                objectName: "results-model-legal"
                visible: markdown !== ""
                width: parent.width
                markdown: root.results.modelLegal || ""
            }
        }
    }

    Group {
        objectName: "results-extensions"
        visible: root.results.showsExtensions === true
        title: "Extensions"
        count: root.results.extensionCount || 0
        EvenGrid {
            width: parent.width
            height: implicitHeight
            minimum: 300
            spacing: 12
            Repeater {
                model: root.results.extensions || []
                delegate: ShelfTile {
                    required property var modelData
                    objectName: "result-" + modelData.id
                    item: modelData
                    onTeach: if (root.pageModel) root.pageModel.add(modelData.id)
                    onUnlearn: if (root.pageModel) root.pageModel.unlearn(modelData.id)
                    onAllow: if (root.pageModel) root.pageModel.allowOthers()
                    onOpen: if (root.pageModel) root.pageModel.openExtension(modelData.id)
                }
            }
        }
        CopperLink {
            objectName: "seeAllExtensions"
            visible: (root.results.extensionCount || 0) > root.tileCount
            size: 13
            text: "See all " + (root.results.extensionCount || 0) + " on the Extensions page"
            onClicked: if (root.pageModel) root.pageModel.seeAllExtensions()
        }
    }

    Group {
        objectName: "results-phrasebooks"
        visible: root.results.showsPhrasebooks === true
        title: "Phrasebooks"
        count: (root.results.phrasebooks || []).length
        FlowLayout {
            width: parent.width
            spacing: 8
            lineSpacing: 8
            Repeater {
                model: root.results.phrasebooks || []
                delegate: PhrasebookChip {
                    required property var modelData
                    objectName: "result-chip-" + modelData.id
                    name: modelData.name
                    inUse: modelData.inUse
                    busy: modelData.busy
                    onFlipped: if (root.phrasebooks) root.phrasebooks.flip(modelData.id)
                }
            }
        }
    }

    Text {
        objectName: "results-none"
        visible: (root.results.noMatch || "") !== ""
        width: root.width
        text: root.results.noMatch || ""
        font: Kit.systemFont(13.5)
        color: Colours.ink2
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
    }

    Row {
        objectName: "results-library"
        visible: root.results.libraryFailed === true
        spacing: 10
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "The library couldn\u2019t be reached, so this may not be everything."
            font: Kit.systemFont(12.5)
            color: Colours.ink3
            textFormat: Text.PlainText
        }
        CopperLink {
            objectName: "results-try-again"
            anchors.verticalCenter: parent.verticalCenter
            size: 13
            text: "Try Again"
            onClicked: if (root.pageModel) root.pageModel.lookThrough()
        }
    }
}
