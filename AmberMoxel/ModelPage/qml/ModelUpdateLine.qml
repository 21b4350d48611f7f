import QtQuick
import AmberMoxel.Kit

// Where a built-in model's update stands: the download meter while the newer build downloads or
// is paused (without byte counts where the place is too narrow for them), otherwise a few words
// with the longer sentence as tooltip and spoken label. `view` is the page model's update view.
Item {
    id: line
    property var view: ({})
    property real barWidth: 180
    property real fontSize: 12.5
    property color textColor: Colours.ink2
    readonly property bool meter: view.meter === true
    implicitWidth: meter ? full.implicitWidth : words.implicitWidth
    implicitHeight: meter ? full.implicitHeight : words.implicitHeight

    DownloadMeter {
        id: full
        objectName: "update-meter"
        visible: line.meter && (line.width <= 0 || implicitWidth <= line.width)
        progress: line.view.progress || 0
        bytes: line.view.bytes || 0
        phase: line.view.phase || 0
        lead: line.view.text || ""
        barWidth: line.barWidth
        Accessible.description: line.view.sentence || ""
        HoverHandler { id: fullHover }
        ToolTipText { shown: fullHover.hovered && (line.view.sentence || "") !== ""; text: line.view.sentence || "" }
    }
    DownloadMeter {
        objectName: "update-meter-short"
        visible: line.meter && !full.visible
        progress: line.view.progress || 0
        bytes: line.view.bytes || 0
        phase: line.view.phase || 0
        lead: line.view.text || ""
        showsBytes: false
        barWidth: line.barWidth
        Accessible.description: line.view.sentence || ""
        HoverHandler { id: shortHover }
        ToolTipText { shown: shortHover.hovered && (line.view.sentence || "") !== ""; text: line.view.sentence || "" }
    }
    Text {
        id: words
        objectName: "update-words"
        visible: !line.meter
        width: line.width > 0 ? line.width : implicitWidth
        wrapMode: Text.Wrap
        text: line.view.text || ""
        font: Kit.systemFont(line.fontSize)
        color: line.textColor
        textFormat: Text.PlainText
        Accessible.role: Accessible.StaticText
        Accessible.name: line.view.sentence || text
        HoverHandler { id: hover }
        ToolTipText { shown: hover.hovered && (line.view.sentence || "") !== ""; text: line.view.sentence || "" }
    }
}
