import QtQuick
import AmberMoxel.Kit

// One library template pack: name, byline, description, chips (with the phrasebook that goes
// with it), up to three of its templates with the count of the rest, and a footer with "Show a
// few" and the teach control. `card` is the model's map of the pack; the card keeps no state.
PaperCard {
    id: root
    property var card: ({})
    property string prefix: ""
    signal preview()
    signal teach()
    selected: card.linked === true
    implicitHeight: Math.max(178, body.implicitHeight + 32 + 44)
    Accessible.role: Accessible.Grouping
    Accessible.name: card.name || ""

    Column {
        id: body
        x: 16
        y: 16
        width: root.width - 32
        height: root.height - 32
        spacing: 6
        Text {
            objectName: "pack-name"
            width: parent.width
            text: root.card.name || ""
            font: Kit.serif(18, Font.Medium)
            color: Colours.ink
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
        }
        Text {
            objectName: "pack-byline"
            width: parent.width
            text: root.card.byline || ""
            font: Kit.systemFont(12)
            color: Colours.ink3
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
        }
        Text {
            objectName: "pack-description"
            width: parent.width
            text: root.card.description || ""
            font: Kit.systemFont(12.5)
            color: Colours.ink2
            wrapMode: Text.Wrap
            maximumLineCount: 3
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }
        Flow {
            objectName: "pack-chips"
            width: parent.width
            spacing: 6
            visible: (root.card.chips || []).length > 0 || (root.card.phrasebook || "") !== ""
            Repeater {
                model: root.card.chips || []
                delegate: Item {
                    required property string modelData
                    implicitWidth: chipText.implicitWidth + 16
                    implicitHeight: 22
                    Rectangle { anchors.fill: parent; radius: height / 2; color: Colours.inkTint(0.07, Colours.look) }
                    Text { id: chipText; anchors.centerIn: parent; text: parent.modelData; font: Kit.systemFont(11.5, Font.DemiBold); color: Colours.ink2; textFormat: Text.PlainText }
                }
            }
            KitPhrasebookChip {
                objectName: "phrasebook-chip"
                visible: (root.card.phrasebook || "") !== ""
                name: root.card.phrasebook || ""
            }
        }
        Column {
            objectName: "pack-templates"
            width: parent.width
            spacing: 4
            visible: (root.card.templates || []).length > 0
            Repeater {
                model: root.card.templates || []
                delegate: Row {
                    required property var modelData
                    spacing: 8
                    width: body.width
                    TriggerChip { id: chip; prefix: root.prefix; name: modelData.trigger; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        width: body.width - chip.width - 8
                        anchors.verticalCenter: parent.verticalCenter
                        text: modelData.label
                        font: Kit.systemFont(12.5)
                        color: Colours.ink2
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        textFormat: Text.PlainText
                        Accessible.role: Accessible.StaticText
                        Accessible.name: text
                    }
                }
            }
            Text {
                objectName: "pack-more"
                visible: text !== ""
                text: root.card.more || ""
                font: Kit.systemFont(12)
                color: Colours.ink3
                textFormat: Text.PlainText
                Accessible.role: Accessible.StaticText
                Accessible.name: text
            }
        }
    }

    Item {
        id: footer
        x: 16
        width: root.width - 32
        height: 36
        y: root.height - 16 - height
        Rectangle { width: parent.width; height: 1; color: Colours.hairlineAt(0.07, Colours.look) }
        CopperLink {
            objectName: "show-a-few"
            visible: root.card.previewOffered === true
            enabled: root.card.previewLoading !== true
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 2
            text: root.card.previewLoading === true ? "Loading\u2026" : "Show a few"
            Accessible.name: "Show templates in " + (root.card.name || "")
            onClicked: root.preview()
        }
        LearnControl {
            objectName: "learn-control"
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            state: root.card.state || "canLearn"
            knows: "Knows this"
            name: root.card.name || ""
            onTeach: root.teach()
        }
    }
}
