import QtQuick
import AmberMoxel.Kit

// The Settings tab's About section as a page: the About card, scrolled. Reads `aboutSettings`
// and `app`.
Item {
    id: page
    objectName: "about-settings-page"
    PaneScroll {
        anchors.fill: parent
        AboutSettings {
            width: parent ? parent.width : 560
            pane: aboutSettings
            appModel: app
        }
    }
}
