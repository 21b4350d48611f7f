import QtQuick
import AmberMoxel.Kit

// One key cap, exactly `capHeight` tall and at least 26 points wide, its name in the display
// form (tab, esc, ↩, space) in the 11-point semibold system font, optically centred; the Globe
// key shows the globe symbol.
Item {
    id: root
    property string key
    property bool isPressed: false
    property real capHeight: 22
    readonly property string shown: Kit.display(key)
    readonly property bool globe: shown === Kit.globe()
    implicitWidth: Math.max(26, (globe ? 11 : label.implicitWidth) + 14)
    implicitHeight: capHeight
    height: capHeight
    Accessible.role: Accessible.StaticText
    Accessible.name: Kit.spoken(key, " ")

    KeyCapFace { anchors.fill: parent; radius: 6; pressed: root.isPressed }
    OpticalLabel {
        id: label
        visible: !root.globe
        anchors.centerIn: parent
        text: root.shown
        size: 11
        weight: Font.DemiBold
        color: Colours.ink2
    }
    SymbolIcon {
        visible: root.globe
        anchors.centerIn: parent
        name: "globe"
        pointSize: 11
        weight: Font.DemiBold
        color: Colours.ink2
    }
}
