import QtQuick
import QtQuick.Controls.Basic as Controls
import AmberMoxel.Kit
import "../../ModelPage/qml"

// One built-in writing model: its tile (copper while it writes), name and "In use", its tagline,
// then its state line (the size, the meter of a download running or paused, or the last problem)
// beside its one button; a right click offers removing its files or its unfinished download.
PaperCard {
    id: root
    property var card: ({})
    // The Model page's actions: act(id, "Use" | "Download" | "Resume" | "Cancel" | "Remove").
    property QtObject actions: null
    objectName: "model-card-" + (card.id || "")
    radius: 16
    lift: 2
    implicitHeight: row.implicitHeight + 32
    Accessible.role: Accessible.Grouping
    Accessible.name: card.name || ""

    function act(action) { if (root.actions) root.actions.act(root.card.id, action) }

    Item {
        id: row
        x: 18
        y: 16
        width: root.width - 36
        implicitHeight: Math.max(tile.height, column.implicitHeight)
        SymbolTile {
            id: tile
            side: 40
            symbol: "cpu"
            tint: root.card.active === true ? Colours.copper : "transparent"
        }
        Column {
            id: column
            x: tile.width + 14
            width: parent.width - x
            spacing: 4
            Row {
                spacing: 8
                Text {
                    objectName: "model-name"
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.card.name || ""
                    font: Kit.systemFont(15, Font.DemiBold)
                    color: Colours.ink
                    textFormat: Text.PlainText
                }
                SettingsPill {
                    objectName: "model-in-use"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: root.card.active === true
                    text: "In use"
                    fill: Colours.copperTint(0.12, Colours.look)
                    color: Colours.copperText
                }
            }
            ParagraphText {
                objectName: "model-tagline"
                width: parent.width
                lineHeightPoints: 18.125
                text: root.card.tagline || ""
                font: Kit.systemFont(12.5)
                color: Colours.ink2
            }
            Item {
                width: parent.width
                height: Math.max(28, meter.visible ? meter.implicitHeight : problem.visible ? problem.implicitHeight : 17.4)
                DownloadMeter {
                    id: meter
                    objectName: "model-meter"
                    anchors.verticalCenter: parent.verticalCenter
                    visible: ["running", "checking", "paused"].indexOf(root.card.status) >= 0
                    progress: root.card.progress || 0
                    bytes: root.card.bytes || 0
                    phase: root.card.status === "paused" ? 1 : root.card.status === "checking" ? 2 : 0
                    note: root.card.status === "paused" ? (root.card.note || "") : ""
                    barWidth: 96
                }
                // The whole problem, on a second line where it needs one.
                Row {
                    id: problem
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - trailing.width - 10
                    visible: root.card.status === "problem"
                    spacing: 4
                    SymbolIcon { name: "exclamationmark.triangle"; pointSize: 12; color: Colours.warning }
                    Text {
                        objectName: "model-problem"
                        width: parent.width - 20
                        text: root.card.note || ""
                        font: Kit.systemFont(12)
                        color: Colours.warning
                        wrapMode: Text.Wrap
                        maximumLineCount: 2
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                    }
                }
                Text {
                    objectName: "model-sizes"
                    anchors.verticalCenter: parent.verticalCenter
                    width: parent.width - trailing.width - 10
                    visible: root.card.status === "sizes"
                    text: root.card.sizes || ""
                    font: Kit.systemFont(12)
                    color: Colours.ink4
                    maximumLineCount: 1
                    fontSizeMode: Text.HorizontalFit
                    minimumPointSize: font.pointSize * 0.9
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                }
                Item {
                    id: trailing
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    width: button.visible ? button.implicitWidth : spinner.visible ? spinner.width : 0
                    height: 28
                    BrandButton {
                        id: button
                        objectName: "model-action"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: ["Cancel", "Use", "Download", "Resume"].indexOf(root.card.action) >= 0
                        text: root.card.action || ""
                        symbol: root.card.action === "Download" || root.card.action === "Resume" ? "arrow.down.to.line" : ""
                        kind: 1
                        size: 2
                        enabled: root.card.actionEnabled !== false
                        Accessible.name: root.card.actionLabel || text
                        onClicked: root.act(root.card.action)
                        HoverHandler { id: buttonHover }
                        ToolTipText { shown: buttonHover.hovered; text: root.card.actionHelp || "" }
                    }
                    LoadingSpinner {
                        id: spinner
                        objectName: "model-loading"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: root.card.action === "Loading"
                        label: root.card.actionLabel || ""
                    }
                }
            }
        }
    }

    TapHandler {
        acceptedButtons: Qt.RightButton
        enabled: (root.card.menu || "") !== ""
        onTapped: menu.popup()
    }
    Controls.Menu {
        id: menu
        objectName: "model-menu"
        Controls.MenuItem {
            objectName: "model-menu-item"
            text: root.card.menu || ""
            enabled: root.card.menuEnabled !== false
            onTriggered: root.act("Remove")
        }
    }
}
