import QtQuick
import AmberMoxel.Kit

// A 6-point dot of `tone` that pulses once (to 1.9 and back, 0.2 s each step) when its colour
// changes; still under Reduce Motion. Hidden from accessibility: the text beside it speaks.
Rectangle {
    id: root
    implicitWidth: 6
    implicitHeight: 6
    radius: 3
    property color tone: Colours.successDot
    property int pulses: 0  // how many pulses have started
    color: tone
    Accessible.ignored: true
    Behavior on color { MotionColorAnimation { motion: Motion.Appear } }
    onToneChanged: if (!Appearance.reduceMotion && ready) { pulses += 1; pulse.restart() }
    property bool ready: false
    Component.onCompleted: ready = true
    SequentialAnimation {
        id: pulse
        NumberAnimation { target: root; property: "scale"; to: 1.9; duration: 200 * Appearance.motionPace; easing: Motion.easing(Motion.Swap) }
        NumberAnimation { target: root; property: "scale"; to: 1.0; duration: 200 * Appearance.motionPace; easing: Motion.easing(Motion.Swap) }
    }
}
