import QtQuick
import AmberMoxel.Kit

// A column on a frosted panel of radius 18 with the warm edge and a soft shadow (10, 30, 0.06):
// the sidebar tint over the desk; the opaque panel under reduced transparency or where no
// compositor blends.
Item {
    id: root
    default property alias content: holder.data
    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height
    PaperSurface {
        objectName: "frost"
        cornerRadius: 18
        fill: Appearance.opaque ? Colours.sidebarSolid : Colours.sidebar
        edge: Colours.edge
        shadowY: 10
        shadowBlur: 30
        shadowAlpha: 0.06
    }
    Item { id: holder; anchors.fill: parent; clip: true }
}
