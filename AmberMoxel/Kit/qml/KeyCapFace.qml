import QtQuick
import AmberMoxel.Kit

// The drawn face of a key cap: a hairline outline one point outside, the key face, a 1.5-point
// shade along the bottom edge and, when pressed, a hairline wash over all.
Item {
    id: root
    property real radius: 6
    property bool pressed: false
    PaperShape { anchors.fill: parent; anchors.margins: -1; radius: root.radius + 1; fill: Colours.hairlineAt(0.15, Colours.look) }
    Rectangle { anchors.fill: parent; radius: root.radius; color: Colours.key }
    Item {
        objectName: "shadeBand"
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1.5
        clip: true
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: root.height; radius: root.radius; color: Colours.hairlineAt(0.08, Colours.look) }
    }
    Rectangle { visible: root.pressed; anchors.fill: parent; radius: root.radius; color: Colours.hairlineAt(0.1, Colours.look) }
}
