import QtQuick
import AmberMoxel.Kit

// A box in the warm second paper with a faint edge, around its content with `sides` and `ends`
// padding.
Item {
    id: box
    property real radius: 14
    property real sides: 16
    property real ends: 14
    default property alias content: holder.data
    implicitHeight: holder.childrenRect.height + 2 * ends
    Rectangle {
        anchors.fill: parent
        radius: box.radius
        color: Colours.paper2
        border.width: 1
        border.color: Colours.edgeAt(0.07, Colours.look)
    }
    Item {
        id: holder
        x: box.sides
        y: box.ends
        width: box.width - 2 * box.sides
        height: childrenRect.height
    }
}
