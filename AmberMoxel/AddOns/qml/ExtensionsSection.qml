import QtQuick
import AmberMoxel.Kit
import AmberMoxel.AddOns
import "../../ModelPage/qml"

// The overview's extensions: the heading with how many of the library's extensions Moxel knows
// and a link to the gallery, then up to six cards, or a note while the library is read or when
// it cannot be reached. A card that comes in after the first cards showed grows from 0.95 of its
// size as it fades in, with the move spring (at once under Reduce Motion).
Column {
    id: root
    objectName: "extensions-section"
    readonly property QtObject pageModel: typeof addOns !== "undefined" ? addOns : null
    readonly property var cards: pageModel ? pageModel.extensionCards : []
    // The first cards appear with the section; later ones arrive.
    property bool settled: false
    // The ids of the cards shown so far: the list is made anew on every change, and only a card
    // not seen before arrives.
    property var known: ({})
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
            onCountChanged: if (count > 0 && !root.settled) Qt.callLater(function() { root.settled = true })
            ExtensionCard {
                id: card
                required property var modelData
                card: modelData
                pageModel: root.pageModel
                installing: root.pageModel ? root.pageModel.installing.indexOf(modelData.id) >= 0 : false
                ParallelAnimation {
                    id: arrival
                    NumberAnimation { target: card; property: "opacity"; from: 0; to: 1; duration: Motion.seconds(Motion.Move) * 1000 * Appearance.motionPace; easing: Motion.easing(Motion.Move) }
                    NumberAnimation { target: card; property: "scale"; from: 0.95; to: 1; duration: Motion.seconds(Motion.Move) * 1000 * Appearance.motionPace; easing: Motion.easing(Motion.Move) }
                }
                Component.onCompleted: {
                    const fresh = root.settled && root.known[modelData.id] !== true
                    root.known[modelData.id] = true
                    if (fresh && !Appearance.reduceMotion) arrival.start()
                }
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
            LoadingSpinner {
                objectName: "libraryNoteSpinner"
                visible: root.pageModel !== null && root.pageModel.libraryLoading
                anchors.verticalCenter: parent.verticalCenter
                label: "Reading the library"
            }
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
