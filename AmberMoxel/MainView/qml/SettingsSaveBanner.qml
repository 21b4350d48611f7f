import QtQuick
import AmberMoxel.Kit

// Told at the window's foot while the settings file can't be written: which file and why. It
// stays until a write succeeds; what the user changes meanwhile lasts until they quit.
Item {
    id: banner
    objectName: "settings-save-banner"
    readonly property string problem: app && app.settings ? app.settings.saveProblem : ""
    visible: problem !== ""
    width: Math.min(560, parent ? parent.width - 44 : 560)
    height: visible ? callout.implicitHeight : 0
    anchors.bottom: parent ? parent.bottom : undefined
    anchors.bottomMargin: 18
    anchors.horizontalCenter: parent ? parent.horizontalCenter : undefined

    Callout {
        id: callout
        objectName: "settings-save-callout"
        anchors.fill: parent
        warning: true
        symbol: "exclamationmark.triangle"
        title: "Settings can\u2019t be saved"
        message: banner.problem
    }
}
