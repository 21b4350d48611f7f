import QtQuick
import AmberMoxel.Kit
import "../../LibraryBrowser/qml"

// The card of one phrasebook: its name with the use switch, two lines of summary, a band of its
// words as chips that turns every 4 seconds between sets of up to four (the first turn staggered
// by 0.45 s per card; still while the pointer is over it, the window is hidden or motion is
// reduced), and a footer of page dots, the number of words, an update link and "See all".
PaperCard {
    id: card
    property var page: null
    property var kit: null  // a `KitLinks`: the link to the first template pack that goes with it
    property var item: ({})
    property bool windowVisible: true
    property int shown: 0
    readonly property var sets: page && item.read ? page.chipSets(item.terms, band.width) : []
    readonly property int current: sets.length === 0 ? 0 : shown % sets.length
    readonly property bool over: pointer.hovered
    readonly property bool turning: !over && !Appearance.reduceMotion && sets.length > 1 && windowVisible
    radius: 14
    lift: 2
    implicitHeight: column.implicitHeight + 30
    objectName: "phrase-card-" + (item.id || "")
    Accessible.role: Accessible.Grouping
    Accessible.name: item.name || ""

    onSetsChanged: shown = 0
    onCurrentChanged: {
        setFade.stop()
        chips.opacity = 1
        if (!Appearance.reduceMotion) setFade.start()
    }
    Component.onCompleted: if (page && !item.read) page.loadWords(item.id)

    HoverHandler { id: pointer }

    Timer {
        id: turn
        objectName: "turn"
        running: card.turning
        interval: 4000 + 450 * (card.item.index || 0)
        repeat: true
        onRunningChanged: interval = 4000 + 450 * (card.item.index || 0)
        onTriggered: {
            interval = 4000
            if (card.sets.length > 0) card.shown = (card.current + 1) % card.sets.length
        }
    }

    Column {
        id: column
        x: 16; y: 16
        width: card.width - 32
        spacing: 10

        Item {
            width: parent.width
            height: 28
            Text {
                objectName: "card-name"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - use.width - 8
                text: card.item.name || ""
                font: Kit.tracked(Kit.serif(20), -0.2)
                color: Colours.ink
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
            UseSwitch {
                id: use
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                name: card.item.name || ""
                inUse: !!card.item.inUse
                busy: !!card.item.busy
                onSwitched: function(on) { if (card.page) card.page.setUse(card.item.id, on) }
            }
        }

        Text {
            objectName: "card-summary"
            width: parent.width
            height: 37
            text: card.item.summary || ""
            font: Kit.systemFont(12.5)
            color: Colours.inkNote
            lineHeightMode: Text.FixedHeight
            lineHeight: 17
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            verticalAlignment: Text.AlignTop
            textFormat: Text.PlainText
        }

        Item {
            id: band
            objectName: "terms"
            width: parent.width
            height: 62
            clip: true
            Accessible.role: Accessible.StaticText
            Accessible.name: card.sets.length > 0 ? "Some of its words: " + card.sets[card.current].join(", ") : "Its words"
            FlowLayout {
                id: chips
                objectName: "chips"
                width: band.width
                spacing: 6
                lineSpacing: 6
                visible: card.sets.length > 0
                // A new set fades in (0.25 s, the standard ease-out) while the old one goes at once.
                NumberAnimation {
                    id: setFade
                    target: chips
                    property: "opacity"
                    from: 0
                    to: 1
                    duration: 250
                    easing: Motion.easing(Motion.Appear)
                }
                Repeater {
                    model: card.sets.length > 0 ? card.sets[card.current] : []
                    TermChip { required property string modelData; required property int index; term: modelData; lead: index === 0 }
                }
            }
            Text {
                objectName: "band-line"
                visible: text.length > 0
                text: card.item.read ? (card.item.terms.length === 0 ? "It has no words yet." : "")
                                     : card.item.failed ? "Couldn’t read its words." : ""
                font: Kit.systemFont(12.5)
                color: Colours.ink3
                textFormat: Text.PlainText
            }
            FlowLayout {
                objectName: "placeholder"
                width: band.width
                spacing: 6
                lineSpacing: 6
                visible: !card.item.read && !card.item.failed
                Accessible.ignored: true
                Repeater {
                    model: [86, 64, 104]
                    Rectangle { required property int modelData; width: modelData; height: 28; radius: 14; color: Colours.inkTint(0.05, Colours.look) }
                }
            }
        }

        Row {
            objectName: "footer"
            width: parent.width
            height: 18
            spacing: 8
            Row {
                objectName: "dots"
                visible: card.sets.length >= 2
                spacing: 4
                anchors.verticalCenter: parent.verticalCenter
                Accessible.ignored: true
                Repeater {
                    model: card.sets.length
                    Rectangle { required property int index; width: 5; height: 5; radius: 2.5; color: index === card.current ? Colours.copper : Colours.inkTint(0.2, Colours.look) }
                }
            }
            Text {
                objectName: "term-count"
                visible: !!card.item.read
                anchors.verticalCenter: parent.verticalCenter
                text: card.item.termCount || ""
                font: Kit.systemFont(12)
                color: Colours.inkNote
                textFormat: Text.PlainText
            }
            // The rest stands at the right end: the pack link (the first to give way when the
            // row is short), the update link and "See all", each 8 points after the one before.
            Item {
                objectName: "footer-space"
                height: 1
                width: Math.max(8, parent.width - x - (kitLink.visible ? kitLink.width + 8 : 0)
                                - (update.visible ? update.width + 8 : 0) - seeAll.width - 8)
            }
            KitPackLink {
                id: kitLink
                objectName: "kit-link"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, parent.width * 0.4)
                clip: true
                kit: card.kit
                phrasebookID: card.item.id || ""
                phrasebook: card.item.name || ""
            }
            UpdateLink {
                id: update
                objectName: "card-update"
                visible: (card.item.update || "").length > 0
                width: visible ? implicitWidth : 0
                anchors.verticalCenter: parent.verticalCenter
                name: card.item.name || ""
                version: card.item.update || ""
                enabled: !card.item.busy
                onAction: if (card.page) card.page.update(card.item.id)
            }
            Item {
                id: seeAll
                objectName: "see-all"
                implicitWidth: seeAllText.implicitWidth
                width: implicitWidth
                height: 18
                Accessible.role: Accessible.Button
                Accessible.name: "See all " + (card.item.name || "")
                Accessible.onPressAction: seeAll.open()
                activeFocusOnTab: true
                Keys.onSpacePressed: seeAll.open()
                Keys.onReturnPressed: seeAll.open()
                Keys.onEnterPressed: seeAll.open()
                function open() { if (card.page) card.page.openID = card.item.id }
                KeyboardRing { objectName: "focusRing"; visible: seeAll.activeFocus; cornerRadius: 4 }
                Text {
                    id: seeAllText
                    anchors.verticalCenter: parent.verticalCenter
                    text: "See all"
                    font: Kit.systemFont(12, Font.DemiBold)
                    color: Colours.copper
                    textFormat: Text.PlainText
                }
                Hand { }
                TapHandler { onTapped: seeAll.open() }
            }
        }
    }
}
