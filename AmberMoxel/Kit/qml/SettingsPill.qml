import QtQuick
import AmberMoxel.Kit

// A small capsule label, 22 points tall, with an optional symbol (9 pt bold) 6 points before its
// text (11.5 pt semibold, one line), 9 points from each end; never wraps or stretches.
Item {
    id: root
    property string text
    property string symbol
    property color fill: Colours.inkTint(0.06, Colours.look)
    property color color: Colours.ink
    implicitWidth: row.implicitWidth + 18
    implicitHeight: 22
    Accessible.role: Accessible.StaticText
    Accessible.name: text
    Rectangle { anchors.fill: parent; radius: height / 2; color: root.fill }
    Row {
        id: row
        x: 9
        height: parent.height
        spacing: 6
        SymbolIcon { visible: root.symbol.length > 0; name: root.symbol; pointSize: 9; weight: Font.Bold; color: root.color; anchors.verticalCenter: parent.verticalCenter }
        Text { text: root.text; font: Kit.systemFont(11.5, Font.DemiBold); color: root.color; maximumLineCount: 1; textFormat: Text.PlainText; anchors.verticalCenter: parent.verticalCenter }
    }
}
