import QtQuick
import AmberMoxel.Kit

// Sharing one template: the header (title, trigger, label), the company section when this
// computer belongs to a named company (the reach sentence, three steps, the send control and its
// status line, the link about team templates), the synced-folder row and the two buttons.
// `share` is the SharePopoverModel.
Column {
    id: root
    property var share: null
    readonly property string company: share ? share.company : ""
    objectName: "sharePopover"
    width: 384
    spacing: 0

    component Section: Item {
        default property alias content: body.data
        width: root.width
        height: body.implicitHeight + 15 + 14
        Rectangle { width: parent.width; height: 1; color: Colours.hairlineAt(0.08, Colours.look) }
        Column { id: body; x: 18; y: 15; width: parent.width - 36; spacing: 0 }
    }
    component Step: Row {
        id: step
        property int number: 1
        property string sentence
        property string chip
        spacing: 10
        Accessible.role: Accessible.StaticText
        Accessible.name: number + ". " + sentence + (chip !== "" ? " " + (root.share ? root.share.prefix : "") + chip : "")
        Rectangle {
            width: 20; height: 20; radius: 10
            color: Colours.copperTint(0.12, Colours.look)
            Accessible.ignored: true
            Text { anchors.centerIn: parent; text: step.number; font: Kit.systemFont(11, Font.Bold); color: Colours.copperText }
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: step.sentence
            font: Kit.systemFont(12.5)
            color: Colours.inkNote
            textFormat: Text.PlainText
            Accessible.ignored: true
        }
        TriggerChip {
            visible: step.chip !== ""
            anchors.verticalCenter: parent.verticalCenter
            size: 0
            prefix: root.share ? root.share.prefix : ""
            name: step.chip
            Accessible.ignored: true
        }
    }

    // Header.
    Item {
        width: root.width
        height: 16 + 24 + 14
        Row {
            x: 18; y: 16
            width: root.width - 36
            height: 24
            spacing: 10
            Text {
                id: title
                objectName: "shareTitle"
                text: "Share"
                font: Kit.systemFont(14, Font.DemiBold)
                color: Colours.ink
                anchors.verticalCenter: parent.verticalCenter
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            TriggerChip {
                id: chip
                anchors.verticalCenter: parent.verticalCenter
                size: 0
                prefix: root.share ? root.share.prefix : ""
                name: root.share ? root.share.trigger : ""
            }
            Text {
                objectName: "shareLabel"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.max(0, parent.width - title.width - chip.width - 20)
                text: root.share ? root.share.label : ""
                elide: Text.ElideRight
                maximumLineCount: 1
                font: Kit.systemFont(13)
                color: Colours.ink2
                textFormat: Text.PlainText
            }
        }
    }

    // The company.
    Section {
        objectName: "shareCompany"
        visible: root.company !== ""
        Column {
            id: companyBody
            width: parent.width
            spacing: 0
            Eyebrow { text: "With " + root.company; dot: 0 }
            Item { width: 1; height: 8 }
            TextEdit {
                objectName: "shareReach"
                width: parent.width
                readOnly: true
                selectByMouse: true
                wrapMode: Text.Wrap
                text: root.share ? root.share.reach : ""
                font: Kit.systemFont(13)
                color: Colours.inkBody
                textFormat: TextEdit.PlainText
            }
            Item { width: 1; height: 12 }
            Column {
                spacing: 8
                Step { number: 1; sentence: "You send it to the admins" }
                Step { number: 2; sentence: "An admin adds it on the admin page" }
                Step { number: 3; sentence: "Everyone at " + root.company + " can type"; chip: root.share ? root.share.trigger : "" }
            }
            Item { width: 1; height: 14 }
            Text {
                objectName: "shareTooLong"
                visible: text !== ""
                width: parent.width
                wrapMode: Text.Wrap
                text: root.share ? root.share.tooLong : ""
                font: Kit.systemFont(12.5)
                color: Colours.inkNote
                textFormat: Text.PlainText
            }
            Column {
                visible: root.share !== null && root.share.tooLong === ""
                width: parent.width
                spacing: 10
                readonly property string sendState: root.share ? root.share.sending : "ready"
                BrandButton {
                    objectName: "shareSend"
                    visible: parent.sendState === "ready" || (parent.sendState === "failed" && root.share.retry)
                    width: parent.width
                    kind: 0
                    text: parent.sendState === "failed" ? "Try Again" : "Send to " + root.company + "\u2019s admins"
                    HoverHandler { id: help1 }
                    ToolTipText { shown: help1.hovered; text: "Sends it to the admin page, for " + root.company + "\u2019s admins to add to a team pack" }
                    onClicked: root.share.send()
                }
                Row {
                    objectName: "shareSending"
                    visible: parent.sendState === "sending"
                    height: 32
                    spacing: 7
                    Accessible.role: Accessible.StaticText
                    Accessible.name: "Sending\u2026"
                    Item {
                        id: spinner
                        width: 12; height: 12
                        anchors.verticalCenter: parent.verticalCenter
                        Accessible.ignored: true
                        Rectangle { anchors.fill: parent; radius: 6; color: "transparent"; border.width: 2; border.color: Colours.hairlineAt(0.16, Colours.look) }
                        Rectangle { width: 4; height: 4; radius: 2; x: 4; y: 0; color: Colours.copperText }
                        RotationAnimator on rotation { from: 0; to: 360; duration: 700; loops: Animation.Infinite; running: spinner.visible }
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Sending\u2026"
                        font: Kit.systemFont(12.5, Font.DemiBold)
                        color: Colours.copperText
                        Accessible.ignored: true
                    }
                }
                KnowsBadge {
                    objectName: "shareSent"
                    visible: parent.sendState === "sent"
                    width: parent.width
                    badgeHeight: 32
                    title: "Sent to " + root.company + "\u2019s admins"
                }
                TextEdit {
                    objectName: "shareStatus"
                    width: parent.width
                    readOnly: true
                    selectByMouse: true
                    wrapMode: Text.Wrap
                    text: root.share ? root.share.status : ""
                    font: Kit.systemFont(12.5)
                    color: root.share && root.share.statusWarning ? Colours.warningText : Colours.inkNote
                    textFormat: TextEdit.PlainText
                }
            }
            Item { width: 1; height: 10 }
            WebLink {
                objectName: "shareHowItWorks"
                title: "How team templates work"
                url: root.share ? root.share.howTeamsWork : ""
            }
        }
    }

    // The synced folder.
    Section {
        Item {
            width: parent.width
            height: Math.max(syncWords.implicitHeight, syncSwitch.height)
            SymbolIcon {
                name: "folder"; pointSize: 14; color: Colours.ink2
                width: 16
                anchors.verticalCenter: parent.verticalCenter
                Accessible.ignored: true
            }
            Column {
                id: syncWords
                x: 28
                width: parent.width - 28 - syncSwitch.width - 8
                anchors.verticalCenter: parent.verticalCenter
                Text { text: "Your other computers"; font: Kit.systemFont(13.5); color: Colours.ink }
                Text {
                    objectName: "shareSyncLine"
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: root.share ? root.share.syncLine : ""
                    font: Kit.systemFont(12)
                    color: Colours.ink3
                    textFormat: Text.PlainText
                }
            }
            AppSwitch {
                id: syncSwitch
                identifier: "shareSync"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                label: "Keep in a synced folder"
                checked: root.share ? root.share.synced : false
                enabled: root.share ? root.share.syncSwitchable : false
                // The switch shows the store's state again, whatever the turn came to: a
                // cancelled folder choice or a failed move leaves it off.
                onToggled: on => {
                    root.share.setSynced(on)
                    syncSwitch.checked = Qt.binding(() => root.share ? root.share.synced : false)
                }
            }
        }
    }

    // The buttons.
    Section {
        Row {
            width: parent.width
            spacing: 8
            BrandButton {
                objectName: "shareExport"
                width: (parent.width - 8) / 2
                kind: 1
                text: "Export a file\u2026"
                symbol: "doc"
                HoverHandler { id: help2 }
                ToolTipText { shown: help2.hovered; text: "Saves it as a pack file, which Amber Moxel learns with Teach from File\u2026" }
                onClicked: root.share.exportFile()
            }
            BrandButton {
                objectName: "shareCopy"
                width: (parent.width - 8) / 2
                kind: 1
                readonly property bool copied: root.share ? root.share.copied : false
                text: copied ? "Copied" : "Copy the text"
                symbol: copied ? "checkmark" : "doc.on.doc"
                HoverHandler { id: help3 }
                ToolTipText { shown: help3.hovered; text: "Copies what it types, each blank as it starts" }
                onClicked: root.share.copyText()
            }
        }
    }
}
