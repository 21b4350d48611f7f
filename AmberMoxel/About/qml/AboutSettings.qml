import QtQuick
import AmberMoxel.Kit
import AmberMoxel.Mascot

// The About section's card: the mascot beside the product name and the version, then the
// "Updates" group: the update row with its button and the updater's two switches. Reads `pane`
// (an AboutSettings) and `appModel` for the card's header.
TopicCard {
    id: root
    objectName: "about-settings"
    property QtObject pane: null
    property QtObject appModel: null
    section: 10
    model: appModel

    preview: Component {
        Row {
            spacing: 16
            MoxelBrand {
                objectName: "about-settings-mascot"
                side: 48
                wearing: root.pane ? root.pane.wearing : "AppIcon"
                anchors.verticalCenter: parent.verticalCenter
            }
            Column {
                spacing: 2
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    text: "Amber Moxel"
                    font: Kit.serif(22)
                    color: Colours.ink
                }
                Text {
                    objectName: "about-settings-version"
                    text: root.pane ? root.pane.versionLine : ""
                    font: Kit.systemFont(13.5)
                    color: Colours.inkNote
                }
            }
        }
    }

    TopicGroup {
        objectName: "updates"
        name: "Updates"
        width: root.width
        TopicRow {
            objectName: "update-row"
            width: parent.width
            title: root.pane ? root.pane.updateTitle : ""
            detail: root.pane ? root.pane.updateDetail : ""
            BrandButton {
                objectName: "update-button"
                text: root.pane ? root.pane.updateButton : ""
                kind: 1
                size: 2
                enabled: root.pane !== null && root.pane.hasUpdater
                anchors.verticalCenter: parent.verticalCenter
                onClicked: root.pane.checkForUpdates()
            }
        }
        TopicSwitch {
            objectName: "automatic-checks"
            width: parent.width
            title: "Check for updates automatically"
            detail: root.pane ? root.pane.automaticDetail : ""
            isOn: root.pane !== null && root.pane.automaticUpdates
            enabled: root.pane !== null && root.pane.automaticEnabled
            onToggled: function(on) { root.pane.automaticUpdates = on }
        }
        TopicSwitch {
            objectName: "automatic-installs"
            width: parent.width
            title: "Keep Amber Moxel up to date"
            detail: root.pane ? root.pane.installDetail : ""
            isOn: root.pane !== null && root.pane.installsAutomatically
            enabled: root.pane !== null && root.pane.installEnabled
            onToggled: function(on) { root.pane.installsAutomatically = on }
        }
    }
}
