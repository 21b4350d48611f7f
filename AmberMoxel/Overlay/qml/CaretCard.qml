import QtQuick
import AmberMoxel.Kit

// A plain card at the caret: the surface with a line of text, used where a card only tells.
CardSurface {
    id: caretCard
    property string message: ""
    margin: card ? card.margin : 24
    solid: card ? card.solid : false
    Text {
        anchors.centerIn: parent
        text: caretCard.message
        font.pixelSize: 13
        color: Colours.ink
    }
}
