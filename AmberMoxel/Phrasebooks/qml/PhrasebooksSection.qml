import QtQuick
import AmberMoxel.Kit

// The Add-ons overview's phrasebooks block: every phrasebook the user has or the library offers
// as a chip that switches it, a note on what the ones in use do, and a link to the Phrasebooks
// page. `page` is the Phrasebooks page's model (on the Add-ons overview, its `phrasebooksPage`).
Column {
    id: root
    property var page: typeof phrasebooksPage !== "undefined" ? phrasebooksPage : null
    spacing: 12

    // Chips that came, went or changed their part since the chips first showed move together.
    property bool settled: false
    readonly property bool lively: settled && !Appearance.reduceMotion
    readonly property real moveTime: Motion.seconds(Motion.Move) * 1000 * Appearance.motionPace
    property int moves: 0
    readonly property QtObject chipList: root.page ? root.page.chipList : null

    Connections {
        target: root.chipList
        function onIdsChanged() {
            if (root.lively) ++root.moves
            Qt.callLater(root.restack)
        }
    }
    // The repeater keeps a chip that changes its place but not its place among the flow's
    // children, which the flow follows: each chip, in the list's order, goes to the end of them
    // (the flow arranges its chips again when one comes).
    function restack() {
        for (let i = 0; i < chips.count; ++i) {
            const chip = chips.itemAt(i)
            if (!chip) continue
            chip.parent = parking
            chip.parent = flow
        }
    }

    // The heading row of the overview's blocks: the title in the brand serif (21 pt medium) in its
    // line box, the note in small grey text on the title's baseline, the link at the row's end on
    // the same baseline.
    Item {
        id: heading
        objectName: "phrasebooks-heading"
        width: root.width
        height: Math.max(titleBox.height, browse.height)
        LineBox {
            id: titleBox
            objectName: "sectionTitle"
            boxHeight: 23.1
            text: "Phrasebooks"
            font: Kit.tracked(Kit.serif(21, Font.Medium), -0.21)
            color: Colours.ink
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
        Text {
            objectName: "sectionNote"
            x: titleBox.implicitWidth + 12
            width: Math.max(0, Math.min(implicitWidth, browse.x - 12 - x))
            y: titleBox.y + titleBox.baselineAt - baselineOffset
            text: "the words your field uses"
            font: Kit.systemFont(12)
            color: Colours.ink4
            maximumLineCount: 1
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }
        CopperLink {
            id: browse
            objectName: "browse-phrasebooks"
            anchors.right: parent.right
            y: baselineOffset > 0 && height <= titleBox.height ? titleBox.baselineAt - baselineOffset : (titleBox.height - height) / 2
            size: 13
            text: root.page ? root.page.browseTitle : ""
            onClicked: if (root.page) root.page.browse()
        }
    }
    Item {
        visible: root.page ? root.page.chips.length > 0 : false
        width: root.width
        height: flow.height
        FlowLayout {
            id: flow
            objectName: "phrasebook-chips"
            width: parent.width
            spacing: 8
            lineSpacing: 8
            Repeater {
                id: chips
                // Out of the flow's arranging: its chips are its siblings and stay shown.
                visible: false
                model: root.chipList
                delegate: chipView
                onCountChanged: if (count > 0 && !root.settled) Qt.callLater(function() { root.settled = true })
                // A chip that goes is drawn again where it stood and fades out there.
                onItemRemoved: function(index, item) {
                    if (root.lively && item)
                        chipView.createObject(leaving, { entry: item.entry, leaving: true, x: item.x + item.glide.shift.x,
                                                         y: item.y + item.glide.shift.y, width: item.width, height: item.height,
                                                         opacity: item.opacity, scale: item.scale })
                }
            }
        }
        Item { id: leaving; anchors.fill: flow }
        Item { id: parking }
    }
    Component {
        id: chipView
        PhrasebookChip {
            id: chip
            required property var entry
            // A chip that has left the list: drawn where it stood, untouchable, while it fades out.
            property bool leaving: false
            readonly property alias glide: glide
            objectName: (leaving ? "leaving-" : "chip-") + (entry.id || "")
            name: entry.name || ""
            inUse: entry.inUse === true
            busy: entry.busy === true
            enabled: !leaving && !busy
            Accessible.ignored: leaving
            transform: glide.shift
            onFlipped: if (root.page && !leaving) root.page.flip(entry.id)
            // The flow places its chips itself and tells no one: each chip follows its own place.
            onXChanged: if (!leaving) Qt.callLater(function() { glide.follow() })
            onYChanged: if (!leaving) Qt.callLater(function() { glide.follow() })
            Glide { id: glide; target: chip; moves: root.moves }
            ParallelAnimation {
                id: arrival
                NumberAnimation { target: chip; property: "opacity"; from: 0; to: 1; duration: root.moveTime; easing: Motion.easing(Motion.Move) }
                NumberAnimation { target: chip; property: "scale"; from: 0.95; to: 1; duration: root.moveTime; easing: Motion.easing(Motion.Move) }
            }
            SequentialAnimation {
                id: departure
                NumberAnimation { target: chip; property: "opacity"; to: 0; duration: root.moveTime; easing: Motion.easing(Motion.Move) }
                ScriptAction { script: chip.destroy() }
            }
            Component.onCompleted: {
                if (leaving) departure.start()
                else if (root.lively) arrival.start()
                if (!leaving) Qt.callLater(function() { glide.follow() })
            }
        }
    }
    // No chip: why, and the way on.
    Row {
        objectName: "phrasebook-quiet"
        visible: root.page ? root.page.chipsQuiet !== "" : false
        width: root.width
        spacing: 10
        Text {
            objectName: "phrasebook-quiet-text"
            width: Math.min(implicitWidth, root.width - (refresh.visible ? refresh.width + 10 : 0))
            wrapMode: Text.Wrap
            text: root.page ? root.page.chipsQuiet : ""
            font: Kit.systemFont(13)
            color: Colours.ink2
            textFormat: Text.PlainText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        CopperLink {
            id: refresh
            objectName: "phrasebook-refresh"
            visible: root.page ? root.page.chipsRefresh : false
            text: "Refresh"
            size: 13
            onClicked: if (root.page) root.page.refresh()
        }
    }
    Text {
        objectName: "section-note"
        width: root.width
        wrapMode: Text.Wrap
        textFormat: Text.StyledText
        font: Kit.systemFont(12.5)
        color: Colours.ink2
        lineHeightMode: Text.FixedHeight
        lineHeight: 18.125
        text: root.noteText(root.page ? root.page.note : [])
    }

    function escaped(text) {
        return text.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;")
    }
    function noteText(runs) {
        let out = ""
        for (const run of runs)
            out += run.emphasised ? "<b><font color=\"" + Colours.ink + "\">" + escaped(run.text) + "</font></b>" : escaped(run.text)
        return out
    }
}
