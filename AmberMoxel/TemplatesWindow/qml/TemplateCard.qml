import QtQuick
import AmberMoxel.Kit

// The face of one template's card: the trigger chip and how often it was used, the label, a few
// lines of its text, and its foot, 178 high (the blank count and how long ago it was edited, and a warning
// when a blank runs into a word, or the page's note alone), on a paper card; `selected` for the
// template opened last.
PaperCard {
    id: card
    property string prefix
    property string trigger
    property string label
    // The text's words (`previewWords`) and the text on one line.
    property var words: []
    property string spoken
    property int uses: 0
    property string foot
    // The page's word on this template (another pack types its trigger), in place of the foot line.
    property string note
    property bool joins: false
    implicitHeight: 178
    radius: 16
    // The keyed card around the face reads the whole card as its name; nothing of the face is
    // an element of its own (the chip and the preview would otherwise be read a second time).
    Accessible.ignored: true

    Column {
        x: 16
        y: 14
        width: card.width - 32
        spacing: 6
        Item {
            width: parent.width
            height: chip.height
            TriggerChip { id: chip; prefix: card.prefix; name: card.trigger; size: 1; Accessible.ignored: true }
            // How often it was used, centred on its x-height beside the chip.
            OpticalLabel {
                objectName: "card-uses"
                visible: card.uses > 0
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: card.uses + "\u00D7"
                size: 11.5
                color: Colours.ink4
            }
        }
        // The title in the brand serif, on a line box of 22.8.
        Text {
            objectName: "card-label"
            width: parent.width
            height: 22.8
            verticalAlignment: Text.AlignVCenter
            text: card.label
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
            font: Kit.tracked(Kit.serif(19), -0.19)
            color: Colours.ink
        }
        TemplatePreview {
            objectName: "card-preview"
            width: parent.width
            lines: 3
            words: card.words
            spoken: card.spoken
            Accessible.ignored: true
        }
    }
    // The foot, under a faint rule.
    Rectangle {
        x: 16
        width: card.width - 32
        height: 1
        anchors.bottom: footRow.top
        anchors.bottomMargin: 9
        color: Colours.hairlineAt(0.06, Colours.look)
    }
    Row {
        id: footRow
        x: 16
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 12
        height: 16.675
        spacing: 6
        Text {
            objectName: "card-foot"
            anchors.verticalCenter: parent.verticalCenter
            text: card.note !== "" ? card.note : card.foot
            font: Kit.systemFont(11.5)
            color: card.note !== "" ? Colours.warning : Colours.ink4
            textFormat: Text.PlainText
        }
        Item {
            objectName: "card-joins"
            anchors.verticalCenter: parent.verticalCenter
            visible: card.joins && card.note === ""
            width: joinsRow.implicitWidth
            height: joinsRow.implicitHeight
            Row {
                id: joinsRow
                spacing: 3
                SymbolIcon { name: "exclamationmark.triangle"; pointSize: 10; color: Colours.warning; anchors.verticalCenter: parent.verticalCenter }
                Text { text: "Missing a space"; font: Kit.systemFont(11.5); color: Colours.warning; textFormat: Text.PlainText }
            }
            HoverHandler { id: joinsHover }
            ToolTipText { shown: joinsHover.hovered; text: "A blank runs into the word beside it. Open it to put a space in." }
        }
    }
}
