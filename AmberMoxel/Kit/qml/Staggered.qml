import QtQuick
import AmberMoxel.Kit

// A column whose children enter one after another: each child fades and rises into place after
// min(its position, 6) × 0.05 s (Reveal's entrance); at once under Reduce Motion.
Column {
    id: root
    Component.onCompleted: {
        if (Appearance.reduceMotion) return
        for (var i = 0; i < children.length; ++i) entrance.createObject(root, { target: children[i], order: Math.min(i, 6) })
    }
    Component {
        id: entrance
        SequentialAnimation {
            id: anim
            property Item target
            property int order
            running: true
            PropertyAction { target: anim.target; property: "opacity"; value: 0 }
            PauseAnimation { duration: anim.order * 50 }
            NumberAnimation { target: anim.target; property: "opacity"; to: 1; duration: 350; easing: Motion.easing(Motion.Reveal) }
        }
    }
}
