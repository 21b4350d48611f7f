import QtQuick
import AmberMoxel.Kit

// The card about the model that answers now: its tile (green when ready, copper while it
// loads), its name, a status dot with the update line of a built-in model or a line about where
// it runs, and at the end a spinner while it loads, else its update button and "Try in
// Scratchpad" once ready.
Item {
    id: card
    objectName: "active-model-status"
    readonly property var info: modelPage ? modelPage.inUse : ({})
    readonly property bool ready: info.ready === true
    readonly property bool loading: info.loading === true
    readonly property var update: info.update || ({})
    readonly property bool hasUpdate: update.text !== undefined
    implicitHeight: Math.max(44, texts.implicitHeight) + 32
    Accessible.role: Accessible.Grouping
    Accessible.name: info.title || ""

    PaperSurface { cornerRadius: 14; fill: Colours.paper2; edge: Colours.edgeAt(0.07, Colours.look) }
    Rectangle {
        anchors.fill: parent
        radius: 14
        color: card.ready ? Colours.successTint(0.07, Colours.look) : "transparent"
        border.width: card.ready ? 1 : 0
        border.color: Colours.successTint(0.25, Colours.look)
        Behavior on color { MotionColorAnimation { motion: Motion.Appear } }
    }
    Row {
        x: 16
        y: 16
        width: card.width - 32
        spacing: 14
        SymbolTile {
            id: tile
            objectName: "in-use-tile"
            anchors.verticalCenter: parent.verticalCenter
            side: 44
            symbol: card.info.symbol === "cloud" ? "cloud" : "cpu"
            tint: card.ready ? Colours.success : (card.loading ? Colours.copper : "transparent")
        }
        Column {
            id: texts
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - tile.width - trailing.width - 2 * 14 - 12
            spacing: 4
            Text {
                objectName: "in-use-title"
                width: parent.width
                elide: Text.ElideRight
                text: card.info.title || ""
                font: Kit.systemFont(15, Font.DemiBold)
                color: Colours.ink
                textFormat: Text.PlainText
            }
            Row {
                width: parent.width
                spacing: 6
                StatusDot {
                    y: 6
                    tone: card.ready ? Colours.success : (card.loading ? Colours.copper : Colours.warning)
                }
                ModelUpdateLine {
                    objectName: "in-use-update"
                    visible: card.hasUpdate
                    width: parent.width - 12
                    view: card.update
                    barWidth: 180
                    fontSize: 12.5
                    textColor: Colours.ink2
                }
                Text {
                    objectName: "in-use-detail"
                    visible: !card.hasUpdate
                    width: parent.width - 12
                    wrapMode: Text.Wrap
                    text: card.info.detail || ""
                    font: Kit.systemFont(12.5)
                    color: Colours.ink2
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
        Row {
            id: trailing
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            LoadingSpinner {
                objectName: "in-use-spinner"
                visible: card.loading
                label: card.info.symbol === "cloud" ? "Connecting to the model" : "Loading the model"
            }
            ModelUpdateAction {
                visible: !card.loading && card.ready && card.hasUpdate && title !== ""
                view: card.update
                onTriggered: if (modelPage) modelPage.updateAct(card.update.id)
            }
            BrandButton {
                objectName: "try-scratchpad"
                visible: card.info.scratchpad === true
                kind: 0
                size: 2
                text: "Try in Scratchpad"
                onClicked: if (modelPage) modelPage.openScratchpad()
            }
        }
    }
}
