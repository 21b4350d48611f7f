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
        symbol: item.row.writing === false ? "character.bubble" : "cpu"
        tint: item.row.tileInUse === true ? Colours.success : "transparent"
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
        // One of the detail line's variants at a time: the running meter, the paused meter of a
        // kept part, the problem, or the idle line; each fades in and out as the row changes.
        Item {
            id: detailLine
            objectName: "row-detail-line"
            readonly property int variant: item.running ? 0 : item.kept ? 1 : (item.row.problem || "") !== "" ? 2 : 3
            width: parent.width
            height: Math.max(16, [runningMeter, keptMeter, problemLine, idleLine][variant].implicitHeight)
            DownloadMeter {
                id: runningMeter
                objectName: "row-meter"
                opacity: detailLine.variant === 0 ? 1 : 0
                visible: opacity > 0
                Behavior on opacity { MotionAnimation { motion: Motion.Swap } }
                progress: item.row.progress || 0
                bytes: item.row.bytes || 0
                phase: item.row.checking ? 2 : 0
                note: item.row.retry || ""
                barWidth: 120
            }
            DownloadMeter {
                id: keptMeter
                objectName: "row-kept-meter"
                opacity: detailLine.variant === 1 ? 1 : 0
                visible: opacity > 0
                Behavior on opacity { MotionAnimation { motion: Motion.Swap } }
                progress: Math.max(0, item.row.partial || 0)
                bytes: item.row.bytes || 0
                phase: 1
                note: item.row.problem || ""
                barWidth: 120
            }
            // The whole problem, on further lines where it needs them.
            Row {
                id: problemLine
                objectName: "row-problem-line"
                opacity: detailLine.variant === 2 ? 1 : 0
                visible: opacity > 0
                Behavior on opacity { MotionAnimation { motion: Motion.Swap } }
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
                id: idleLine
                objectName: "row-detail"
                opacity: detailLine.variant === 3 ? 1 : 0
                visible: opacity > 0
                Behavior on opacity { MotionAnimation { motion: Motion.Swap } }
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
            IconButton {
                objectName: "row-remove"
                visible: (item.row.removeTip || "") !== ""
                disabled: item.row.removeEnabled === false
                destructive: true
                symbol: "minus"
                help: item.row.removeTip || ""
                label: item.row.removeLabel || ""
                onClicked: if (!disabled) item.act("Remove")
            }
        }
    }
}
