import QtQuick
import AmberMoxel.Kit

// A blank sort's or field's chip in a list: its symbol and words on a copper tint, dashed (a
// lighter edge) for the caret, filled in copper when chosen.
Rectangle {
    id: chip
    property string words
    property string symbol
    property bool dashed: false
    property bool chosen: false
    implicitWidth: row.implicitWidth + 16
    implicitHeight: 24
    radius: 6
    color: chosen ? Colours.copper : Colours.copperTint(dashed ? 0.08 : 0.16, Colours.look)
    border.width: 1
    border.color: Colours.copperTint(dashed ? 0.25 : 0.4, Colours.look)
    Row {
        id: row
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 4
        SymbolIcon {
            anchors.verticalCenter: parent.verticalCenter
            visible: chip.symbol !== ""
            name: chip.symbol !== "" ? chip.symbol : "person"
            pointSize: 11
            color: chip.chosen ? Colours.onInkButton : Colours.copper
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: chip.words
            font: Kit.systemFont(12.5, Font.Medium)
            color: chip.chosen ? Colours.onInkButton : Colours.ink
            textFormat: Text.PlainText
        }
    }
}
