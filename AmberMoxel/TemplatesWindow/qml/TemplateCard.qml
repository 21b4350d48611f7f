import QtQuick
import AmberMoxel.Kit

// The face of one template's card: the trigger chip, the label, a few lines of its text and how
// often it was used, on a paper card; `selected` for the template opened last.
PaperCard {
    id: card
    property string prefix
    property string trigger
    property string label
    // The text as styled text, chips coloured.
    property string text
    property int uses: 0
    implicitHeight: 150
    radius: 16

    Column {
        x: 16
        y: 14
        width: card.width - 32
        spacing: 8
        TriggerChip { prefix: card.prefix; name: card.trigger; size: 1 }
        Text {
            objectName: "card-label"
            width: parent.width
            text: card.label
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
            font: Kit.systemFont(14, Font.DemiBold)
            color: Colours.ink
        }
        Text {
            objectName: "card-preview"
            width: parent.width
            text: card.text
            wrapMode: Text.Wrap
            elide: Text.ElideRight
            maximumLineCount: 3
            textFormat: Text.StyledText
            font: Kit.systemFont(12.5)
            color: Colours.ink2
        }
    }
    Text {
        x: 16
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 12
        text: card.uses === 1 ? "Used once" : card.uses > 1 ? "Used " + card.uses + " times" : "Not used yet"
        font: Kit.systemFont(11.5)
        color: Colours.ink4
        textFormat: Text.PlainText
    }
}
