import QtQuick
import AmberMoxel.Kit

// A named motion for a Behavior: the motion's duration and curve, slowed by the
// appearance's pace, delayed by `beats` × 0.05 s, and still (duration 0) under Reduce Motion.
//   Behavior on x { MotionAnimation { motion: Motion.Move } }
SequentialAnimation {
    id: root
    property int motion: Motion.Swap
    property int beats: 0
    readonly property bool still: Appearance.reduceMotion

    PauseAnimation { duration: root.still ? 0 : Motion.delay(root.beats) * 1000 * Appearance.motionPace }
    NumberAnimation {
        id: number
        duration: root.still ? 0 : Motion.seconds(root.motion) * 1000 * Appearance.motionPace
        easing: Motion.easing(root.motion)
    }
}
