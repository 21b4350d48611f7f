import QtQuick
import QtQuick.Shapes
import AmberMoxel.Kit

// The mascot's face: two upright capsule eyes and a smile, in `color`, scaled to the smaller
// side of the item. No fill behind it, no motion.
Item {
    id: root
    property color color: Colours.ink2
    readonly property real d: Math.min(width, height)
    Repeater {
        model: [-1, 1]
        Rectangle {
            required property int modelData
            width: root.d * 0.15
            height: root.d * 0.29
            radius: width / 2
            color: root.color
            x: root.width / 2 + root.d * 0.31 * modelData - width / 2
            y: root.height / 2 - root.d * 0.13 - height / 2
        }
    }
    Shape {
        id: smile
        readonly property real w: root.d * 0.34
        readonly property real h: root.d * 0.12
        x: root.width / 2 - w / 2
        y: root.height / 2 + root.d * 0.27 - h / 2
        width: w
        height: h
        ShapePath {
            strokeColor: root.color
            strokeWidth: Math.max(root.d * 0.09, 1.25)
            fillColor: "transparent"
            capStyle: ShapePath.RoundCap
            startX: 0; startY: 0
            PathQuad { x: smile.w; y: 0; controlX: smile.w / 2; controlY: 2 * smile.h }
        }
    }
}
