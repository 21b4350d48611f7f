import QtQuick
import QtQuick.Controls.Basic as Controls
import AmberMoxel.Kit

// One application of the Apps section: its icon, name and state (in the warning colour while a
// setup step waits, green once it works), then the cloud button (while a cloud service gets
// text), the information button with its popover, the remove button and the suggestions switch.
TopicRow {
    id: row
    property var entry: ({})
    readonly property string appID: entry.id || ""
    readonly property string name: entry.name || ""
    readonly property var notes: entry.notes || []
    objectName: "app-row-" + appID
    title: name
    detail: entry.status || ""
    detailColor: entry.setup ? Colours.warningText : entry.works ? Colours.successText : Colours.inkNote
    detailTip: notes.length > 0 ? notes[0] : appID
    lead: Component {
        AppIcon { width: 30; height: 30; identifier: row.appID; opacity: row.entry.off ? 0.5 : 1 }
    }

    GlyphButton {
        objectName: "cloud"
        visible: (row.entry.cloud || "") !== ""
        size: 24
        symbol: "cloud"
        opacity: row.entry.cloud === "on" ? 1 : 0.55
        label: !appsCard ? "" : row.entry.cloud === "on"
               ? "Text from " + row.name + " may be sent to " + appsCard.recipient + ". Click to stop."
               : "Allow text from " + row.name + " to be sent to " + appsCard.recipient
        Accessible.name: !appsCard ? "" : row.entry.cloud === "on"
               ? "Stop sending text from " + row.name + " to " + appsCard.recipient
               : "Allow text from " + row.name + " to " + appsCard.recipient
        anchors.verticalCenter: parent.verticalCenter
        onClicked: if (appsCard) appsCard.allowCloud(row.appID, row.entry.cloud !== "on")
    }
    GlyphButton {
        id: infoButton
        objectName: "info"
        visible: row.notes.length > 0 || row.entry.setup === true
        size: 24
        symbol: row.entry.setup ? "exclamationmark" : "info.circle"
        color: row.entry.setup ? Colours.warningText : Colours.ink2
        label: row.notes.length > 0 ? row.notes[0] : row.entry.status || ""
        Accessible.name: "About " + row.name
        anchors.verticalCenter: parent.verticalCenter
        onClicked: if (appsCard) appsCard.toggleInfo(row.appID)
        Controls.Popup {
            id: popover
            objectName: "info-popover"
            x: infoButton.width + 6
            y: -16
            width: 300
            padding: 16
            visible: appsCard !== null && appsCard.infoShown === row.appID && row.appID !== ""
            closePolicy: Controls.Popup.CloseOnEscape | Controls.Popup.CloseOnPressOutside
            // It settles into place beside its button as it opens: at once under Reduce Motion.
            readonly property real settling: Appearance.reduceMotion ? 0 : Motion.seconds(Motion.Move) * 1000 * Appearance.motionPace
            transformOrigin: Controls.Popup.Left
            enter: Transition {
                NumberAnimation { property: "opacity"; from: 0; to: 1; duration: popover.settling; easing: Motion.easing(Motion.Move) }
                NumberAnimation { property: "scale"; from: 0.97; to: 1; duration: popover.settling; easing: Motion.easing(Motion.Move) }
            }
            onClosed: if (appsCard && appsCard.infoShown === row.appID) appsCard.infoShown = ""
            background: PaperSurface { cornerRadius: 10; fill: Colours.paper2; edge: Colours.hairlineAt(0.14, Colours.look) }
            contentItem: Column {
                spacing: 10
                Text { text: row.name; font: Kit.systemFont(13, Font.DemiBold); color: Colours.ink; textFormat: Text.PlainText }
                Repeater {
                    model: row.notes
                    delegate: Text {
                        required property string modelData
                        width: 300 - 32
                        wrapMode: Text.Wrap
                        text: modelData
                        font: Kit.systemFont(12)
                        color: Colours.ink
                        textFormat: Text.PlainText
                    }
                }
                BrandButton {
                    objectName: "enable-editor"
                    visible: row.entry.needsEnabling === true
                    text: "Enable accessibility mode"
                    size: 2
                    onClicked: if (appsCard) appsCard.enableEditor(row.appID)
                }
                Row {
                    visible: row.entry.ownSpelling === true
                    width: 300 - 32
                    spacing: 10
                    Text {
                        width: parent.width - 10 - 38
                        text: "Moxel\u2019s Spelling & Grammar here too"
                        font: Kit.systemFont(12, Font.Medium)
                        color: Colours.ink
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    AppSwitch {
                        objectName: "moxel-spelling"
                        label: "Moxel\u2019s Spelling & Grammar in " + row.name + " too"
                        checked: row.entry.moxelSpelling === true
                        onToggled: on => { if (appsCard) appsCard.setMoxelSpelling(row.appID, on) }
                    }
                }
                BrandButton {
                    objectName: "screen-button"
                    visible: row.entry.needsScreen === true
                    text: row.entry.screenButton || ""
                    size: 2
                    onClicked: if (appsCard) appsCard.readScreen()
                }
                TextEdit {
                    readOnly: true
                    selectByMouse: true
                    text: row.appID
                    font: Kit.systemFont(12)
                    color: Colours.ink3
                    textFormat: TextEdit.PlainText
                }
            }
        }
    }
    GlyphButton {
        objectName: "remove"
        size: 24
        symbol: "minus"
        label: "Remove from this list. It comes back the next time you switch to it."
        Accessible.name: "Remove " + row.name + " from the list"
        anchors.verticalCenter: parent.verticalCenter
        onClicked: if (appsCard) appsCard.forget(row.appID)
    }
    AppSwitch {
        objectName: "suggestions"
        label: "Suggestions in " + row.name
        checked: row.entry.off !== true
        anchors.verticalCenter: parent.verticalCenter
        onToggled: on => { if (appsCard) appsCard.setOn(row.appID, on) }
    }
}
