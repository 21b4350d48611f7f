import QtQuick
import AmberMoxel.Kit

// The "Permissions" group of the settings status card: Accessibility and screen reading
// (when `model.systemAccess`), where notifications appear, the notification permission when
// the desktop shows them, and the privacy note underneath (13 px in ink3, 4 px below the rows,
// unless the view that shows the group draws it otherwise).
Column {
    id: group
    property var model
    property real noteSize: 13
    property color noteColor: Colours.ink3
    property real noteTopPadding: 4

    spacing: 4
    width: parent ? parent.width : 480
    Component.onCompleted: if (model && visible) model.rowsShown()
    onVisibleChanged: if (model && visible) model.rowsShown()

    Text {
        text: "Permissions"
        font.pixelSize: 11
        font.weight: Font.DemiBold
        font.capitalization: Font.AllUppercase
        color: Colours.ink3
        Accessible.role: Accessible.Heading
    }

    Rectangle {
        width: group.width
        height: rows.implicitHeight + 8
        radius: 10
        color: Colours.paper2
        border.width: 1
        border.color: Colours.hairline

        Column {
            id: rows
            x: 12
            y: 4
            width: parent.width - 24

            PermissionRow {
                objectName: "accessibility-row"
                width: rows.width
                visible: group.model ? group.model.systemAccess : false
                title: "Accessibility"
                granted: group.model ? group.model.accessibilityGranted : false
                detail: group.model ? group.model.accessibilityDetail : ""
                actionTitle: group.model ? group.model.accessibilityActionTitle : ""
                onAction: group.model.accessibilityAction()
            }
            PermissionRow {
                objectName: "screen-recording-row"
                width: rows.width
                visible: group.model ? group.model.systemAccess : false
                title: "Screen reading"
                granted: group.model ? (!group.model.screenRecordingNeedsReopen && group.model.screenRecordingGranted) : false
                detail: group.model ? group.model.screenRecordingDetail : ""
                actionTitle: group.model ? group.model.screenRecordingActionTitle : ""
                onAction: group.model.screenRecordingNeedsReopen ? group.model.reopen() : group.model.screenRecordingAction()
            }
            PermissionRow {
                id: channelRow
                objectName: "notifications-row"
                width: rows.width
                title: "Notifications"
                detail: group.model ? group.model.notificationsDetail : ""
                customTrailing: true
                trailing: Segmented {
                    id: segmented
                    objectName: "notice-channel"
                    compact: true
                    Accessible.name: "Where notifications appear"
                    options: [{ value: "menuBar", title: "In app" }, { value: "system", title: "Desktop" }]
                    selection: group.model ? group.model.channel : "menuBar"
                    onPicked: value => { if (group.model) group.model.channel = value }
                }
            }
            PermissionRow {
                objectName: "notification-permission-row"
                width: rows.width
                visible: group.model ? group.model.showNotificationPermission : false
                title: "Notification permission"
                granted: group.model ? group.model.notificationPermissionGranted : false
                detail: group.model ? group.model.notificationPermissionDetail : ""
                actionTitle: group.model ? group.model.notificationPermissionActionTitle : ""
                onAction: group.model.notificationPermissionAction()
            }
        }
    }

    // Room above the note beyond the group's spacing (a shown spacer has the spacing on both sides).
    Item {
        width: 1
        height: Math.max(0, group.noteTopPadding - group.spacing * 2)
        visible: height > 0
    }
    PermissionPrivacyNote {
        width: group.width
        model: group.model
        size: group.noteSize
        color: group.noteColor
    }
}
