import QtQuick
import AmberMoxel.Kit

// "Update": the newer version the library holds of an installed add-on.
Item {
    id: root
    property string name
    property string version
    signal action()
    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight
    opacity: enabled ? 1 : 0.45
    Accessible.role: Accessible.Button
    Accessible.name: "Update " + name + " to version " + version
    Accessible.onPressAction: if (root.enabled) root.action()
    // Set on its optical centre, so that it lines up with the switch and the buttons beside it.
    OpticalLabel {
        id: label
        objectName: "update-label"
        height: root.height
        text: "Update"
        size: 12
        weight: Font.DemiBold
        aim: 0
        color: Colours.copper
    }
    Hand { active: root.enabled }
    TapHandler { enabled: root.enabled; onTapped: root.action() }
    HoverHandler { id: hover }
    ToolTipText { shown: hover.hovered; text: "Version " + root.version + " of " + root.name + " is in the library" }
}
