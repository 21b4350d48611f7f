import QtQuick
import AmberMoxel.Kit

// Content that settles into place when it comes on screen: it grows from 97 % about its top
// centre while it fades in, with `motion`; full size and opacity at once under Reduce Motion.
Item {
    id: root
    property int motion: Motion.Appear
    property bool shown: false
    default property alias content: holder.data
    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height
    Item {
        id: holder
        anchors.fill: parent
        opacity: root.shown || Appearance.reduceMotion ? 1 : 0
        transform: Scale {
            id: settle
            origin.x: holder.width / 2
            origin.y: 0
            xScale: root.shown || Appearance.reduceMotion ? 1 : 0.97
            yScale: xScale
            Behavior on xScale { MotionAnimation { motion: root.motion } }
        }
        Behavior on opacity { MotionAnimation { motion: root.motion } }
    }
    Component.onCompleted: shown = true
}
