import QtQuick
import AmberMoxel.Kit
import AmberMoxel.AddOns

// The overview's extensions: the heading with how many of the library's extensions Moxel knows
// and a link to the gallery, then up to six cards, or a note while the library is read or when
// it cannot be reached.
Column {
    id: root
    objectName: "extensions-section"
    readonly property QtObject pageModel: typeof addOns !== "undefined" ? addOns : null
    readonly property var cards: pageModel ? pageModel.extensionCards : []
    spacing: 12

    SectionHeading {
        width: parent.width
        title: "Extensions"
        note: root.pageModel ? root.pageModel.addedNote : ""
        CopperLink {
            objectName: "browseAll"
            size: 13
            text: root.pageModel && root.pageModel.libraryCount > 0 ? "Browse all " + root.pageModel.libraryCount : "Browse the library"
            onClicked: if (root.pageModel) root.pageModel.openSection("extensions")
        }
    }

    EvenGrid {
        objectName: "extensionCards"
        visible: root.cards.length > 0
        width: parent.width
        height: implicitHeight
        minimum: 190
        spacing: 12
        Repeater {
            model: root.cards
            ExtensionCard {
                required property var modelData
                card: modelData
                pageModel: root.pageModel
                installing: root.pageModel ? root.pageModel.installing.indexOf(modelData.id) >= 0 : false
            }
        }
    }

    Item {
        objectName: "libraryNote"
        visible: root.cards.length === 0
        width: parent.width
        height: visible ? 60 : 0
        Row {
            anchors.centerIn: parent
            spacing: 10
            Text {
                objectName: "libraryNoteText"
                anchors.verticalCenter: parent.verticalCenter
                text: root.pageModel && root.pageModel.libraryLoading ? "Reading the library\u2026" : "Couldn\u2019t reach the library."
                font: Kit.systemFont(12.5)
                color: Colours.ink2
                textFormat: Text.PlainText
            }
            CopperLink {
                objectName: "tryAgain"
                visible: !(root.pageModel && root.pageModel.libraryLoading)
                anchors.verticalCenter: parent.verticalCenter
                size: 12.5
                text: "Try Again"
                onClicked: if (root.pageModel) root.pageModel.retryLibrary()
            }
        }
    }
}
