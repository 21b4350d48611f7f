import QtQuick
import AmberMoxel.Kit

// The switches a group draws from their settings' declarations: each Boolean setting declared
// for the card's section and this group, with its title, its help (the "off" help while off,
// where it has one) and its identifier. A flip goes through the app model. A setting the company
// fixed shows its line instead of the help, and its switch does not move.
Repeater {
    id: root
    // Only its rows take a place (and a divider) in the group, not the repeater itself.
    visible: false
    property int section: -1
    property string group
    model: app.groupSwitches(root.section, root.group)
    delegate: TopicSwitch {
        id: row
        required property string modelData
        readonly property var declared: app.settingRow(row.modelData)
        readonly property bool on: app.settingsRevision >= 0 && app.flag(row.modelData)
        readonly property string fixedNote: app.fixedNote(row.modelData, row.on)
        width: parent ? parent.width : 480
        enabled: row.fixedNote.length === 0
        title: row.declared.title
        detail: row.fixedNote.length > 0 ? row.fixedNote
              : row.on || row.declared.offHelp.length === 0 ? row.declared.help : row.declared.offHelp
        identifier: row.declared.identifier
        isOn: row.on
        onToggled: on => { app.setFlag(row.modelData, on) }
    }
}
