import QtQuick
import AmberMoxel.Kit
import "../../Permissions/qml"

// "Is Moxel working?": a band with the readiness, the next access step and three chips
// (Accessibility, Screen Recording, the model with its last response time), then the permission
// rows and the model that writes the suggestions with "Choose". The band eases in anew whenever
// the access state changes.
TopicCard {
    id: card
    objectName: "status-card"
    section: 0
    model: app
    preview: Component {
        Row {
            id: band
            objectName: "status-preview"
            spacing: 16
            width: parent ? parent.width : 500
            // Whenever the access state changes, the band's new headline, detail, chips and
            // step come in with the appear motion; at once under Reduce Motion.
            readonly property string accessState: app.permissions && app.permissions.state !== undefined ? app.permissions.state : ""
            onAccessStateChanged: {
                if (Appearance.reduceMotion) return
                opacity = 0
                easeIn.restart()
            }
            NumberAnimation {
                id: easeIn
                target: band
                property: "opacity"
                to: 1
                duration: Motion.seconds(Motion.Appear) * 1000 * Appearance.motionPace
                easing: Motion.easing(Motion.Appear)
            }
            Accessible.role: Accessible.Grouping
            Accessible.name: headline.text
            // The words keep at least 12 points (and the row's spacing) from the next access step.
            Column {
                objectName: "status-words"
                spacing: 12
                width: parent.width - 16 - 12 - (action.visible ? 16 + action.implicitWidth : 0)
                Column {
                    spacing: 2
                    width: parent.width
                    Text {
                        id: headline
                        objectName: "status-headline"
                        width: parent.width
                        wrapMode: Text.Wrap
                        text: statusCard ? statusCard.headline : ""
                        font: Kit.tracked(Kit.serif(22), -0.22)
                        color: Colours.ink
                        textFormat: Text.PlainText
                        Accessible.role: Accessible.Heading
                    }
                    Text {
                        objectName: "status-detail"
                        visible: text.length > 0
                        width: parent.width
                        wrapMode: Text.Wrap
                        text: statusCard ? statusCard.detail : ""
                        font: Kit.systemFont(13.5)
                        color: Colours.inkNote
                        textFormat: Text.PlainText
                    }
                }
                Flow {
                    spacing: 8
                    width: parent.width
                    StatusChip { objectName: "chip-accessibility"; text: "Accessibility"; tone: app.permissions.accessibilityGranted ? 0 : 1 }
                    StatusChip { objectName: "chip-screen"; text: "Screen reading"; tone: app.permissions.screenRecording ? 0 : 1 }
                    StatusChip { objectName: "chip-model"; text: statusCard ? statusCard.modelChip : ""; tone: 2 }
                }
            }
            AccessAction { id: action; model: statusPermissions; anchors.verticalCenter: parent.verticalCenter }
        }
    }

    Item {
        width: card.width
        height: permissionRows.implicitHeight + 18 + 18
        PermissionRows {
            id: permissionRows
            objectName: "status-permissions"
            x: 20
            y: 18
            width: card.width - 40
            model: statusPermissions
        }
        Binding { target: statusPermissions; property: "systemAccess"; value: statusCard ? statusCard.systemAccess : false; when: statusPermissions !== null }
    }
    TopicGroup {
        name: "Model"
        width: card.width
        TopicRow {
            objectName: "status-model"
            width: parent ? parent.width : 480
            title: statusCard ? statusCard.modelName : ""
            detail: statusCard ? statusCard.modelStatus : ""
            BrandButton {
                objectName: "choose-model"
                text: "Choose"
                kind: 1
                size: 2
                anchors.verticalCenter: parent.verticalCenter
                onClicked: if (statusCard) statusCard.chooseModel()
            }
        }
    }
}
