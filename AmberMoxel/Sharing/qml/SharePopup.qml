import QtQuick
import QtQuick.Shapes
import QtQuick.Controls.Basic as Controls
import AmberMoxel.Kit

// The share popover as a page opens it: `openAt(share, anchor)` shows the SharePopoverModel
// `share` hanging from the item `anchor` (a Share button); the model's done request closes it, and
// its closing tells the model, so a send still running reports to the app instead.
// It hangs below the button, its arrow pointing up at it, on a computer of a company; otherwise
// it stands at the button's leading side, its arrow pointing across at it (at the other side
// when the window leaves no room there). Its content settles into place with the move motion
// each time it opens.
Controls.Popup {
    id: popup
    objectName: "share-popup"
    property var share: null
    property Item anchor: null
    // "bottom" (below the button) or "leading" (beside it); "trailing" when leading has no room.
    readonly property string edge: placement.edge
    // The arrow's point, in the popup's own coordinates.
    readonly property point arrowTip: placement.tip
    readonly property real arrowLength: 8
    readonly property real arrowWidth: 18
    readonly property real margin: 8
    padding: 0
    modal: false
    focus: true
    closePolicy: Controls.Popup.CloseOnEscape | Controls.Popup.CloseOnPressOutside
    x: placement.x
    y: placement.y

    // Where the popover stands and where its arrow points, from the anchor's place in the window.
    // Read again as the window or the popover changes its size.
    readonly property var placement: {
        const shown = { x: 0, y: 0, edge: "bottom", tip: Qt.point(0, 0) }
        const a = popup.anchor
        if (!a || !a.Window.window) return shown
        const windowWidth = a.Window.width
        const windowHeight = a.Window.height
        const w = popup.width
        const h = popup.height
        const at = a.mapToItem(null, 0, 0)
        const gap = popup.arrowLength + 2
        const clamp = (v, lo, hi) => Math.max(lo, Math.min(v, hi))
        const mirrored = Qt.application.layoutDirection === Qt.RightToLeft
        if (popup.share && popup.share.member) {
            const left = clamp(at.x + a.width / 2 - w / 2, popup.margin, Math.max(popup.margin, windowWidth - w - popup.margin))
            shown.x = left - at.x
            shown.y = a.height + gap
            shown.tip = Qt.point(clamp(at.x + a.width / 2 - left, 12 + popup.arrowWidth / 2, w - 12 - popup.arrowWidth / 2), -popup.arrowLength)
            return shown
        }
        const roomLeft = at.x - gap - w >= popup.margin
        const roomRight = at.x + a.width + gap + w <= windowWidth - popup.margin
        const onLeft = mirrored ? !roomRight && roomLeft : roomLeft || !roomRight
        shown.edge = onLeft === !mirrored ? "leading" : "trailing"
        const top = clamp(at.y + a.height / 2 - h / 2, popup.margin, Math.max(popup.margin, windowHeight - h - popup.margin))
        shown.y = top - at.y
        shown.x = onLeft ? -gap - w : a.width + gap
        const tipY = clamp(at.y + a.height / 2 - top, 12 + popup.arrowWidth / 2, h - 12 - popup.arrowWidth / 2)
        shown.tip = onLeft ? Qt.point(w + popup.arrowLength, tipY) : Qt.point(-popup.arrowLength, tipY)
        return shown
    }

    // The arrow: the popover's own fill, its base over the body's edge line, and the edge along
    // its two sides.
    component Arrow: Shape {
        id: arrow
        property color fill
        property color edge
        // The shape reaches past the popover's body on every side by this much, so that the
        // arrow is drawn within its bounds; its point in the shape's own coordinates.
        readonly property real reach: popup.arrowLength + 2
        x: -reach
        y: -reach
        width: popup.width + 2 * reach
        height: popup.height + 2 * reach
        readonly property point tip: Qt.point(popup.arrowTip.x + reach, popup.arrowTip.y + reach)
        readonly property bool upright: popup.edge === "bottom"
        // Which way the arrow's base lies from its point, across the popover's side.
        readonly property real side: popup.arrowTip.x < 0 ? 1 : -1
        readonly property real half: popup.arrowWidth / 2
        function corner(depth, sign) {
            return arrow.upright ? Qt.point(arrow.tip.x + sign * arrow.half, arrow.tip.y + depth)
                                 : Qt.point(arrow.tip.x + arrow.side * depth, arrow.tip.y + sign * arrow.half)
        }
        readonly property point fillA: corner(popup.arrowLength + 1.5, 1)
        readonly property point fillB: corner(popup.arrowLength + 1.5, -1)
        readonly property point edgeA: corner(popup.arrowLength, 1)
        readonly property point edgeB: corner(popup.arrowLength, -1)
        ShapePath {
            fillColor: arrow.fill
            strokeColor: "transparent"
            startX: arrow.fillA.x; startY: arrow.fillA.y
            PathLine { x: arrow.tip.x; y: arrow.tip.y }
            PathLine { x: arrow.fillB.x; y: arrow.fillB.y }
            PathLine { x: arrow.fillA.x; y: arrow.fillA.y }
        }
        ShapePath {
            fillColor: "transparent"
            strokeColor: arrow.edge
            strokeWidth: 1
            joinStyle: ShapePath.RoundJoin
            startX: arrow.edgeA.x; startY: arrow.edgeA.y
            PathLine { x: arrow.tip.x; y: arrow.tip.y }
            PathLine { x: arrow.edgeB.x; y: arrow.edgeB.y }
        }
    }
    background: Item {
        RaisedSurface {
            cornerRadius: 12
            solid: true
            edge: Colours.edgeAt(0.09, Colours.look)
            shadowY: 8
            shadowBlur: 24
            shadowAlpha: 0.16
        }
        Arrow {
            objectName: "share-popup-arrow"
            fill: Colours.raisedSolid
            edge: Colours.edgeAt(0.09, Colours.look)
        }
    }
    // Made afresh at every opening, so that it settles in each time.
    contentItem: Loader {
        active: popup.visible && popup.share !== null
        sourceComponent: Settles {
            objectName: "share-settles"
            motion: Motion.Move
            SharePopover { share: popup.share }
        }
    }

    function openAt(share, anchor) {
        if (!share) return
        popup.share = share
        if (anchor) {
            popup.parent = anchor
            popup.anchor = anchor
        }
        popup.open()
    }
    onClosed: if (popup.share) popup.share.closed()
    Connections {
        target: popup.share
        function onDoneRequested() { popup.close() }
    }
}
