import QtQuick
import AmberMoxel.Kit

// What stands where a list has nothing to show: a 44-point tile, the title, an optional message
// (wrapped within 360 points, never cut) and optional actions under it, centred, 14 points above
// and below. Read as one element.
Item {
    id: root
    property string symbol: "tray"
    property string title
    property string message
    default property alias actions: actionRow.data
    implicitWidth: 400
    implicitHeight: column.implicitHeight + 28
    Accessible.role: Accessible.StaticText
    Accessible.name: message.length > 0 ? title + ". " + message : title
    Column {
        id: column
        y: 14
        width: parent.width
        spacing: 6
        SymbolTile { symbol: root.symbol; side: 44; anchors.horizontalCenter: parent.horizontalCenter }
        Item { width: 1; height: 0 }
        Text {
            objectName: "title"
            width: Math.min(implicitWidth, parent.width)
            anchors.horizontalCenter: parent.horizontalCenter
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            text: root.title
            font: Kit.systemFont(13.5, Font.DemiBold)
            color: Colours.ink
            textFormat: Text.PlainText
        }
        ParagraphText {
            objectName: "message"
            visible: root.message.length > 0
            width: Math.min(360, parent.width)
            anchors.horizontalCenter: parent.horizontalCenter
            horizontalAlignment: Text.AlignHCenter
            text: root.message
            font: Kit.systemFont(12.5)
            color: Colours.ink3
            lineHeightPoints: 18.125
        }
        Item { visible: actionRow.children.length > 0; width: 1; height: 8 - parent.spacing }
        Row { id: actionRow; objectName: "actions"; visible: children.length > 0; spacing: 8; anchors.horizontalCenter: parent.horizontalCenter }
    }
}
