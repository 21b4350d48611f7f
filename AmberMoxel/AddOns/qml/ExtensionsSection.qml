import QtQuick
import AmberMoxel.Kit
import AmberMoxel.AddOns
import "../../ModelPage/qml"

// The overview's extensions: the heading with how many of the library's extensions Moxel knows
// and a link to the gallery, then up to six cards, or a note while the library is read or when
// it cannot be reached. Once the first cards showed, the cards move together with the move
// spring whenever the list changes: a card that comes in grows from 0.95 of its size as it fades
// in, one that goes fades out where it stood, and those that stay glide to their new places (all
// at once under Reduce Motion). A card whose state changes is the same card, drawn anew.
Column {
    id: root
    objectName: "extensions-section"
    readonly property QtObject pageModel: typeof addOns !== "undefined" ? addOns : null
    readonly property QtObject cardList: pageModel ? pageModel.extensionCardList : null
    readonly property int cardCount: cardList ? cardList.ids.length : 0
    // The first cards appear with the section; later ones arrive.
    property bool settled: false
    readonly property bool lively: settled && !Appearance.reduceMotion
    readonly property real moveTime: Motion.seconds(Motion.Move) * 1000 * Appearance.motionPace
    // Changes of the list that moved the cards.
    property int moves: 0
    spacing: 12

    Connections {
        target: root.cardList
        function onIdsChanged() { if (root.lively) ++root.moves }
    }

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

    Item {
        visible: root.cardCount > 0
        width: parent.width
        height: grid.height
        EvenGrid {
            id: grid
            objectName: "extensionCards"
            width: parent.width
            height: implicitHeight
            minimum: 190
            spacing: 12
            Repeater {
                model: root.cardList
                delegate: cardView
                onCountChanged: if (count > 0 && !root.settled) Qt.callLater(function() { root.settled = true })
                // A card that goes is drawn again where it stood and fades out there.
                onItemRemoved: function(index, item) {
                    if (root.lively && item)
                        cardView.createObject(leaving, { entry: item.entry, index: -1, leaving: true, x: item.x + item.glide.shift.x,
                                                         y: item.y + item.glide.shift.y, width: item.width, height: item.height,
                                                         opacity: item.opacity, scale: item.scale })
                }
            }
        }
        Item { id: leaving; anchors.fill: grid }
    }

    Component {
        id: cardView
        ExtensionCard {
            id: cell
            required property var entry
            required property int index
            // A card that has left the list: drawn where it stood, untouchable, while it fades out.
            property bool leaving: false
            readonly property alias glide: glide
            objectName: (leaving ? "leaving " : "card ") + (entry.id || "")
            card: entry
            pageModel: root.pageModel
            installing: root.pageModel ? root.pageModel.installing.indexOf(entry.id) >= 0 : false
            enabled: !leaving
            Accessible.ignored: leaving
            transform: glide.shift
            onIndexChanged: if (!leaving) grid.arrange()
            Glide { id: glide; target: cell; layout: cell.leaving ? null : grid; moves: root.moves }
            ParallelAnimation {
                id: arrival
                NumberAnimation { target: cell; property: "opacity"; from: 0; to: 1; duration: root.moveTime; easing: Motion.easing(Motion.Move) }
                NumberAnimation { target: cell; property: "scale"; from: 0.95; to: 1; duration: root.moveTime; easing: Motion.easing(Motion.Move) }
            }
            SequentialAnimation {
                id: departure
                NumberAnimation { target: cell; property: "opacity"; to: 0; duration: root.moveTime; easing: Motion.easing(Motion.Move) }
                ScriptAction { script: cell.destroy() }
            }
            Component.onCompleted: {
                if (leaving) departure.start()
                else if (root.lively) arrival.start()
            }
        }
    }

    Item {
        objectName: "libraryNote"
        visible: root.cardCount === 0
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
