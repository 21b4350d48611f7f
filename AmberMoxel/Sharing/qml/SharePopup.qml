import QtQuick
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

    background: Item {
        RaisedSurface {
            cornerRadius: 12
            solid: true
            edge: Colours.edgeAt(0.09, Colours.look)
            shadowY: 8
            shadowBlur: 24
            shadowAlpha: 0.16
        }
        PopoverArrow {
            objectName: "share-popup-arrow"
            tip: popup.arrowTip
            upright: popup.edge === "bottom"
            length: popup.arrowLength
            breadth: popup.arrowWidth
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
