import QtQuick
import AmberMoxel.Kit

// One row of the keys step: the key (or chip) in a fixed column, its caption beside it, a hairline
// under every row but the last.
Item {
    id: row
    property string caption
    property string sample
    property bool last: false
    default property alias key: keySlot.data
    implicitHeight: 46

    Row {
        id: keySlot
        anchors.verticalCenter: parent.verticalCenter
    }
    Row {
        x: 110
        anchors.verticalCenter: parent.verticalCenter
        Text { text: row.caption; font: Kit.systemFont(13.5); color: Colours.ink; textFormat: Text.PlainText; anchors.baseline: sampleText.baseline }
        Text { id: sampleText; text: row.sample; font: Kit.serif(16, Font.Normal, true); color: Colours.ink; textFormat: Text.PlainText }
    }
    Rectangle {
        visible: !row.last
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Colours.hairline
    }
}
