import QtQuick
import AmberMoxel.Kit

// The chosen built-in model's download: its state as a title, the detail (the kit's download
// meter while it runs or rests partly done, else a sentence), and the one action it offers
// ("Download", "Try Again", "Resume" or "Cancel"). When the hub can't be reached a sentence says so and points
// to the other two sources.
CreamBox {
    id: box
    property var card: ({})
    signal act(string action)
    radius: 16

    // Places the rows now, so that the card's height is known before the next frame.
    function layout() {
        texts.forceLayout()
        lines.forceLayout()
        inner.forceLayout()
    }

    Column {
        id: inner
        width: parent.width
        spacing: 8
        Row {
            id: lines
            width: parent.width
            spacing: 12
            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: box.card.installed ? "checkmark" : "arrow.down.circle"
                color: box.card.installed ? Colours.success : Colours.copper
                pointSize: 22
                width: 28
                height: 28
            }
            Column {
                id: texts
                width: parent.width - 28 - 112 - 24
                spacing: 4
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    objectName: "download-title"
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: box.card.title || ""
                    font: Kit.systemFont(14.5, Font.DemiBold)
                    color: Colours.ink
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                DownloadMeter {
                    objectName: "download-meter"
                    visible: (box.card.meter || 0) > 0
                    progress: box.card.progress || 0
                    bytes: box.card.bytes || 0
                    phase: box.card.phase || 0
                    note: box.card.note || ""
                    barWidth: 200
                }
                Row {
                    visible: (box.card.meter || 0) === 0 && (box.card.detail || "") !== ""
                    spacing: 6
                    SymbolIcon {
                        visible: box.card.warning === true
                        name: "exclamationmark.triangle"
                        color: Colours.warning
                        pointSize: 12
                        width: 14
                        height: 14
                    }
                    Text {
                        objectName: "download-detail"
                        width: texts.width - (box.card.warning === true ? 20 : 0)
                        wrapMode: Text.Wrap
                        text: box.card.detail || ""
                        font: Kit.systemFont(13)
                        color: box.card.warning === true ? Colours.warning : Colours.ink2
                        textFormat: Text.PlainText
                    }
                }
            }
            BrandButton {
                objectName: "download-action"
                anchors.verticalCenter: parent.verticalCenter
                visible: (box.card.action || "") !== ""
                width: 112
                kind: 1
                size: 2
                text: box.card.action || ""
                onClicked: box.act(text)
            }
        }
        Text {
            objectName: "hub-note"
            width: parent.width
            visible: text !== ""
            wrapMode: Text.Wrap
            text: box.card.hubNote || ""
            font: Kit.systemFont(13)
            color: Colours.warningText
            textFormat: Text.PlainText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }
}
