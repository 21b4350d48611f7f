import QtQuick
import AmberMoxel.Mascot

// The mascot beside the product name: a mark `side` × 40 / 52 high centred in a `side` square.
// Decorative.
Item {
    id: root
    property real side: 96
    property string mood: "ready"
    property string wearing: "AppIcon"
    property string reactionKind: ""
    property real reactionStart: -1
    implicitWidth: side
    implicitHeight: side
    Accessible.ignored: true

    MoxelMark {
        objectName: "moxel-mark"
        anchors.centerIn: parent
        height: root.side * 40 / 52
        mood: root.mood
        wearing: root.wearing
        reactionKind: root.reactionKind
        reactionStart: root.reactionStart
    }
}
