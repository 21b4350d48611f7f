import QtQuick
import AmberMoxel.Kit

// A download's line: the bar and a caption. `phase` 0 running, 1 paused, 2 checking. The caption
// is the percentage (copper; ink3 while paused) and the note in the warning colour when there is
// one (why a paused download stopped, a running one's retry), else "Starting…" until bytes
// arrive, or the bytes received of the total, or " · Checking…"; `lead` words go in front
// followed by " · ". A hidden widest text keeps the caption's width steady. A caption wider than
// the meter leaves the bar its least width and wraps beside it (the meter grows to hold it).
// A progress or size that is not a number is refused: no numbers are shown.
Item {
    id: root
    property real progress: 0
    property real bytes: 0
    property int phase: 0
    property string note
    property string lead
    property bool showsBytes: true
    property real barWidth: 160
    readonly property var figures: Kit.download(progress, bytes)
    readonly property string leadText: lead.length > 0 ? lead + " \u00B7 " : ""
    readonly property string percentColor: phase === 1 ? Colours.ink3 : Colours.copper
    readonly property string caption: {
        if (!figures.valid) return esc(leadText)
        var percent = "<b><font color=\"" + percentColor + "\">" + figures.percentText + "</font></b>"
        if (phase !== 2 && note.length > 0)
            return esc(leadText) + percent + " \u00B7 <font color=\"" + Colours.warning + "\">" + esc(note) + "</font>"
        if (phase === 0 && figures.received === 0) return esc(leadText) + "Starting\u2026"
        if (phase === 2) return esc(leadText) + percent + " \u00B7 Checking\u2026"
        if (showsBytes) return esc(leadText) + percent + " \u00B7 " + figures.receivedText + " of " + figures.totalText
        return esc(leadText) + percent
    }
    function esc(s) { return s.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;") }
    implicitWidth: 48 + 12 + reserve.implicitWidth
    implicitHeight: Math.max(16, captionText.height)
    Accessible.role: Accessible.ProgressBar
    Accessible.name: phase === 1 ? "Download paused" : "Downloading"
    Accessible.description: figures.valid ? figures.percent + " percent, " + figures.receivedText + " of " + figures.totalText : ""

    DownloadBar {
        id: bar
        objectName: "bar"
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(48, Math.min(root.barWidth, root.width - 12 - captionBox.width))
        progress: root.figures.valid ? root.progress : NaN
        paused: root.phase === 1
        Accessible.ignored: true
    }
    Item {
        id: captionBox
        x: bar.width + 12
        width: Math.max(0, Math.min(Math.max(reserve.implicitWidth, captionText.implicitWidth), root.width - 48 - 12))
        height: parent.height
        Text {
            id: reserve
            objectName: "reserve"
            opacity: 0
            text: root.leadText + "100%" + (root.showsBytes ? " \u00B7 999.9 MB of " + Kit.byteText(root.bytes) : "")
            font: Kit.systemFont(12.5)
            anchors.verticalCenter: parent.verticalCenter
            textFormat: Text.PlainText
            Accessible.ignored: true
        }
        Text {
            id: captionText
            objectName: "caption"
            text: root.caption
            textFormat: Text.StyledText
            font: Kit.systemFont(12.5)
            color: Colours.ink3
            width: captionBox.width
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
            anchors.verticalCenter: parent.verticalCenter
            Accessible.ignored: true
        }
    }
}
