import QtQuick
import AmberMoxel.Kit

// A small help tag under its item, shown after a moment of hovering; while shown it is a tooltip
// element for assistive technologies. The tag lies on the window's content above everything,
// popups included, so a clipping card or a later sibling never cuts or covers it.
Item {
    id: root
    property string text
    property bool shown: false
    anchors.fill: parent
    Rectangle {
        id: tag
        objectName: "tooltip-tag"
        parent: root.Window.window ? root.Window.window.contentItem : root
        visible: root.shown && root.visible && root.text.length > 0 && delay.done
        width: tipText.implicitWidth + 12
        height: tipText.implicitHeight + 6
        radius: 5
        // Above the popups' layer (1000001).
        z: 1000002
        color: Colours.paper2
        border.color: Colours.hairlineAt(0.16, Colours.look)
        Accessible.role: Accessible.ToolTip
        Accessible.name: root.text
        Text { id: tipText; x: 6; y: 3; text: root.text; font: Kit.systemFont(11.5); color: Colours.ink2; textFormat: Text.PlainText }
    }
    Timer {
        id: delay
        property bool done: false
        interval: 600
        running: root.shown
        onTriggered: { root.place(); done = true }
    }
    // 6 under the item, where it stands when the tag shows; kept inside the window (moved in
    // from its trailing edge, above the item when there is no room under it).
    function place() {
        const at = root.mapToItem(tag.parent, 0, root.height + 6)
        const room = tag.parent
        tag.x = Math.max(4, Math.min(at.x, room.width - tag.width - 4))
        tag.y = at.y + tag.height > room.height - 4 ? root.mapToItem(room, 0, -tag.height - 6).y : at.y
    }
    onShownChanged: if (!shown) delay.done = false
}
