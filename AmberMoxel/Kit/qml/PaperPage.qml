import QtQuick
import AmberMoxel.Kit

// The sheet that holds a whole page: paper with the fixed edge and a shadow (16, 40, 0.10), the
// content clipped to its corners.
Item {
    id: root
    property real radius: 18
    default property alias content: holder.data
    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height
    PaperSurface { cornerRadius: root.radius; fill: Colours.paper; edge: Colours.edge; shadowY: 16; shadowBlur: 40; shadowAlpha: 0.10 }
    Item { id: holder; anchors.fill: parent; clip: true }
}
