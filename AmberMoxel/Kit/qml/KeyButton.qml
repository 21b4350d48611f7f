import QtQuick
import AmberMoxel.Kit

// A clickable large key face with which the user changes a key: it shows the state and reports
// the click; the caller records the new key (Escape cancels) and passes the new `label`.
Item {
    id: root
    property string label
    property bool recording: false
    property string accessibility
    signal clicked()
    implicitWidth: face.implicitWidth
    implicitHeight: face.implicitHeight
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: accessibility
    Accessible.description: recording ? "Press the new key" : Kit.keyWords(label, true)
    Accessible.onPressAction: root.clicked()
    Keys.onSpacePressed: root.clicked()
    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()
    KeyFace { id: face; label: root.label; recording: root.recording; hovering: hover.hovered; large: true }
    KeyboardRing { objectName: "focusRing"; visible: root.activeFocus; height: face.height - 3 + 8; cornerRadius: face.r }
    HoverHandler { id: hover }
    Hand { }
    TapHandler { onTapped: root.clicked() }
    ToolTipText { shown: hover.hovered; text: "Click to change this key. Esc cancels." }
}
