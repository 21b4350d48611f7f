import QtQuick
import AmberMoxel.Kit

// A text link in the accent colour, `size` points semibold: 0.7 opacity while pressed, 0.4 when
// disabled; the whole rectangle takes clicks; the hand while enabled.
Item {
    id: root
    property string text
    property real size: 13
    property string tooltip
    signal clicked()
    readonly property bool pressed: tap.pressed
    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight
    opacity: !enabled ? 0.4 : pressed ? 0.7 : 1
    Behavior on opacity { MotionAnimation { motion: Motion.Press } }
    activeFocusOnTab: true
    Accessible.role: Accessible.Link
    Accessible.name: text
    Accessible.onPressAction: if (enabled) root.clicked()
    Keys.onSpacePressed: if (enabled) root.clicked()
    Keys.onReturnPressed: if (enabled) root.clicked()
    Keys.onEnterPressed: if (enabled) root.clicked()
    Text { id: label; text: root.text; font: Kit.systemFont(root.size, Font.DemiBold); color: Colours.copper; textFormat: Text.PlainText }
    KeyboardRing { objectName: "focusRing"; visible: root.activeFocus; cornerRadius: 4 }
    Hand { active: root.enabled }
    TapHandler { id: tap; enabled: root.enabled; onTapped: root.clicked() }
    HoverHandler { id: hover }
    ToolTipText { shown: hover.hovered; text: root.tooltip }
}
