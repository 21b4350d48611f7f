import QtQuick
import AmberMoxel.Kit

// A declared row whose trailing control chooses the value of `setting`: while the administrator's
// managed file fixes that setting, the row and its control are disabled and the company's line
// stands in place of `help`.
DeclaredRow {
    id: root
    readonly property bool fixed: setting.length > 0 && app.fixed(setting)
    enabled: !root.fixed
    detail: root.fixed ? "Your company has set this." : root.help
}
