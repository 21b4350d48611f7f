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
    // A new state pulses; the same state drawn for another appearance does not. The palette
    // hands out its colours for a new look before it moves its own `look`, so a tone that
    // changes while the two differ is the appearance's doing.
    // (Read here, not bound: the palette may hear of the new look before a binding would.)
    onToneChanged: {
        const look = (Appearance.highContrast ? 2 : 0) + (Appearance.dark ? 1 : 0)
        if (!Appearance.reduceMotion && ready && look === Colours.look) { pulses += 1; pulse.restart() }
    }
    property bool ready: false
    Component.onCompleted: ready = true
    SequentialAnimation {
        id: pulse
        NumberAnimation { target: root; property: "scale"; to: 1.9; duration: 200 * Appearance.motionPace; easing: Motion.easing(Motion.Swap) }
        NumberAnimation { target: root; property: "scale"; to: 1.0; duration: 200 * Appearance.motionPace; easing: Motion.easing(Motion.Swap) }
    }
}
