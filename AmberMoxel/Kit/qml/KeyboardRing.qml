import QtQuick
import AmberMoxel.Kit

// The focus ring around a focused card: 2 points in the focus colour, 4 points outside the card
// and concentric with its corners; takes no clicks, hidden from accessibility.
PaperShape {
    property real cornerRadius: 16
    x: -4
    y: -4
    width: parent ? parent.width + 8 : 0
    height: parent ? parent.height + 8 : 0
    radius: cornerRadius + 4
    stroke: 2
    strokeColor: Colours.focusRing
    Accessible.ignored: true
}
