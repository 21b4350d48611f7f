import QtQuick
import AmberMoxel.Kit

// Tells its content whether the window can be seen at all (shown, not minimised, exposed), so
// pages can stop what nobody sees; always true while the application runs under tests.
Item {
    id: root
    readonly property bool windowVisible: Appearance.underTests || (Window.window !== null && Window.window.visible
                                          && Window.visibility !== Window.Minimized && Window.visibility !== Window.Hidden)
    default property alias content: holder.data
    Item { id: holder; anchors.fill: parent }
}
