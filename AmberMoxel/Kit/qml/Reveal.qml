import QtQuick
import AmberMoxel.Kit

// Content that fades and rises 10 points into place (from `startScale`) the first time it comes
// on screen, after `order` × 0.05 s, over 0.35 s on the standard ease-out; at once under Reduce
// Motion. Later appearances of the same item change nothing, and an item once shown stays shown
// whatever Reduce Motion does afterwards.
Item {
    id: root
    property int order: 0
    property real startScale: 1
    readonly property bool appeared: done
    property bool done: false
    default property alias content: holder.data
    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height
    Item {
        id: holder
        objectName: "revealed"
        width: root.width
        height: root.height
        opacity: root.done ? 1 : 0
        transform: [
            Translate { id: rise; y: root.done ? 0 : 10 },
            Scale { id: grow; origin.x: holder.width / 2; origin.y: holder.height / 2; xScale: root.done ? 1 : root.startScale; yScale: xScale }
        ]
    }
    SequentialAnimation {
        id: entrance
        PauseAnimation { duration: Math.max(0, root.order) * 50 }
        ParallelAnimation {
            NumberAnimation { target: holder; property: "opacity"; to: 1; duration: 350; easing: Motion.easing(Motion.Reveal) }
            NumberAnimation { target: rise; property: "y"; to: 0; duration: 350; easing: Motion.easing(Motion.Reveal) }
            NumberAnimation { target: grow; property: "xScale"; to: 1; duration: 350; easing: Motion.easing(Motion.Reveal) }
        }
        onFinished: root.done = true
    }
    Connections {
        target: Appearance
        function onChanged() {
            if (Appearance.reduceMotion && !root.done) { entrance.stop(); root.done = true }
        }
    }
    Component.onCompleted: {
        if (Appearance.reduceMotion) done = true
        else entrance.start()
    }
}
