import QtQuick
import AmberMoxel.Kit

// What makes a row or a tile of a page act as a button: it fills its parent, takes the keyboard
// focus in reading order, draws the kit's ring round its parent while it has it, and answers a
// click, Space, Return or Enter with `activated`. `label` names it for accessibility (empty: the
// parent speaks for it, and this area is hidden from accessibility).
Item {
    id: root
    property string label
    property real cornerRadius: 8
    signal activated()
    anchors.fill: parent
    activeFocusOnTab: enabled
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.ignored: label === ""
    Accessible.onPressAction: if (root.enabled) root.activated()
    Keys.onPressed: function(event) {
        if (!root.enabled) return
        if (event.key === Qt.Key_Space || event.key === Qt.Key_Return || event.key === Qt.Key_Enter) {
            root.activated()
            event.accepted = true
        }
    }
    KeyboardRing { objectName: "focusRing"; visible: root.activeFocus; cornerRadius: root.cornerRadius }
    TapHandler { enabled: root.enabled; onTapped: root.activated() }
}
