import QtQuick
import AmberMoxel.Kit
import "../../Permissions/qml"

// Step four: the access suggestions need in other applications, with the desktop's checks and
// the repairs that exist, and a status line that says what is still missing.
Column {
    id: step
    spacing: 0

    Reveal {
        order: 1
        width: step.width
        Lead {
            width: step.width
            text: "Amber Moxel reads the text field you\u2019re typing in and types what you accept. On this desktop that takes the accessibility bus and an X11 session."
        }
    }
    Item { width: 1; height: 12 }
    Reveal {
        order: 2
        width: step.width
        PermissionRows {
            objectName: "access-rows"
            width: step.width
            model: permissionRows
        }
    }
    Reveal {
        order: 3
        width: step.width
        Row {
            topPadding: 12
            spacing: 8
            SymbolIcon {
                visible: onboarding ? onboarding.accessReady : false
                name: "checkmark"
                color: Colours.success
                pointSize: 13
                width: 16
                height: 16
            }
            Text {
                objectName: "access-status"
                text: onboarding ? onboarding.accessStatus : ""
                font: Kit.systemFont(12.5)
                color: onboarding && onboarding.accessReady ? Colours.success : Colours.ink3
                textFormat: Text.PlainText
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }
}
