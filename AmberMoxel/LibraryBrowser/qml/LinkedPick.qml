import QtQuick
import AmberMoxel.Kit

// The templates a library link picks from a pack: their rows (known ones marked while the picks
// are mixed), the names the pack lacks, the phrasebook that goes with it, and a teach control for
// just these. While the pack is read: a spinner with "Reading the pack…". `pick` is the model's map.
PaperCard {
    id: root
    property var pick: ({})
    property string prefix: ""
    signal teach()
    selected: true
    implicitHeight: Math.max(178, body.implicitHeight + 32 + 44)
    Accessible.role: Accessible.Grouping
    Accessible.name: pick.name || ""

    Column {
        id: body
        x: 16
        y: 16
        width: root.width - 32
        spacing: 6
        Text {
            objectName: "pick-name"
            width: parent.width
            text: root.pick.name || ""
            font: Kit.serif(18, Font.Medium)
            color: Colours.ink
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
        }
        Text {
            objectName: "pick-byline"
            width: parent.width
            text: root.pick.byline || ""
            font: Kit.systemFont(12)
            color: Colours.ink3
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        Row {
            objectName: "pick-reading"
            visible: root.pick.reading === true
            spacing: 8
            LibrarySpinner { anchors.verticalCenter: parent.verticalCenter; size: 12 }
            Text { text: "Reading the pack\u2026"; font: Kit.systemFont(12.5); color: Colours.ink3; textFormat: Text.PlainText }
        }
        Repeater {
            model: root.pick.rows || []
            delegate: Row {
                required property var modelData
                spacing: 8
                width: body.width
                TriggerChip { id: chip; prefix: root.prefix; name: modelData.trigger; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    width: body.width - chip.width - 16 - (known.visible ? known.width : 0)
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
                Row {
                    id: known
                    objectName: "row-knows"
                    visible: modelData.known === true
                    spacing: 3
                    anchors.verticalCenter: parent.verticalCenter
                    SymbolIcon { name: "checkmark"; pointSize: 11; color: Colours.successText; anchors.verticalCenter: parent.verticalCenter }
                    Text { text: "Knows this"; font: Kit.systemFont(11.5, Font.DemiBold); color: Colours.successText; textFormat: Text.PlainText }
                }
            }
        }
        Text {
            objectName: "pick-left-out"
            visible: text !== ""
            width: parent.width
            text: root.pick.leftOut || ""
            font: Kit.systemFont(12)
            color: Colours.ink3
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
        Item {
            width: 1
            height: 2
            visible: phrasebook.visible
        }
        KitPhrasebookChip {
            id: phrasebook
            objectName: "phrasebook-chip"
            visible: (root.pick.phrasebook || "") !== ""
            name: root.pick.phrasebook || ""
        }
    }

    Item {
        x: 16
        width: root.width - 32
        height: 36
        y: root.height - 16 - height
        visible: root.pick.reading !== true
        Rectangle { width: parent.width; height: 1; color: Colours.hairlineAt(0.07, Colours.look) }
        LearnControl {
            objectName: "learn-control"
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            state: root.pick.state || "canLearn"
            knows: root.pick.knowsText || "Knows this"
            name: root.pick.teachName || ""
            onTeach: root.teach()
        }
    }
}
