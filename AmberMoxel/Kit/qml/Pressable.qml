import QtQuick
import AmberMoxel.Kit

// A bare press style: its content shrinks to `scaleWhilePressed` while pressed (the press
// motion); no colours, no cursor of its own.
Item {
    id: root
    property real scaleWhilePressed: 0.97
    readonly property alias pressed: tap.pressed
    signal clicked()
    scale: tap.pressed ? scaleWhilePressed : 1
    Behavior on scale { MotionAnimation { motion: Motion.Press } }
    TapHandler { id: tap; onTapped: root.clicked() }
}
