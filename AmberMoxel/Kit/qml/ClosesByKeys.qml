import QtQuick
import AmberMoxel.Kit

// Placed anywhere in a secondary window: Escape and Ctrl+W close that window, as its close
// button does (its `closing` handler runs).
Item {
    id: root
    width: 0
    height: 0
    Accessible.ignored: true
    Shortcut {
        sequences: ["Esc", "Ctrl+W"]
        context: Qt.WindowShortcut
        onActivated: if (root.Window.window) root.Window.window.close()
    }
}
