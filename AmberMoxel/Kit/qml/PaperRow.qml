import QtQuick
import AmberMoxel.Kit

// One line of a paper group: an optional symbol tile (32 points, tinted with `tile`), the title
// with the detail under it, and the trailing controls at their own size at the right end.
Item {
    id: root
    property string title
    property string symbol
    property color tile: "transparent"
    property string detail
    default property alias trailing: trailingRow.data
    implicitHeight: Math.max(column.implicitHeight, tileItem.visible ? 32 : 0, trailingRow.implicitHeight)
    implicitWidth: 320
    Accessible.role: Accessible.Grouping
    Accessible.name: title

    SymbolTile {
        id: tileItem
        visible: root.symbol.length > 0
        symbol: root.symbol
        tint: root.tile
        side: 32
        lively: true
        anchors.verticalCenter: parent.verticalCenter
    }
    Column {
        id: column
        x: tileItem.visible ? 32 + 14 : 0
        width: parent.width - x - (trailingRow.implicitWidth > 0 ? trailingRow.implicitWidth + 14 : 0)
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        ParagraphText {
            objectName: "title"
            width: parent.width
            text: root.title
            font: Kit.systemFont(13.5)
            color: Colours.ink
            lineHeightPoints: 19.575
        }
        PaperRowDetail { objectName: "detail"; width: parent.width; text: root.detail }
    }
    Row {
        id: trailingRow
        objectName: "trailing"
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
    }
}
