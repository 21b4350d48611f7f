import QtQuick
import QtQuick.Controls.Basic as Controls
import AmberMoxel.Kit

// The share popover as a page opens it: `openAt(share, anchor)` shows the SharePopoverModel
// `share` under the item `anchor` (a Share button); the model's done request closes it, and its
// closing tells the model, so a send still running reports to the app instead.
Controls.Popup {
    id: popup
    objectName: "share-popup"
    property var share: null
    padding: 0
    modal: false
    focus: true
    closePolicy: Controls.Popup.CloseOnEscape | Controls.Popup.CloseOnPressOutside
    background: RaisedSurface { cornerRadius: 12; solid: true; edge: Colours.edgeAt(0.09, Colours.look); shadowY: 8; shadowBlur: 24; shadowAlpha: 0.16 }
    contentItem: SharePopover { share: popup.share }

    function openAt(share, anchor) {
        if (!share) return
        popup.share = share
        if (anchor) {
            popup.parent = anchor
            popup.x = Math.min(0, anchor.width - 384)
            popup.y = anchor.height + 6
        }
        popup.open()
    }
    onClosed: if (popup.share) popup.share.closed()
    Connections {
        target: popup.share
        function onDoneRequested() { popup.close() }
    }
}
