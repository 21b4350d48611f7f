import QtQuick
import AmberMoxel.Kit

// The mascot beside the product name: the plain key cap with its face, ready, `side` × 40 / 52
// high (the key's own 400 : 348 proportions) centred in a `side` square. Decorative.
Item {
    id: root
    property real side: 96
    readonly property real markHeight: side * 40 / 52
    readonly property real markWidth: markHeight * 400 / 348
    implicitWidth: side
    implicitHeight: side
    Accessible.ignored: true

    Item {
        objectName: "moxel-mark"
        anchors.centerIn: parent
        width: root.markWidth
        height: root.markHeight
        KeyCapFace { anchors.fill: parent; radius: root.markHeight * 0.22 }
        MoxelFace {
            anchors.centerIn: parent
            width: root.markHeight * 0.62
            height: width
            color: Colours.ink2
        }
    }
}
