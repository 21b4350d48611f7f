import QtQuick
import AmberMoxel.Kit
import AmberMoxel.AddOns

// The Extensions gallery: the header (back to Add-ons, the title, the search, Teach from File…),
// the spotlight of the extension last pointed at, the filter chips, then Amber Moxel's shelf and the community's, or the quiet line for a
// library that is loading, unreachable or matched nothing.
Flickable {
    id: root
    objectName: "extensions-gallery"
    property QtObject gallery: typeof extensionsGallery !== "undefined" ? extensionsGallery : null
    signal back()
    contentWidth: width
    contentHeight: column.implicitHeight
    boundsBehavior: Flickable.StopAtBounds
    clip: true

    // A shelf's tiles from its list model: every tile stays made, a search only hides some.
    component ShelfGrid: EvenGrid {
        id: grid
        property var tiles: null
        width: parent ? parent.width : 0
        height: implicitHeight
        minimum: 260
        spacing: 12
        Repeater {
            model: grid.tiles
            ShelfTile {
                required property var entry
                objectName: "tile-" + entry.id
                item: entry
                visible: entry.shown === true
                onTeach: if (root.gallery) root.gallery.teach(entry.id)
                onAllow: if (root.gallery) root.gallery.allowOthers()
                onOpen: if (root.gallery) root.gallery.open(entry.id)
                onReach: if (root.gallery) root.gallery.spotlight(entry.id)
            }
        }
    }

    Column {
        id: column
        x: 56
        width: Math.max(0, root.width - 112)
        topPadding: 15
        bottomPadding: 28
        spacing: 0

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
                    onClicked: if (root.gallery) root.gallery.teachFromFile()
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

        Item { width: 1; height: 20 }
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
                    onClicked: if (root.gallery) root.gallery.choose(modelData.key)
                }
            }
        }

        Item { width: 1; height: 28 }
        Column {
            width: parent.width
            spacing: 30
            InstallBanner {
                objectName: "install-banner"
                width: parent.width
                visible: root.gallery ? (root.gallery.banner.id || "") !== "" : false
                notice: root.gallery ? root.gallery.banner : ({})
                onOpen: id => { if (root.gallery) root.gallery.open(id) }
                onDismiss: id => { if (root.gallery) root.gallery.dismissBanner(id) }
            }
            Column {
                width: parent.width
                spacing: 14
                visible: root.gallery ? root.gallery.ownCount > 0 : false
                SectionHeading { width: parent.width; title: "From Amber Moxel" }
                ShelfGrid { id: own; tiles: root.gallery ? root.gallery.ownTiles : null; Accessible.name: "Amber Moxel\u2019s extensions" }
            }
            Row {
                objectName: "quiet-line"
                visible: root.gallery ? root.gallery.quietLine !== "" : false
                spacing: 10
                Text {
                    objectName: "quiet-text"
                    text: root.gallery ? root.gallery.quietLine : ""
                    font: Kit.systemFont(13)
                    color: Colours.ink2
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                CopperLink {
                    objectName: "gallery-refresh"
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
                ShelfGrid { id: others; tiles: root.gallery && !root.gallery.othersTurnedOff ? root.gallery.othersTiles : null; Accessible.name: "Extensions from the community" }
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
