import QtQuick
import AmberMoxel.Kit

// The switches a group draws from their settings' declarations: each Boolean setting declared
// for the card's section and this group, drawn as its declaration says (SettingSwitch.qml). A
// flip goes through the app model. Every group of the General, Suggestions, Keyboard and
// Security & Privacy cards ends with one, after the rows the card draws itself.
Repeater {
    id: root
    // Only its rows take a place (and a divider) in the group, not the repeater itself.
    visible: false
    property int section: -1
    property string group
    model: app.groupSwitches(root.section, root.group)
    delegate: SettingSwitch {
        id: row
        required property string modelData
        width: parent ? parent.width : 480
        setting: row.modelData
        isOn: app.settingsRevision >= 0 && app.flag(row.modelData)
        onToggled: on => { app.setFlag(row.modelData, on) }
    }
}
