import QtQuick
import AmberMoxel.Kit

// The popover that holds WhatsSent, above its anchor with the arrow on its bottom edge; shown
// while `showing`. A press outside it, or Escape, closes it.
Item {
    id: root
    property var counts
    property bool showing: false
    property Item anchorItem
    signal dismissed()
    visible: showing
    z: 100
    width: content.width + 32
    height: content.implicitHeight + 32
    focus: showing
    Keys.onEscapePressed: root.dismissed()

    PaperSurface { cornerRadius: 12; fill: Colours.paper; edge: Colours.edgeAt(0.1, Colours.look); shadowAlpha: 0.18 }
    Rectangle {
        objectName: "arrow"
        width: 14
        height: 14
        rotation: 45
        color: Colours.paper
        x: root.anchorItem ? Math.max(12, Math.min(root.width - 26, root.anchorItem.mapToItem(root, root.anchorItem.width / 2, 0).x - 7)) : root.width / 2 - 7
        y: root.height - 7
    }
    WhatsSent {
        id: content
        objectName: "whatsSent"
        x: 16
        y: 16
        counts: root.counts
    }
}
