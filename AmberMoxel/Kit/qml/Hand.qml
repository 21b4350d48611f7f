import QtQuick
import AmberMoxel.Kit

// The pointing hand over what acts, while `active` and the item it fills is enabled. Put it
// inside the item: Hand { }. Reports to the one pointer record, which sets the window's cursor.
Item {
    id: root
    property bool active: true
    property int shape: 0  // 0 hand, 1 I-beam
    readonly property bool on: active && enabled && (parent ? parent.enabled : true)
    readonly property alias hovered: hover.hovered
    property real region: Pointer.newRegion()
    anchors.fill: parent

    HoverHandler {
        id: hover
        onPointChanged: root.report()
        onHoveredChanged: root.report()
    }
    function report() {
        if (hover.hovered && root.on) Pointer.enterRegion(root.region, root.shape, root.Window.window)
        else Pointer.leaveRegion(root.region)
    }
    onOnChanged: if (!on) Pointer.leaveRegion(region)
    Component.onDestruction: Pointer.leaveRegion(region)
}
