import QtQuick
import QtQuick.Shapes
import AmberMoxel.Kit

// The arrow of a popover hanging from a button: a small triangle in the popover's fill, its base
// over the body's edge line, outlined along its two sides in the edge colour. It goes in the
// popover's background (whose bounds are the body's); `tip` is its point in those coordinates,
// on the top edge (`upright`, pointing up) or beside the left or right edge (pointing across).
Shape {
    id: arrow
    property point tip
    property bool upright: true
    property real length: 8
    property real breadth: 18
    property color fill: Colours.raisedSolid
    property color edge: Colours.edgeAt(0.09, Colours.look)
    // The shape reaches past the body on every side by this much, so that the arrow is drawn
    // within its bounds.
    readonly property real reach: length + 2
    x: -reach
    y: -reach
    width: (parent ? parent.width : 0) + 2 * reach
    height: (parent ? parent.height : 0) + 2 * reach
    readonly property point point: Qt.point(tip.x + reach, tip.y + reach)
    // Which way the base lies from the point, across a side: right of a point left of the body.
    readonly property real side: tip.x < 0 ? 1 : -1
    function corner(depth, sign) {
        return arrow.upright ? Qt.point(arrow.point.x + sign * arrow.breadth / 2, arrow.point.y + depth)
                             : Qt.point(arrow.point.x + arrow.side * depth, arrow.point.y + sign * arrow.breadth / 2)
    }
    readonly property point fillA: corner(arrow.length + 1.5, 1)
    readonly property point fillB: corner(arrow.length + 1.5, -1)
    readonly property point edgeA: corner(arrow.length, 1)
    readonly property point edgeB: corner(arrow.length, -1)
    ShapePath {
        fillColor: arrow.fill
        strokeColor: "transparent"
        startX: arrow.fillA.x; startY: arrow.fillA.y
        PathLine { x: arrow.point.x; y: arrow.point.y }
        PathLine { x: arrow.fillB.x; y: arrow.fillB.y }
        PathLine { x: arrow.fillA.x; y: arrow.fillA.y }
    }
    ShapePath {
        fillColor: "transparent"
        strokeColor: arrow.edge
        strokeWidth: 1
        joinStyle: ShapePath.RoundJoin
        startX: arrow.edgeA.x; startY: arrow.edgeA.y
        PathLine { x: arrow.point.x; y: arrow.point.y }
        PathLine { x: arrow.edgeB.x; y: arrow.edgeB.y }
    }
}
