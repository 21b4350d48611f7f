import QtQuick
import AmberMoxel.Kit

// The bar of a download: a 6-point capsule track (ink tint 0.1) with a capsule fill, at least 6
// points long once started, copper (ink4 while paused); the fill follows the track motion, the
// colour the swap motion. A progress that is not a number shows no fill.
Item {
    id: root
    property real progress: 0
    property bool paused: false
    readonly property var figures: Kit.download(progress, 0)
    readonly property real fraction: figures.valid ? figures.fraction : 0
    implicitWidth: 120
    implicitHeight: 6
    Accessible.role: Accessible.ProgressBar
    Accessible.name: "Download progress"
    Accessible.description: figures.valid ? figures.percent + " percent" : ""

    Rectangle { anchors.fill: parent; radius: height / 2; color: Colours.inkTint(0.1, Colours.look) }
    Rectangle {
        objectName: "fill"
        height: parent.height
        radius: height / 2
        width: root.fraction === 0 ? 0 : Math.max(root.fraction * root.width, 6)
        color: root.paused ? Colours.ink4 : Colours.copper
        Behavior on width { MotionAnimation { motion: Motion.Track } }
        Behavior on color { MotionColorAnimation { motion: Motion.Swap } }
    }
}
