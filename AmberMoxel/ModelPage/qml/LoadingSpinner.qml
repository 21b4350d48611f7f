import QtQuick
import AmberMoxel.Kit

// A small turning ring for a model that loads; `label` is what a screen reader says.
Item {
    id: spinner
    property string label
    implicitWidth: 16
    implicitHeight: 16
    Accessible.role: Accessible.Indicator
    Accessible.name: label
    Rectangle {
        anchors.fill: parent
        radius: width / 2
        color: "transparent"
        border.width: 2
        border.color: Colours.inkTint(0.2, Colours.look)
    }
    Rectangle { width: 4; height: 4; radius: 2; color: Colours.ink; x: parent.width / 2 - 2; y: 0 }
    RotationAnimator on rotation {
        from: 0
        to: 360
        duration: 900
        loops: Animation.Infinite
        running: spinner.visible && !Appearance.reduceMotion
    }
}
