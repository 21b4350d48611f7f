import QtQuick
import AmberMoxel.Kit

// The commonest topic row: a title, a detail and the application's switch, named by the title
// and found under `identifier` (empty without one).
TopicRow {
    id: root
    property bool isOn: false
    property string identifier
    signal toggled(bool on)
    AppSwitch {
        label: root.title
        identifier: root.identifier
        checked: root.isOn
        anchors.verticalCenter: parent.verticalCenter
        onToggled: function(on) { root.toggled(on) }
    }
}
