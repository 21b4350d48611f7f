import QtQuick
import AmberMoxel.Kit

// The capsule badge that marks a library item the system already knows: a symbol and a title,
// optically centred, in `color` on `fill`, `badgeHeight` tall.
Item {
    id: root
    property string symbol: "checkmark"
    property string title
    property color fill: Colours.successTint(0.1, Colours.look)
    property color color: Colours.successText
    property real badgeHeight: 24
    implicitWidth: row.implicitWidth + 20
    implicitHeight: badgeHeight
    Accessible.role: Accessible.StaticText
    Accessible.name: title
    Rectangle { anchors.fill: parent; radius: height / 2; color: root.fill }
    Row {
        id: row
        x: 10
        height: parent.height
        spacing: 5
        SymbolIcon { name: root.symbol; pointSize: 12.5; weight: Font.DemiBold; color: root.color; anchors.verticalCenter: parent.verticalCenter }
        OpticalLabel { text: root.title; size: 12.5; weight: Font.DemiBold; color: root.color; anchors.verticalCenter: parent.verticalCenter }
    }
}
