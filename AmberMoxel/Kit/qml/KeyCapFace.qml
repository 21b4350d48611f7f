import QtQuick
import AmberMoxel.Kit

// The drawn face of a key cap: a hairline outline one point outside, the key face, a 1.5-point
// shade along the bottom edge and, when pressed, a hairline wash over all. The wash comes on at
// once, or with `pressMotion` (a `Motion`) where the caller acts out a key press; it always goes
// off at once, and under Reduce Motion it comes on at once too.
Item {
    id: root
    property real radius: 6
    property bool pressed: false
    property int pressMotion: -1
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
    Rectangle {
        id: wash
        objectName: "pressWash"
        // Whether the next change eases in; decided before the change is written.
        property bool eases: false
        anchors.fill: parent
        radius: root.radius
        color: Colours.hairlineAt(0.1, Colours.look)
        opacity: 0
        visible: opacity > 0
        Behavior on opacity {
            enabled: wash.eases
            MotionAnimation { motion: Math.max(0, root.pressMotion) }
        }
    }
    function press(eased) {
        wash.eases = eased && root.pressed && root.pressMotion >= 0 && !Appearance.reduceMotion
        wash.opacity = root.pressed ? 1 : 0
    }
    onPressedChanged: press(true)
    Component.onCompleted: press(false)
}
