import QtQuick
import AmberMoxel.Kit

// The App icon section's card: the strip of picks as its preview, then the tile row, a hairline
// and where the icon shows. Reads `pane` (an AppIconPane) and `appModel` for the card's header.
TopicCard {
    id: root
    objectName: "app-icon-settings"
    property QtObject pane: null
    property QtObject appModel: null
    section: 8
    model: appModel

    preview: Component {
        AppIconStrip { pane: root.pane; width: parent ? parent.width : 500 }
    }

    DockTileRow { pane: root.pane; width: root.width }
    Rectangle { width: root.width; height: 1; color: Colours.hairlineAt(0.08, Colours.look) }
    Column {
        width: root.width
        padding: 20
        topPadding: 16
        bottomPadding: 16
        TopicDetail {
            objectName: "where-it-shows"
            width: root.width - 40
            text: "The icon on Amber Moxel\u2019s windows, in task bars and window switchers, and in the tray while Amber Moxel is open, and Moxel in its windows."
        }
    }
}
