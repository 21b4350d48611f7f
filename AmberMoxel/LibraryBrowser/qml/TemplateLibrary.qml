import QtQuick
import AmberMoxel.Kit
import "../../MainView/qml"

// The library place of the Templates tab: the library's template packs not learned yet, narrowed
// by the tab's search and a topic; the pack a link names at the head; the pack just learned; the
// status and search lines; "Show more"; the footer. `library` is the page's model.
Item {
    id: page
    objectName: "template-library"
    property var library: null
    readonly property var link: library ? library.link : ({shown: false})
    // Cards of packs not shown before arrive (growing from 0.95 of their size as they fade in,
    // with the move spring; at once under Reduce Motion) after the first cards showed; a card
    // known by its id shows at once when it comes back. When the learned packs change (a pack
    // learned from its card leaves), the card that leaves fades out where it stood and the others
    // glide to their new places with the move spring (at once under Reduce Motion).
    property bool settled: false
    property var known: ({})
    // How many cards have arrived with motion since the page was made.
    property int arrivals: 0
    readonly property bool lively: settled && !Appearance.reduceMotion
    readonly property real moveTime: Motion.seconds(Motion.Move) * 1000 * Appearance.motionPace
    // Changes of the learned packs that moved the cards, and whether one is being made.
    property int moves: 0
    property bool learnedMove: false
    Connections {
        target: page.library
        function onCardsMoving() {
            if (!page.lively) return
            ++page.moves
            page.learnedMove = true
        }
    }
    Connections {
        target: page.library ? page.library.cards : null
        function onIdsChanged() { page.learnedMove = false }
    }
    WhenSeen {
        onAppeared: if (page.library) page.library.appeared()
        onDisappeared: if (page.library) page.library.disappeared()
    }

    Column {
        id: header
        x: 4
        y: 14
        width: parent.width - 8
        spacing: 4
        Eyebrow { text: "Library"; dot: 1 }
        Item {
            width: parent.width
            height: Math.max(titleColumn.implicitHeight, actions.implicitHeight)
            Column {
                id: titleColumn
                Text { objectName: "page-title"; text: "Browse the library"; font: Kit.serif(28, Font.Medium); color: Colours.ink; textFormat: Text.PlainText }
                Text { objectName: "page-count"; text: page.library ? page.library.countLine : ""; font: Kit.systemFont(12.5); color: Colours.ink3; textFormat: Text.PlainText; Accessible.role: Accessible.StaticText; Accessible.name: text }
            }
            Row {
                id: actions
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 14
                CopperLink {
                    objectName: "teach-from-file"
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Teach from File\u2026"
                    tooltip: "Teach Moxel a template pack from a file"
                    onClicked: page.library.teachFromFile()
                }
                BrandButton {
                    objectName: "refresh"
                    kind: 1
                    text: "Refresh"
                    symbol: "arrow.clockwise"
                    enabled: page.library ? page.library.refreshEnabled : false
                    onClicked: page.library.refresh()
                }
            }
        }
    }

    FadingScroll {
        id: scroll
        objectName: "library-scroll"
        anchors.top: header.bottom
        anchors.topMargin: 22
        anchors.bottom: parent.bottom
        width: parent.width
        padding: [4, 4, 24, 4]
        // The cards stand on the desk: they fade into it, not into a colour.
        desk: true
        Column {
            id: content
            width: scroll.width - 8
            spacing: 16

            // The pack a library link names.
            Column {
                objectName: "link-section"
                visible: page.link.shown === true
                width: parent.width
                spacing: 10
                Item {
                    width: parent.width
                    height: doneButton.implicitHeight
                    Eyebrow { objectName: "link-heading"; anchors.verticalCenter: parent.verticalCenter; text: page.link.heading || ""; dot: 0 }
                    BrandButton { id: doneButton; objectName: "link-done"; anchors.right: parent.right; kind: 1; text: "Done"; onClicked: page.library.done() }
                }
                Row {
                    objectName: "link-status"
                    visible: page.link.kind === "missing" || page.link.kind === "finding" || page.link.kind === "none"
                    width: parent.width
                    spacing: 8
                    LibrarySpinner { visible: page.link.kind === "finding"; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        width: Math.min(420, parent.width)
                        text: page.link.text || ""
                        font: Kit.systemFont(13)
                        color: Colours.ink2
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                    }
                }
                LibraryPackCard {
                    objectName: "linked-card"
                    visible: page.link.kind === "card" || page.link.kind === "none"
                    width: Math.min(420, parent.width)
                    card: page.link.card || ({})
                    prefix: page.library ? page.library.prefix : ""
                    onPreview: page.library.preview(card.id)
                    onTeach: page.library.teach(card.id)
                }
                LinkedPick {
                    objectName: "linked-pick"
                    visible: page.link.kind === "pick"
                    width: Math.min(420, parent.width)
                    pick: page.link.pick || ({})
                    prefix: page.library ? page.library.prefix : ""
                    onTeach: page.library.teachPicks()
                }
            }

            // The pack just learned, with the phrasebook that goes with it; it fades in as it
            // comes and out as its notice ends. Closing the page ends its notice.
            InstallBanner {
                id: banner
                objectName: "install-banner"
                shown: page.library ? page.library.banner !== "" : false
                width: parent.width
                notice: banner.shown ? ({"id": page.library.bannerPack, "title": page.library.bannerTitle, "hint": page.library.bannerHint}) : ({})
                onDismiss: function(id) { if (page.library) page.library.dismissBanner(id) }
                offer: Component {
                    KitOffer {
                        objectName: "kit-offer"
                        kit: typeof kitLinks !== "undefined" ? kitLinks : null
                        // The pack the banner draws, also while it fades out.
                        packID: banner.drawn.id || ""
                    }
                }
            }

            // Topics. The chips stay while their number does, so a choice moves the tints and
            // colours from one chip to the other with the move spring (at once under Reduce Motion).
            Flow {
                objectName: "topics"
                visible: repeater.count > 0
                width: parent.width
                spacing: 6
                Repeater {
                    id: repeater
                    model: page.library ? page.library.topics.length : 0
                    delegate: Pressable {
                        id: chip
                        required property int index
                        readonly property var entry: page.library ? (page.library.topics[index] || {}) : {}
                        readonly property bool chosen: entry.chosen === true
                        objectName: "topic-" + (entry.tag === "" ? "all" : entry.tag)
                        implicitWidth: chipRow.implicitWidth + 20
                        implicitHeight: 26
                        Accessible.role: Accessible.Button
                        Accessible.name: entry.title || ""
                        Accessible.selected: chip.chosen
                        Rectangle {
                            objectName: "topic-tint"
                            anchors.fill: parent
                            radius: height / 2
                            color: chip.chosen ? Colours.copperTint(0.12, Colours.look) : Colours.inkTint(0.07, Colours.look)
                            Behavior on color { MotionColorAnimation { motion: Motion.Move } }
                        }
                        Row {
                            id: chipRow
                            anchors.centerIn: parent
                            spacing: 5
                            Text {
                                text: chip.entry.title || ""
                                font: Kit.systemFont(12, Font.DemiBold)
                                color: chip.chosen ? Colours.copperText : Colours.ink2
                                textFormat: Text.PlainText
                                Behavior on color { MotionColorAnimation { motion: Motion.Move } }
                            }
                            // A changed count rolls its digits up into place (the swap motion).
                            CountText {
                                objectName: "topic-count"
                                visible: chip.entry.count !== undefined && chip.entry.count >= 0
                                text: chip.entry.count !== undefined ? String(chip.entry.count) : ""
                                font: Kit.monoFont(11.5, Font.Normal)
                                color: chip.chosen ? Colours.copperText : Colours.ink3
                                Behavior on color { MotionColorAnimation { motion: Motion.Move } }
                            }
                        }
                        Hand { }
                        onClicked: page.library.chooseTopic(chip.entry.tag)
                    }
                }
            }

            // The status line.
            Row {
                objectName: "status-line"
                visible: page.library ? page.library.statusText !== "" : false
                spacing: 8
                LibrarySpinner { visible: page.library ? page.library.statusSpinner : false; anchors.verticalCenter: parent.verticalCenter }
                Text { objectName: "status-text"; text: page.library ? page.library.statusText : ""; font: Kit.systemFont(13); color: Colours.ink2; textFormat: Text.PlainText; Accessible.role: Accessible.StaticText; Accessible.name: text }
            }

            // The packs; a card that leaves with a learned pack is drawn again where it stood
            // and fades out there.
            Item {
                visible: cardRepeater.count > 0
                width: parent.width
                height: grid.height
                CardGrid {
                    id: grid
                    objectName: "pack-grid"
                    width: parent.width
                    Repeater {
                        id: cardRepeater
                        onCountChanged: if (count > 0 && !page.settled) Qt.callLater(function() { page.settled = true })
                        model: page.library ? page.library.cards : []
                        delegate: packView
                        onItemRemoved: function(index, item) {
                            if (page.learnedMove && item)
                                packView.createObject(leavingPacks, { entry: item.entry, leaving: true, x: item.x + item.glide.shift.x,
                                                                      y: item.y + item.glide.shift.y, width: item.width, height: item.height,
                                                                      opacity: item.opacity, scale: item.scale })
                        }
                    }
                }
                Item { id: leavingPacks; anchors.fill: grid }
            }

            BrandButton {
                objectName: "show-more"
                visible: text !== ""
                width: parent.width
                kind: 1
                text: page.library ? page.library.moreText : ""
                onClicked: page.library.showMore()
            }

            // The search line.
            Row {
                objectName: "search-line"
                visible: page.library ? page.library.searchText !== "" : false
                spacing: 10
                LibrarySpinner { visible: page.library ? page.library.searchSpinner : false; anchors.verticalCenter: parent.verticalCenter }
                Text { objectName: "search-text"; text: page.library ? page.library.searchText : ""; font: Kit.systemFont(13); color: Colours.ink2; textFormat: Text.PlainText; anchors.verticalCenter: parent.verticalCenter }
                CopperLink {
                    objectName: "try-again"
                    visible: page.library ? page.library.canTryAgain : false
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Try Again"
                    onClicked: page.library.tryAgain()
                }
            }

            Row {
                objectName: "footer"
                spacing: 5
                Text { text: "Suggest a pack on"; font: Kit.systemFont(12.5); color: Colours.ink3; textFormat: Text.PlainText; anchors.verticalCenter: parent.verticalCenter }
                HandLink { text: "GitHub"; size: 12.5; destination: "https://github.com/ambermoxel/library/discussions"; anchors.verticalCenter: parent.verticalCenter }
            }
        }
    }

    Component {
        id: packView
        LibraryPackCard {
            id: packCard
            required property var entry
            // A card that has left the grid: drawn where it stood, untouchable, while it fades out.
            property bool leaving: false
            readonly property alias glide: glide
            objectName: (leaving ? "leaving pack-" : "pack-") + entry.id
            enabled: !leaving
            Accessible.ignored: leaving
            transform: glide.shift
            Glide { id: glide; target: packCard; layout: packCard.leaving ? null : grid; moves: page.moves }
            ParallelAnimation {
                id: arrival
                NumberAnimation { target: packCard; property: "opacity"; from: 0; to: 1; duration: page.moveTime; easing: Motion.easing(Motion.Move) }
                NumberAnimation { target: packCard; property: "scale"; from: 0.95; to: 1; duration: page.moveTime; easing: Motion.easing(Motion.Move) }
            }
            SequentialAnimation {
                id: departure
                NumberAnimation { target: packCard; property: "opacity"; to: 0; duration: page.moveTime; easing: Motion.easing(Motion.Move) }
                ScriptAction { script: packCard.destroy() }
            }
            Component.onCompleted: {
                if (leaving) {
                    departure.start()
                    return
                }
                const fresh = page.settled && page.known[entry.id] !== true
                page.known[entry.id] = true
                if (fresh && !Appearance.reduceMotion) {
                    ++page.arrivals
                    arrival.start()
                }
            }
            card: entry
            prefix: page.library ? page.library.prefix : ""
            onPreview: page.library.preview(entry.id)
            onTeach: page.library.teach(entry.id)
        }
    }
}
