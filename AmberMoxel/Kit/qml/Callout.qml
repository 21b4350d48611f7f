import QtQuick
import AmberMoxel.Kit

// The boxed note that explains a state in place: a symbol, a bold title, an optional message
// and optional actions under it, on paper2 with radius 14; the warning look is tinted and
// outlined in the warning colour and its symbol turns to it (the title stays in ink).
Item {
    id: root
    property string symbol: "info.circle"
    property string title
    property string message
    property bool warning: false
    default property alias actions: actionRow.data
    implicitWidth: 360
    implicitHeight: Math.max(column.implicitHeight, 22) + 28
    Accessible.role: Accessible.Grouping
    Accessible.name: title

    PaperSurface { cornerRadius: 14; fill: Colours.paper2; edge: Colours.edgeAt(0.07, Colours.look) }
    Rectangle { visible: root.warning; anchors.fill: parent; radius: 14; color: Colours.faded(Colours.warning, 0.09) }
    SymbolIcon {
        x: 14 + (26 - 18) / 2
        y: 14 + (22 - 18) / 2
        name: root.symbol
        pointSize: 18
        color: root.warning ? Colours.warning : Colours.ink2
        Accessible.ignored: true
    }
    Column {
        id: column
        x: 14 + 26 + 12
        y: 14
        width: root.width - x - 14
        spacing: 3
        Text { objectName: "title"; width: parent.width; text: root.title; font: Kit.systemFont(13.5, Font.DemiBold); color: Colours.ink; wrapMode: Text.Wrap; textFormat: Text.PlainText }
        ParagraphText {
            objectName: "message"
            visible: root.message.length > 0
            width: parent.width
            text: root.message
            font: Kit.systemFont(12.5)
            color: Colours.ink2
            lineHeightPoints: 18.125
        }
        Item { visible: actionRow.children.length > 0; width: 1; height: 8 - parent.spacing }
        Row { id: actionRow; objectName: "actions"; visible: children.length > 0; spacing: 8 }
    }
    PaperShape { visible: root.warning; anchors.fill: parent; radius: 14; stroke: 1; strokeColor: Colours.faded(Colours.warning, 0.28) }
}
