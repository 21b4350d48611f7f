import QtQuick
import AmberMoxel.Kit

// One key cap, exactly `capHeight` tall and at least 26 points wide, its name as Linux keyboards
// label it (Tab, Esc, Ctrl, ↩, Space) in the 11-point semibold system font, optically centred;
// read by the same words. `pressMotion` (a `Motion`) eases the press down where a caller acts
// one out; otherwise the cap goes down at once.
Item {
    id: root
    property string key
    property bool isPressed: false
    property int pressMotion: -1
    property real capHeight: 22
    readonly property string shown: Kit.display(key)
    implicitWidth: Math.max(26, label.implicitWidth + 14)
    implicitHeight: capHeight
    height: capHeight
    Accessible.role: Accessible.StaticText
    Accessible.name: Kit.keyWords(key, true)

    KeyCapFace { anchors.fill: parent; radius: 6; pressed: root.isPressed; pressMotion: root.pressMotion }
    OpticalLabel {
        id: label
        anchors.centerIn: parent
        text: root.shown
        size: 11
        weight: Font.DemiBold
        color: Colours.ink2
    }
}
