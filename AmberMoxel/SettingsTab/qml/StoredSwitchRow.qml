import QtQuick
import AmberMoxel.Kit

// A declared row with a switch that shows only what is stored: a flip asks for the change
// (`toggled`), and the switch follows `isOn` again afterwards, so a change that was refused or
// still waits for the user's answer leaves it as it was.
DeclaredRow {
    id: root
    property bool isOn: false
    readonly property string identifier: root.declared.identifier || ""
    signal toggled(bool on)
    AppSwitch {
        id: toggle
        label: root.title
        identifier: root.identifier
        checked: root.isOn
        anchors.verticalCenter: parent.verticalCenter
        onToggled: function(on) {
            root.toggled(on)
            toggle.checked = Qt.binding(function() { return root.isOn })
        }
    }
}
