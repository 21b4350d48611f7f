import QtQuick
import QtQuick.Window
import AmberMoxel.Kit

// Looking after the built-in models on disk: the switch that keeps them up to date, and the
// model files downloaded before and no longer used, each removed only after a confirmation.
// The list is looked for again each time the section is shown. Built from paper groups (the
// Model page, the Add-ons tab), or from a settings card's topic groups with `topics` set.
Column {
    id: upkeep
    // A settings card's groups: "Updates" and "Free up space" as topic groups.
    property bool topics: false
    spacing: topics ? 0 : 22
    readonly property var leftovers: modelPage ? modelPage.leftovers : []
    readonly property var asking: modelPage ? modelPage.asking : ({})

    Component.onCompleted: if (modelPage) modelPage.findLeftovers()
    onVisibleChanged: if (visible && modelPage) modelPage.findLeftovers()

    PaperGroup {
        objectName: "updates-group"
        visible: !upkeep.topics
        width: upkeep.width
        PaperSwitch {
            title: "Keep models up to date"
            detail: "A newer build downloads in the background and takes over when it\u2019s ready. Turn this off to choose when."
            // Only the switch on show carries it.
            identifier: upkeep.topics ? "" : "model-updates-automatic"
            isOn: modelPage ? modelPage.automatic : true
            onToggled: on => { if (modelPage) modelPage.automatic = on }
        }
    }

    PaperGroup {
        objectName: "free-space-group"
        visible: !upkeep.topics && upkeep.leftovers.length > 0
        width: upkeep.width
        label: "Free up space"
        footnote: "Models Amber Moxel downloaded before and has no use for now. It removes one only when you say so."
        Repeater {
            // Not a row of the group itself: its rows are the delegates.
            visible: false
            model: upkeep.topics ? [] : upkeep.leftovers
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

    TopicGroup {
        objectName: "updates-topic"
        visible: upkeep.topics
        width: upkeep.width
        name: "Updates"
        TopicSwitch {
            width: parent ? parent.width : 480
            title: "Keep models up to date"
            detail: "A newer build downloads in the background and takes over when it\u2019s ready. Turn this off to choose when."
            identifier: upkeep.topics ? "model-updates-automatic" : ""
            isOn: modelPage ? modelPage.automatic : true
            onToggled: on => { if (modelPage) modelPage.automatic = on }
        }
    }

    TopicGroup {
        objectName: "free-space-topic"
        visible: upkeep.topics && upkeep.leftovers.length > 0
        width: upkeep.width
        name: "Free up space"
        note: "Models Amber Moxel downloaded before and has no use for now. It removes one only when you say so."
        Repeater {
            model: upkeep.topics ? upkeep.leftovers : []
            delegate: TopicRow {
                required property var modelData
                objectName: "leftover-topic-" + modelData.id
                width: parent ? parent.width : 480
                title: modelData.title
                detail: modelData.detail
                BrandButton {
                    objectName: "leftover-remove"
                    anchors.verticalCenter: parent.verticalCenter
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
