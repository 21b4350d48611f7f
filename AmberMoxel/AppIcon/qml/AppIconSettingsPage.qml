import QtQuick
import AmberMoxel.Kit

// The Settings tab's App icon section as a page: its card, scrolled. Reads `appIconPane` and `app`.
Item {
    id: page
    objectName: "app-icon-settings-page"
    PaneScroll {
        anchors.fill: parent
        AppIconSettings {
            width: parent ? parent.width : 560
            pane: appIconPane
            appModel: app
        }
    }
}
