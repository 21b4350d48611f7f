import QtQuick
import AmberMoxel.Kit

// A named motion for colours (see MotionAnimation).
ColorAnimation {
    property int motion: Motion.Appear
    duration: Appearance.reduceMotion ? 0 : Motion.seconds(motion) * 1000 * Appearance.motionPace
    easing: Motion.easing(motion)
}
