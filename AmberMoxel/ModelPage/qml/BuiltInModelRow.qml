import QtQuick
import AmberMoxel.Kit

// One built-in model on the Model page, a writing or a translation model: its tile (green while
// it is in use), name with "Recommended" where it fits, summary, a detail line (the meter while
// it downloads or waits to resume, a failed download's problem, else its size, with the memory a
// writing model needs), its main action (Cancel, Use, a spinner while a writing model loads,
// "In use", Download or Resume) and the button that removes its files or its unfinished download.
Item {
    id: item
    property var row: ({})
    signal act(string action)
    objectName: "model-row-" + (row.id || "")
    implicitHeight: Math.max(column.implicitHeight, 36)
    Accessible.role: Accessible.Grouping
    Accessible.name: row.name || ""

    readonly property bool running: row.downloading === true
    readonly property bool kept: !running && (row.partial === undefined ? -1 : row.partial) >= 0

    SymbolTile {
        id: tile
        anchors.verticalCenter: parent.verticalCenter
        side: 36
        symbol: item.row.writing === false ? "globe" : "cpu"
        tint: item.row.inUse === true ? Colours.success : "transparent"
    }
    Column {
        id: column
        anchors.verticalCenter: parent.verticalCenter
        x: tile.width + 14
        width: parent.width - x - trailing.width - 14
        spacing: 4
        Row {
            spacing: 8
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: item.row.name || ""
                font: Kit.systemFont(13.5, Font.DemiBold)
                color: Colours.ink
                textFormat: Text.PlainText
            }
            SettingsPill {
                objectName: "recommended"
                visible: item.row.recommended === true
                text: "Recommended"
                fill: Colours.inkTint(0.07, Colours.look)
                color: Colours.ink2
            }
        }
        Text {
            width: parent.width
            wrapMode: Text.Wrap
            text: item.row.summary || ""
            font: Kit.systemFont(12.5)
            color: Colours.ink2
            textFormat: Text.PlainText
        }
        Item {
            width: parent.width
            height: Math.max(16, meter.visible ? meter.implicitHeight : problemLine.visible ? problemLine.implicitHeight : 0)
            DownloadMeter {
                id: meter
                objectName: "row-meter"
                visible: item.running || item.kept
                progress: item.running ? (item.row.progress || 0) : Math.max(0, item.row.partial || 0)
                bytes: item.row.bytes || 0
                phase: item.running ? (item.row.checking ? 2 : 0) : 1
                note: item.running ? (item.row.retry || "") : (item.row.problem || "")
                barWidth: 120
            }
            // The whole problem, on further lines where it needs them.
            Row {
                id: problemLine
                visible: !item.running && !item.kept && (item.row.problem || "") !== ""
                width: parent.width
                spacing: 4
                SymbolIcon { id: problemIcon; name: "exclamationmark.triangle"; pointSize: 12; color: Colours.warning }
                Text {
                    objectName: "row-problem"
                    width: parent.width - problemIcon.width - parent.spacing
                    wrapMode: Text.Wrap
                    text: item.row.problem || ""
                    font: Kit.systemFont(12.5)
                    color: Colours.warning
                    textFormat: Text.PlainText
                }
            }
            Text {
                objectName: "row-detail"
                visible: !item.running && !item.kept && (item.row.problem || "") === ""
                text: item.row.detail || ""
                font: Kit.systemFont(12)
                color: Colours.ink3
                textFormat: Text.PlainText
            }
        }
        Text {
            objectName: "row-hub-note"
            visible: text !== ""
            width: parent.width
            wrapMode: Text.Wrap
            text: item.row.hubNote || ""
            font: Kit.systemFont(12.5)
            color: Colours.warningText
            textFormat: Text.PlainText
        }
    }
    Row {
        id: trailing
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        Item {
            width: 120
            height: 28
            BrandButton {
                objectName: "row-action"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: ["Use", "Download", "Resume", "Cancel"].indexOf(item.row.action || "") >= 0
                enabled: item.row.actionEnabled !== false
                opacity: enabled ? 1 : 0.45
                kind: 1
                size: 2
                symbol: item.row.action === "Download" || item.row.action === "Resume" ? "arrow.down.to.line" : ""
                text: item.row.action || ""
                Accessible.name: item.row.actionLabel || text
                onClicked: if (enabled) item.act(text)
                HoverHandler { id: actionHover }
                ToolTipText { shown: actionHover.hovered && (item.row.actionTip || "") !== ""; text: item.row.actionTip || "" }
            }
            LoadingSpinner {
                objectName: "row-spinner"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: item.row.action === "Loading"
                label: "Loading the model"
            }
            SettingsPill {
                objectName: "in-use"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: item.row.inUse === true
                text: "In use"
                symbol: "checkmark"
                fill: Colours.copperTint(0.12, Colours.look)
                color: Colours.copperText
            }
        }
        Item {
            width: 28
            height: 28
            GlyphButton {
                objectName: "row-remove"
                visible: (item.row.removeTip || "") !== ""
                enabled: item.row.removeEnabled !== false
                opacity: enabled ? 1 : 0.45
                symbol: "minus"
                label: item.row.removeLabel || ""
                onClicked: if (enabled) item.act("Remove")
            }
        }
    }
}
