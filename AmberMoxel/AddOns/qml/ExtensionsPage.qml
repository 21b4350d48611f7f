import QtQuick
import AmberMoxel.Kit
import AmberMoxel.AddOns
import "../../LibraryBrowser/qml"

// The Extensions gallery: the header (back to Add-ons, the title, the search, Teach from File…),
// the spotlight of the extension last pointed at and the filter chips stand still at the top;
// under them the shelves scroll: the install banner, Amber Moxel's shelf and the community's, or the quiet line for a library that is
// loading (with its turning ring), unreachable or matched nothing.
Item {
    id: root
    objectName: "extensions-gallery"
    property QtObject gallery: typeof extensionsGallery !== "undefined" ? extensionsGallery : null
    signal back()
    clip: true

    // A chip chosen moves the shelves with the move spring: tiles that stay glide to their new
    // places and tiles that come in fade in. Under Reduce Motion the shelves switch at once, and
    // a search never animates them.
    property bool chipMotion: false
    readonly property real moveDuration: Motion.seconds(Motion.Move) * 1000 * Appearance.motionPace
    function chooseChip(key) {
        if (!root.gallery) return
        root.chipMotion = !Appearance.reduceMotion
        root.gallery.choose(key)
        if (root.chipMotion) chipMotionEnd.restart()
    }
    Timer { id: chipMotionEnd; interval: root.moveDuration; onTriggered: root.chipMotion = false }

    // A shelf's tiles from its list model: every tile stays made, a search only hides some. The
    // keyboard walks the shown ones: the arrows move the spotlight, Return opens the page. Focus
    // starts on the spotlit tile when this shelf holds it, else on its first.
    component ShelfGrid: CardKeyGrid {
        id: grid
        property var tiles: null
        width: parent ? parent.width : 0
        scroller: shelves.flickable
        activeFocusOnTab: ids.length > 0
        start: root.gallery && root.gallery.stage.shown ? root.gallery.stage.card.id : ""
        onActivate: id => { if (root.gallery) root.gallery.open(id) }
        onMoved: id => { if (root.gallery) root.gallery.spotlight(id) }
        Repeater {
            model: grid.tiles
            ShelfTile {
                id: tile
                required property var entry
                objectName: "tile-" + entry.id
                item: entry
                card: entry.id
                focusedCard: grid.focusedCard
                lit: root.gallery !== null && root.gallery.stage.shown && root.gallery.stage.card.id === entry.id
                visible: entry.shown === true
                onTeach: if (root.gallery) root.gallery.teach(entry.id)
                onUnlearn: if (root.gallery) root.gallery.unlearn(entry.id)
                // Where the grid last placed the tile, to glide from it when a chip moves it.
                property point placed
                property bool placedShown: false
                transform: Translate { id: glideBy }
                onVisibleChanged: {
                    placedShown = false
                    if (visible && root.chipMotion) fadeIn.restart()
                }
                onXChanged: follow()
                onYChanged: follow()
                function follow() {
                    if (root.chipMotion && visible && placedShown) {
                        glideBy.x += placed.x - x
                        glideBy.y += placed.y - y
                        glide.restart()
                    }
                    placed = Qt.point(x, y)
                    placedShown = visible
                }
                ParallelAnimation {
                    id: glide
                    NumberAnimation { target: glideBy; property: "x"; to: 0; duration: root.moveDuration; easing: Motion.easing(Motion.Move) }
                    NumberAnimation { target: glideBy; property: "y"; to: 0; duration: root.moveDuration; easing: Motion.easing(Motion.Move) }
                }
                NumberAnimation { id: fadeIn; target: tile; property: "opacity"; from: 0; to: 1; duration: root.moveDuration; easing: Motion.easing(Motion.Move) }
                onAllow: if (root.gallery) root.gallery.allowOthers()
                onOpen: if (root.gallery) root.gallery.open(entry.id)
                onReach: if (root.gallery) root.gallery.spotlight(entry.id)
            }
        }
    }

    Column {
        id: column
        objectName: "gallery-top"
        x: 56
        width: Math.max(0, root.width - 112)
        topPadding: 15
        spacing: 0

        Reveal {
            order: 0
            width: parent.width
            Item {
                width: parent.width
                height: head.implicitHeight
                Column {
                    id: head
                    BackLink { objectName: "gallery-back"; title: "Add-ons"; onActivated: root.back() }
                    Item { width: 1; height: 10 }
                    LineBox {
                        objectName: "gallery-title"
                        boxHeight: 37.4
                        text: "Extensions"
                        font: Kit.tracked(Kit.serif(34), -0.68)
                        color: Colours.ink
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }
                    Item { width: 1; height: 5 }
                    LineBox {
                        boxHeight: 20.3
                        text: "Point at a trick to see it here. Teach Moxel the ones you want."
                        font: Kit.systemFont(14)
                        color: Colours.inkNote
                    }
                }
                Row {
                    anchors.right: parent.right
                    anchors.bottom: parent.bottom
                    spacing: 10
                    PaperField {
                        id: search
                        objectName: "gallery-search"
                        width: 240
                        title: "Search extensions"
                        prompt: "Search extensions"
                        text: root.gallery ? root.gallery.query : ""
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    BrandButton {
                        objectName: "teach-from-file"
                        kind: 1
                        size: 1
                        symbol: "doc"
                        text: "Teach from File\u2026"
                        anchors.verticalCenter: parent.verticalCenter
                        Accessible.description: teachHelp.text
                        onClicked: if (root.gallery) root.gallery.teachFromFile()
                        HoverHandler { id: teachHover }
                        ToolTipText { id: teachHelp; objectName: "teach-from-file-help"; shown: teachHover.hovered; text: "Teach Moxel an extension from a file" }
                    }
                }
            }
        }

        Connections {
            target: search.input
            function onTextEdited() { if (root.gallery) root.gallery.query = search.input.text }
        }

        Item { width: 1; height: 16; visible: spotlit.visible }
        Reveal {
            id: spotlit
            order: 1
            width: parent.width
            visible: root.gallery ? root.gallery.stage.shown : false
            Spotlight {
                width: parent.width
                stage: root.gallery ? root.gallery.stage : null
            }
        }

        // 20 over the chips while extensions show, 16 when none does.
        Item { objectName: "chips-gap"; width: 1; height: root.gallery && root.gallery.ownCount + root.gallery.othersCount > 0 ? 20 : 16 }
        Reveal {
            order: 2
            width: parent.width
            FlowLayout {
                objectName: "gallery-chips"
                width: parent.width
                spacing: 8
                lineSpacing: 8
                Accessible.role: Accessible.Grouping
                Accessible.name: "Filter the extensions"
                Repeater {
                    visible: false
                    model: root.gallery ? root.gallery.chips : []
                    FilterChip {
                        required property var modelData
                        objectName: "chip-" + modelData.key
                        title: modelData.title
                        count: modelData.count
                        chosen: modelData.chosen
                        all: modelData.key === "all"
                        onClicked: root.chooseChip(modelData.key)
                    }
                }
            }
        }

    }

    Reveal {
        order: 3
        // 8 points wider than the shelves on either side, so that the tiles' shadows and rings at
        // the edges are not cut off.
        x: column.x - 8
        y: column.y + column.height
        width: column.width + 16
        height: Math.max(0, root.height - y)
        FadingScroll {
            id: shelves
            objectName: "gallery-shelves"
            anchors.fill: parent
            padding: [14, 8, 28, 8]
            // While more lies below, the shelves' foot fades into the desk they stand on over 80
            // points, solid for the last 6.
            fade: 80
            desk: true
            Column {
                width: shelves.width - 16
                spacing: 30
                // The banner fades in as it comes and out as its notice ends (at once under
                // Reduce Motion).
                InstallBanner {
                    id: banner
                    objectName: "install-banner"
                    width: parent.width
                    shown: root.gallery ? (root.gallery.banner.id || "") !== "" : false
                    notice: root.gallery ? root.gallery.banner : ({})
                    onOpen: id => { if (root.gallery) root.gallery.open(id) }
                    onDismiss: id => { if (root.gallery) root.gallery.dismissBanner(id) }
                }
                Column {
                    width: parent.width
                    spacing: 14
                    visible: root.gallery ? root.gallery.ownCount > 0 : false
                    SectionHeading { objectName: "own-heading"; width: parent.width; title: "From Amber Moxel" }
                    ShelfGrid {
                        id: own
                        objectName: "own-grid"
                        tiles: root.gallery ? root.gallery.ownTiles : null
                        ids: root.gallery ? root.gallery.ownIds : []
                        label: "Amber Moxel\u2019s extensions"
                    }
                }
                Row {
                    objectName: "quiet-line"
                    visible: root.gallery ? root.gallery.quietLine !== "" : false
                    readonly property bool finding: root.gallery ? root.gallery.quietFinding : false
                    spacing: finding ? 8 : 10
                    LibrarySpinner {
                        objectName: "quiet-spinner"
                        visible: parent.finding
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        objectName: "quiet-text"
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.gallery ? root.gallery.quietLine : ""
                        font: Kit.systemFont(13)
                        color: Colours.ink2
                        textFormat: Text.PlainText
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                    CopperLink {
                        objectName: "gallery-refresh"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: root.gallery ? root.gallery.refreshOffered : false
                        text: "Refresh"
                        size: 13
                        onClicked: if (root.gallery) root.gallery.refresh()
                    }
                }
                Column {
                    width: parent.width
                    spacing: 14
                    SectionHeading {
                        objectName: "community-heading"
                        width: parent.width
                        title: "From the community"
                        note: "Made by other people"
                        CommunityGate { gallery: root.gallery }
                    }
                    ShelfGrid {
                        id: others
                        objectName: "others-grid"
                        visible: root.gallery ? !root.gallery.othersTurnedOff : false
                        tiles: root.gallery && !root.gallery.othersTurnedOff ? root.gallery.othersTiles : null
                        ids: root.gallery && !root.gallery.othersTurnedOff ? root.gallery.othersIds : []
                        label: "Extensions from the community"
                    }
                    Text {
                        objectName: "community-line"
                        visible: text !== ""
                        text: root.gallery ? root.gallery.communityLine : ""
                        font: Kit.systemFont(13)
                        color: Colours.ink2
                        textFormat: Text.PlainText
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
            }
        }
    }
}
