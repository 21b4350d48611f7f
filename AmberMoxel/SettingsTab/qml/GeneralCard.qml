import QtQuick
import AmberMoxel.Kit

// "General": starting at login, the prefix typed before template triggers, the task-bar entry,
// the appearance and the synced folder of the templates; its band shows the counters since the
// program opened.
TopicCard {
    id: card
    objectName: "general-card"
    section: 9
    model: app
    preview: Component { SinceOpened {} }

    TopicGroup {
        name: "Amber Moxel"
        width: card.width
        // Shows what the desktop holds, refused or not.
        StoredSwitchRow {
            objectName: "login-row"
            width: parent ? parent.width : 480
            setting: "login"
            isOn: app.loginEnabled
            onToggled: on => { if (generalCard) generalCard.setLogin(on) }
        }
        // A topic row whose detail is the warning of a shared trigger, or an example with a chip
        // (the company's line in place of the example while the managed file fixes the prefix).
        Item {
            id: prefixRow
            objectName: "prefix-row"
            readonly property string setting: "templatePrefix"
            readonly property var declared: app.settingRow(prefixRow.setting)
            readonly property bool fixed: app.fixed(prefixRow.setting)
            enabled: !prefixRow.fixed
            width: parent ? parent.width : 480
            implicitHeight: prefixColumn.implicitHeight + 32
            Accessible.role: Accessible.Grouping
            Accessible.name: prefixRow.declared.title
            Column {
                id: prefixColumn
                x: 20
                y: 16
                width: prefixRow.width - 40 - 176 - 16
                spacing: 2
                ParagraphText {
                    objectName: "title"
                    width: Math.min(implicitWidth, parent.width)
                    text: prefixRow.declared.title
                    font: Kit.systemFont(13.5, Font.Medium)
                    color: Colours.ink
                    lineHeightPoints: 20
                }
                TopicDetail {
                    objectName: "prefix-fixed"
                    width: parent.width
                    text: prefixRow.fixed ? "Your company has set this." : ""
                }
                TopicDetail {
                    objectName: "prefix-warning"
                    visible: generalCard !== null && generalCard.prefixWarning.length > 0
                    width: parent.width
                    text: generalCard ? generalCard.prefixWarning : ""
                    color: Colours.warningText
                }
                Row {
                    objectName: "prefix-example"
                    visible: !prefixRow.fixed && generalCard !== null && generalCard.prefixWarning.length === 0
                    spacing: 5
                    Accessible.role: Accessible.StaticText
                    Accessible.name: "Then the name, such as " + Kit.triggerSpoken(generalCard ? generalCard.templatePrefix : ";", "sig").replace("Shortcut ", "")
                    Text { anchors.verticalCenter: parent.verticalCenter; text: "Then the name, such as"; font: Kit.systemFont(13); color: Colours.inkNote; textFormat: Text.PlainText }
                    TriggerChip { anchors.verticalCenter: parent.verticalCenter; prefix: generalCard ? generalCard.templatePrefix : ";"; name: "sig"; size: 1 }
                }
            }
            PopUpMenu {
                objectName: "template-prefix"
                width: 176
                fills: true
                label: "Template prefix"
                entries: generalCard ? generalCard.prefixes : []
                selection: generalCard ? generalCard.templatePrefix : ";"
                anchors.right: parent.right
                anchors.rightMargin: 20
                anchors.verticalCenter: parent.verticalCenter
                onPicked: value => { if (generalCard) generalCard.templatePrefix = value }
            }
        }
        // Shows the setting the other way round: on keeps the window in the task bar.
        SettingSwitch {
            objectName: "task-bar-row"
            width: parent ? parent.width : 480
            setting: "hideDockIcon"
            isOn: generalCard ? generalCard.taskBar : false
            onToggled: on => { if (generalCard) generalCard.taskBar = on }
        }
        AppearanceRow {
            objectName: "appearance-row"
            width: parent ? parent.width : 480
            selection: app.appearance
            onPicked: value => { app.appearance = value }
        }
        // On only once the templates were moved: a cancelled or refused folder leaves it off.
        StoredSwitchRow {
            objectName: "synced-row"
            width: parent ? parent.width : 480
            setting: "syncedFolder"
            help: generalCard ? generalCard.syncDetail : ""
            enabled: generalCard !== null && generalCard.syncSwitchable
            isOn: generalCard ? generalCard.synced : false
            onToggled: on => { if (generalCard) generalCard.setSynced(on) }
        }
        TopicRow {
            objectName: "folder-row"
            visible: generalCard !== null && generalCard.folderLine.length > 0
            width: parent ? parent.width : 480
            title: "Folder"
            detail: generalCard ? generalCard.folderLine : ""
            BrandButton {
                objectName: "change-folder"
                // Not while the synced folder can't be reached.
                enabled: generalCard !== null && generalCard.folderThere
                text: "Change\u2026"
                kind: 1
                size: 2
                anchors.verticalCenter: parent.verticalCenter
                onClicked: if (generalCard) generalCard.changeFolder()
            }
            BrandButton {
                objectName: "show-folder"
                // Not while the synced folder can't be reached.
                enabled: generalCard !== null && generalCard.folderThere
                text: "Show in Files"
                kind: 1
                size: 2
                anchors.verticalCenter: parent.verticalCenter
                onClicked: if (generalCard) generalCard.showFolder()
            }
        }
        DeclaredSwitches {
            section: card.section
            group: "Amber Moxel"
        }
    }
}
