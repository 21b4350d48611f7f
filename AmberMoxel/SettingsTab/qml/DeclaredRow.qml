import QtQuick
import AmberMoxel.Kit

// A topic row of a declared row (`setting`: the setting's name, or the name of a row that stores
// none of the settings): its title and help are the declaration's. A row whose help the card works
// out sets `help` itself.
TopicRow {
    id: root
    property string setting
    readonly property var declared: app.settingRow(root.setting)
    property string help: root.declared.help || ""
    title: root.declared.title || ""
    detail: root.help
}
