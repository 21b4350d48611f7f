import QtQuick
import AmberMoxel.Kit

// The scrolling column of a pane: content at most 840 points wide, 32 points in from the sides,
// 2 from the top and 32 from the bottom, its top-level children entering one after another.
Flickable {
    id: root
    default property alias content: column.data
    contentWidth: width
    contentHeight: column.implicitHeight + 2 + 32
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    Staggered {
        id: column
        y: 2
        x: Math.max(32, (root.width - 840) / 2)
        width: Math.min(840, root.width - 64)
    }
}
