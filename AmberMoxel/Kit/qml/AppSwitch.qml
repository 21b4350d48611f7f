import QtQuick
import AmberMoxel.Kit

// The application's switch: a 38 × 22 capsule in the switch colour when on, a white knob that
// slides with the swap motion; its label is not drawn but names it for accessibility. The hand
// while enabled; a click, or Space or Return when focused, emits `toggled` with the state asked
// for and leaves `checked` to the caller, whose binding of it stays (the caller stores the state;
// the switch follows it, and a refused change leaves it as it was).
Item {
    id: root
    property bool checked: false
    property string label
    property string identifier
    signal toggled(bool on)
    implicitWidth: 38
    implicitHeight: 22
    opacity: enabled ? 1 : 0.45
    activeFocusOnTab: true
    objectName: identifier
    Accessible.role: Accessible.CheckBox
    Accessible.name: label
    Accessible.checkable: true
    Accessible.checked: checked
    Accessible.onPressAction: flip()
    Accessible.onToggleAction: flip()
    Keys.onSpacePressed: flip()
    Keys.onReturnPressed: flip()
    Keys.onEnterPressed: flip()
    function flip() {
        if (!enabled) return
        toggled(!checked)
    }
    Rectangle {
        objectName: "track"
        anchors.fill: parent
        radius: height / 2
        color: root.checked ? Colours.on : Colours.inkTint(0.12, Colours.look)
        Behavior on color { MotionColorAnimation { motion: Motion.Swap } }
    }
    PaperShape {
        objectName: "knob"
        width: 18; height: 18
        y: 2
        x: root.checked ? root.width - width - 2 : 2
        radius: -1
        fill: "#FFFFFF"
        shadowY: 1; shadowBlur: 2; shadowColor: Colours.shadow(0.08, Colours.look)
        Behavior on x { MotionAnimation { motion: Motion.Swap } }
    }
    Rectangle { objectName: "focusRing"; visible: root.activeFocus; anchors.fill: parent; anchors.margins: -3; radius: height / 2; color: "transparent"; border.width: 2; border.color: Colours.focusRing }
    Hand { active: root.enabled }
    TapHandler { enabled: root.enabled; onTapped: root.flip() }
}
