import QtQuick
import AmberMoxel.Kit

// A paper row whose trailing control is the application's switch: the title names the switch;
// `identifier` is its accessibility identifier (empty without one).
PaperRow {
    id: root
    property bool isOn: false
    property string identifier
    signal toggled(bool on)
    AppSwitch {
        label: root.title
        identifier: root.identifier
        checked: root.isOn
        onToggled: function(on) { root.toggled(on) }
    }
}
