import QtQuick
import AmberMoxel.Kit
import "../../Permissions/qml"

// Step four: the access suggestions need in other applications, with the desktop's checks and
// the repairs that exist, and a status line that says what is still missing; the privacy note
// under the rows stands whole in the wizard's fixed window, the rows' own details saying what
// this desktop needs.
Column {
    id: step
    spacing: 0

    // What is still missing, after the five applications suggestions reach: greyed until
    // Accessibility is on, then lit one after another.
    Reveal {
        order: 1
        width: step.width
        Row {
            objectName: "access-status-row"
            width: step.width
            topPadding: 14
            spacing: 14
            Row {
                objectName: "app-cluster"
                anchors.verticalCenter: statusLine.verticalCenter
                spacing: 6
                Accessible.ignored: true
                Repeater {
                    model: onboarding ? onboarding.clusterApps : []
                    delegate: AppIcon {
                        required property int index
                        required property string modelData
                        readonly property bool lit: onboarding ? onboarding.accessibilityOn : false
                        width: 22
                        height: 22
                        identifier: modelData
                        greyed: !lit
                        opacity: lit ? 1 : 0.4
                        scale: lit ? 1 : 0.88
                        Behavior on opacity { MotionAnimation { motion: Motion.Pop; beats: index } }
                        Behavior on scale { MotionAnimation { motion: Motion.Pop; beats: index } }
                    }
                }
            }
            Row {
                id: statusLine
                spacing: 8
                width: Math.max(0, step.width - 5 * 22 - 4 * 6 - 14)
                SymbolIcon {
                    visible: onboarding ? onboarding.accessReady : false
                    anchors.verticalCenter: parent.verticalCenter
                    name: "checkmark"
                    color: Colours.success
                    pointSize: 13
                    width: 16
                    height: 16
                }
                Text {
                    objectName: "access-status"
                    width: statusLine.width - (onboarding && onboarding.accessReady ? 24 : 0)
                    text: onboarding ? onboarding.accessStatus : ""
                    font: Kit.systemFont(13, Font.Medium)
                    // The reopen that continuing will do reads darker than what is still awaited.
                    color: !onboarding ? Colours.ink3 : onboarding.accessReady ? Colours.success
                                                      : onboarding.accessReopens ? Colours.ink2 : Colours.ink3
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
            }
        }
    }
    Item { width: 1; height: 14 }
    Reveal {
        order: 2
        width: step.width
        PermissionRows {
            objectName: "access-rows"
            width: step.width
            model: permissionRows
            noteSize: 12
            noteColor: Colours.ink2
            noteTopPadding: 12
        }
    }
}
