import QtQuick
import AmberMoxel.Kit

// A bare press style: its content shrinks to `scaleWhilePressed` while pressed (the press
// motion); no colours, no cursor of its own. `exclusive`: the press is its own, so nothing
// beneath it is clicked as well.
Item {
    id: root
    property real scaleWhilePressed: 0.97
    property bool exclusive: false
    readonly property alias pressed: tap.pressed
    signal clicked()
    scale: tap.pressed ? scaleWhilePressed : 1
    Behavior on scale { MotionAnimation { motion: Motion.Press } }
    TapHandler {
        id: tap
        gesturePolicy: root.exclusive ? TapHandler.ReleaseWithinBounds : TapHandler.DragThreshold
        onTapped: root.clicked()
    }
}
