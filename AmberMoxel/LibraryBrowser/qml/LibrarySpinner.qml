import QtQuick
import AmberMoxel.Kit

// A small turning ring beside a line of work under way; still while motion is reduced.
Item {
    id: spinner
    property real size: 14
    implicitWidth: size
    implicitHeight: size
    Accessible.ignored: true
    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: "transparent"
        border.width: 2
        border.color: Colours.inkTint(0.2, Colours.look)
    }
    Rectangle { width: 4; height: 4; radius: 2; color: Colours.ink2; x: parent.width / 2 - 2; y: 0 }
    RotationAnimator on rotation {
        from: 0
        to: 360
        duration: 900
        loops: Animation.Infinite
        running: spinner.visible && !Appearance.reduceMotion
    }
}
