import QtQuick
import QtQuick.Window
import AmberMoxel.Kit

// Looking after the built-in models on disk: the switch that keeps them up to date, and the
// model files downloaded before and no longer used, each removed only after a confirmation.
// The list is looked for again each time the section is shown.
Column {
    id: upkeep
    spacing: 22
    readonly property var leftovers: modelPage ? modelPage.leftovers : []
    readonly property var asking: modelPage ? modelPage.asking : ({})

    Component.onCompleted: if (modelPage) modelPage.findLeftovers()
    onVisibleChanged: if (visible && modelPage) modelPage.findLeftovers()

    PaperGroup {
        objectName: "updates-group"
        width: upkeep.width
        PaperSwitch {
            title: "Keep models up to date"
            detail: "A newer build downloads in the background and takes over when it\u2019s ready. Turn this off to choose when."
            identifier: "model-updates-automatic"
            isOn: modelPage ? modelPage.automatic : true
            onToggled: on => { if (modelPage) modelPage.automatic = on }
        }
    }

    PaperGroup {
        objectName: "free-space-group"
        visible: upkeep.leftovers.length > 0
        width: upkeep.width
        label: "Free up space"
        footnote: "Models Amber Moxel downloaded before and has no use for now. It removes one only when you say so."
        Repeater {
            // Not a row of the group itself: its rows are the delegates.
            visible: false
            model: upkeep.leftovers
            delegate: PaperRow {
                required property var modelData
                objectName: "leftover-" + modelData.id
                title: modelData.title
                detail: modelData.detail
                BrandButton {
                    objectName: "leftover-remove"
                    kind: 1
                    size: 2
                    text: "Remove\u2026"
                    Accessible.name: modelData.label
                    onClicked: if (modelPage) modelPage.ask(modelData.id)
                }
            }
        }
    }

    Window {
        id: confirmation
        objectName: "leftover-confirmation"
        visible: upkeep.asking.title !== undefined
        title: upkeep.asking.title || ""
        modality: Qt.ApplicationModal
        flags: Qt.Dialog
        width: 420
        height: content.implicitHeight + 40
        color: Colours.paper
        onClosing: close => { if (modelPage) modelPage.dismiss() }

        Column {
            id: content
            x: 20
            y: 20
            width: confirmation.width - 40
            spacing: 12
            focus: true
            Keys.onEscapePressed: if (modelPage) modelPage.dismiss()
            Text {
                objectName: "confirmation-title"
                width: content.width
                wrapMode: Text.Wrap
                text: upkeep.asking.title || ""
                font: Kit.systemFont(15, Font.DemiBold)
                color: Colours.ink
                textFormat: Text.PlainText
                Accessible.role: Accessible.Heading
                Accessible.name: text
            }
            Text {
                objectName: "confirmation-message"
                width: content.width
                wrapMode: Text.Wrap
                text: upkeep.asking.message || ""
                font: Kit.systemFont(13)
                color: Colours.ink2
                textFormat: Text.PlainText
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
            Row {
                anchors.right: parent.right
                spacing: 8
                BrandButton {
                    objectName: "confirmation-cancel"
                    kind: 1
                    size: 2
                    text: "Cancel"
                    onClicked: if (modelPage) modelPage.dismiss()
                }
                BrandButton {
                    objectName: "confirmation-remove"
                    kind: 1
                    size: 2
                    text: "Remove"
                    // It deletes files: the danger colour.
                    labelColor: Colours.danger
                    onClicked: if (modelPage) modelPage.removeAsked()
                }
            }
        }
    }
}
