import QtQuick
import AmberMoxel.Kit

// One row of `HomeRows`: its content with 6 points above and below, at least 40 points high,
// under a hairline. A row that comes slides down 6 points into place as it fades in; a row
// whose place changes moves there.
Item {
    id: root
    // The identity of the row's item in `HomeRows`, which places the row by it.
    required property string key
    // Its item went: it fades out, then `HomeRows` lets it go.
    required property bool leaving
    readonly property bool moving: place.running
    default property alias content: body.data
    y: parent && parent.topOf !== undefined ? parent.topOf(key) : 0
    Behavior on y {
        enabled: !Appearance.reduceMotion
        MotionAnimation { id: place; motion: Motion.Move }
    }
    implicitHeight: Math.max(40, body.childrenRect.height + 12)
    width: parent ? parent.width : 0
    Rectangle { width: parent.width; height: 1; color: Colours.hairlineAt(0.08, Colours.look) }
    Item {
        id: body
        y: 6
        width: root.width
        height: root.height - 12
    }
    opacity: 0
    transform: Translate {
        id: slide
        y: -6
        Behavior on y { MotionAnimation { motion: Motion.Move } }
    }
    Component.onCompleted: {
        opacity = 1
        slide.y = 0
    }
    Behavior on opacity { MotionAnimation { motion: Motion.Move } }
    onLeavingChanged: {
        if (leaving) {
            fadeOut.start()
        } else {
            fadeOut.stop()
            opacity = 1
        }
    }
    SequentialAnimation {
        id: fadeOut
        NumberAnimation {
            target: root
            property: "opacity"
            to: 0
            duration: Appearance.reduceMotion ? 0 : Motion.seconds(Motion.Move) * 1000 * Appearance.motionPace
            easing: Motion.easing(Motion.Move)
        }
        ScriptAction {
            script: if (root.leaving && root.parent && root.parent.drop !== undefined) root.parent.drop(root.key)
        }
    }
}
