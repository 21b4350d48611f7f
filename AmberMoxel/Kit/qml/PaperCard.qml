import QtQuick
import AmberMoxel.Kit

// A card of paper: `lift` 0 flat, 1 resting, 2 raised; a selected card has the copper ring and
// the selected shadow instead of its edge. A resting card rises 1.5 points while hovered. The
// content is clipped to the card's rounded corners.
Item {
    id: root
    property real radius: 16
    property int lift: 1
    property bool selected: false
    readonly property bool hovering: hover.hovered && lift === 1
    default property alias content: holder.data
    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height
    Accessible.selected: selected

    readonly property var shadowTriple: selected ? [8, 20, 0.10] : lift === 0 ? null : lift === 2 ? [8, 22, 0.07]
                                        : hovering ? [6, 16, 0.09] : [4, 12, 0.06]
    transform: Translate {
        y: root.hovering ? -1.5 : 0
        Behavior on y { MotionAnimation { motion: Motion.Swap } }
    }
    HoverHandler { id: hover }
    PaperSurface {
        objectName: "surface"
        cornerRadius: root.radius
        fill: Colours.paper
        edge: root.selected ? "transparent" : Colours.edgeAt(root.lift === 0 ? 0.08 : 0.07, Colours.look)
        shadowY: root.shadowTriple ? root.shadowTriple[0] : 0
        shadowBlur: root.shadowTriple ? root.shadowTriple[1] : 0
        shadowAlpha: root.shadowTriple ? root.shadowTriple[2] : 0
    }
    // Sized by the card itself, so the content has its size as soon as it is made.
    RoundedClip { width: root.width; height: root.height; radius: root.radius; Item { id: holder; width: root.width; height: root.height } }
    SelectionRing { shown: root.selected; cornerRadius: root.radius }
}
