import QtQuick
import AmberMoxel.Kit

// The wash behind a row of a group's panel while the pointer is over it: it fills the row's
// whole place in the panel (the panel's insets included), rounded like the panel at its top
// for the first row and at its bottom for the last. It changes with the swap motion (at once
// under Reduce Motion).
Item {
    id: root
    property bool first: false
    property bool last: false
    property bool shown: false
    // The panel's insets around each row (PaperGroup's).
    anchors.fill: parent
    anchors.leftMargin: -16
    anchors.rightMargin: -16
    anchors.topMargin: -10
    anchors.bottomMargin: -10
    clip: true
    Rectangle {
        objectName: "row-tint"
        readonly property real round: 14
        y: root.first ? 0 : -round
        width: root.width
        height: root.height + (root.first ? 0 : round) + (root.last ? 0 : round)
        radius: root.first || root.last ? round : 0
        color: Colours.inkTint(root.shown ? 0.035 : 0, Colours.look)
        Behavior on color { MotionColorAnimation { motion: Motion.Swap } }
    }
}
