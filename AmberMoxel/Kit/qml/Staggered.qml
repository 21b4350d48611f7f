import QtQuick
import AmberMoxel.Kit

// A column whose children enter one after another: each child fades and rises 10 points into
// place after min(its position, 6) × 0.05 s, over 0.35 s on the standard ease-out (Reveal's
// entrance); at once under Reduce Motion. The rise is a transform of the child's own, so the
// column keeps placing it.
Column {
    id: root
    Component.onCompleted: {
        if (Appearance.reduceMotion) return
        for (var i = 0; i < children.length; ++i) {
            var child = children[i]
            var rise = lift.createObject(child)
            var transforms = []
            for (var k = 0; k < child.transform.length; ++k) transforms.push(child.transform[k])
            transforms.push(rise)
            child.transform = transforms
            entrance.createObject(root, { target: child, rise: rise, order: Math.min(i, 6) })
        }
    }
    Component {
        id: lift
        Translate { objectName: "staggeredRise"; y: 10 }
    }
    Component {
        id: entrance
        SequentialAnimation {
            id: anim
            property Item target
            property Translate rise
            property int order
            running: true
            PropertyAction { target: anim.target; property: "opacity"; value: 0 }
            PauseAnimation { duration: anim.order * 50 }
            ParallelAnimation {
                NumberAnimation { target: anim.target; property: "opacity"; to: 1; duration: 350; easing: Motion.easing(Motion.Reveal) }
                NumberAnimation { target: anim.rise; property: "y"; to: 0; duration: 350; easing: Motion.easing(Motion.Reveal) }
            }
        }
    }
}
