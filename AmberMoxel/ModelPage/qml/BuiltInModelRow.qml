import QtQuick
import AmberMoxel.Kit

// One built-in model on the Model page: its name, summary, size and memory, its state ("In use",
// the meter while downloading, the problem of a failed download) and its action.
Item {
    id: item
    property var row: ({})
    signal act(string action)
    objectName: "model-row-" + (row.id || "")
    implicitHeight: column.implicitHeight + 20
    Accessible.role: Accessible.Grouping
    Accessible.name: row.name || ""

    Rectangle { width: parent.width; height: 1; color: Colours.hairline }
    Column {
        id: column
        y: 10
        width: parent.width - 140
        spacing: 3
        Row {
            spacing: 8
            Text { text: item.row.name || ""; font: Kit.systemFont(14, Font.DemiBold); color: Colours.ink; textFormat: Text.PlainText }
            SettingsPill {
                objectName: "in-use"
                visible: item.row.inUse === true
                text: "In use"
                fill: Colours.successTint(0.1, Colours.look)
                color: Colours.successText
            }
        }
        Text { width: parent.width; wrapMode: Text.Wrap; text: item.row.summary || ""; font: Kit.systemFont(13); color: Colours.ink2; textFormat: Text.PlainText }
        Text {
            text: (item.row.installed ? "Downloaded" : (item.row.sizeText || "")) + " \u00B7 " + (item.row.memoryLine || "")
            font: Kit.systemFont(12)
            color: Colours.ink3
            textFormat: Text.PlainText
        }
        DownloadMeter {
            objectName: "row-meter"
            visible: item.row.downloading === true || (item.row.partial || -1) >= 0
            progress: item.row.downloading ? (item.row.progress || 0) : Math.max(0, item.row.partial || 0)
            bytes: item.row.bytes || 0
            phase: item.row.downloading ? (item.row.checking ? 2 : 0) : 1
            note: item.row.downloading ? "" : (item.row.problem || "")
            barWidth: 200
        }
        Text {
            visible: !item.row.downloading && (item.row.partial || -1) < 0 && (item.row.problem || "") !== ""
            width: parent.width
            wrapMode: Text.Wrap
            text: item.row.problem || ""
            font: Kit.systemFont(12.5)
            color: Colours.warning
            textFormat: Text.PlainText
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
    BrandButton {
        objectName: "row-action"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        visible: (item.row.action || "") !== ""
        kind: item.row.action === "Use" ? 0 : 1
        size: 2
        text: item.row.action || ""
        onClicked: item.act(text)
    }
}
