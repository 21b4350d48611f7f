import QtQuick
import AmberMoxel.Kit

// The sheet that holds a whole page: paper with the fixed edge and a shadow (16, 40, 0.10), the
// content clipped to its corners.
// `surface` false: the page draws no paper of its own, for a page set on a sheet that already is
// paper (its corners are that sheet's).
Item {
    id: root
    property real radius: 18
    property bool surface: true
    default property alias content: holder.data
    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height
    PaperSurface { visible: root.surface; cornerRadius: root.radius; fill: Colours.paper; edge: Colours.edge; shadowY: 16; shadowBlur: 40; shadowAlpha: 0.10 }
    // Without paper of its own the sheet's corners may lie elsewhere: its bounds alone. Sized by
    // the page itself, so the content has its size as soon as it is made.
    RoundedClip {
        width: root.width
        height: root.height
        radius: root.surface ? root.radius : 0
        Item { id: holder; width: root.width; height: root.height }
    }
}
