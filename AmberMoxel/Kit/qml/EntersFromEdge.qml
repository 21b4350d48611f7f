import QtQuick
import AmberMoxel.Kit

// Content that slides in by 260 points from its leading (`fromTrailing` false) or trailing edge
// (0.35 s, the enter curve, at the motion pace), clipped at that edge so that it seems to come
// out from behind it, with 120 points of room for shadows elsewhere. Still under Reduce Motion
// and, unless `playsInTests`, while the application runs under tests.
Item {
    id: root
    property bool fromTrailing: true
    property string name
    property bool playsInTests: false
    readonly property bool still: Appearance.reduceMotion || (Appearance.underTests && !playsInTests)
    property bool shown: false
    property bool clipping: true
    default property alias content: holder.data
    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height
    Item {
        id: clipper
        objectName: "entryClip"
        readonly property bool on: root.clipping && !root.still
        x: on ? (root.fromTrailing ? -120 : 0) : -120
        y: -120
        width: on ? root.width + 120 : root.width + 240
        height: root.height + 240
        clip: on
        Item {
            id: holder
            objectName: "entering"
            x: -clipper.x + (root.shown || root.still ? 0 : (root.fromTrailing ? 260 : -260))
            y: 120
            width: root.width
            height: root.height
        }
    }
    NumberAnimation {
        id: slide
        target: holder
        property: "x"
        to: -clipper.x
        duration: 350 * Appearance.motionPace
        easing: Motion.easing(Motion.Enter)
        onFinished: root.clipping = false
    }
    Component.onCompleted: {
        if (still) { shown = true; clipping = false; return }
        slide.from = holder.x
        shown = true
        slide.start()
    }
}
