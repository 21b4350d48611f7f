import QtQuick
import QtQuick.Shapes
import AmberMoxel.Kit

// The wizard's tick: a short stroke down and a long one up, 1.5 wide with round ends.
Shape {
    id: tick
    property color color: Colours.onFill
    ShapePath {
        strokeColor: tick.color
        strokeWidth: 1.5
        fillColor: "transparent"
        capStyle: ShapePath.RoundCap
        joinStyle: ShapePath.RoundJoin
        startX: tick.width * 0.18; startY: tick.height * 0.52
        PathLine { x: tick.width * 0.42; y: tick.height * 0.76 }
        PathLine { x: tick.width * 0.84; y: tick.height * 0.26 }
    }
}
