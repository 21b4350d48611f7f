import QtQuick
import AmberMoxel.Kit

// The switch of a Boolean setting (`setting`, its name) from its declaration: its title, its help
// (the "off" help while off, where it has one) and its identifier. A row whose help the card works
// out sets `help` itself. While the company fixes the setting, its line stands in place of the
// help and the switch does not move.
TopicSwitch {
    id: root
    property string setting
    readonly property var declared: app.settingRow(root.setting)
    readonly property string fixedNote: app.fixedNote(root.setting, root.isOn)
    property string help: root.isOn || !root.declared.offHelp ? (root.declared.help || "") : root.declared.offHelp
    enabled: root.fixedNote.length === 0
    title: root.declared.title || ""
    detail: root.fixedNote.length > 0 ? root.fixedNote : root.help
    identifier: root.declared.identifier || ""
}
