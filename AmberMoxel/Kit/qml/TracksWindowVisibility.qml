import QtQuick
import AmberMoxel.Kit

// Tells its content whether the window can be seen at all (shown, not minimised, not fully
// covered), so pages can stop what nobody sees; false until it is in a window, and always true
// while the application runs under tests.
Item {
    id: root
    readonly property bool windowVisible: Appearance.underTests || probe.seen
    default property alias content: holder.data
    WindowVisibilityProbe { id: probe; window: root.Window.window }
    Item { id: holder; anchors.fill: parent }
}
