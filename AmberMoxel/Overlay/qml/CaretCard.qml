import QtQuick

// A plain card at the caret: the surface with a line of text, used where a card only tells.
CardSurface {
    property string message: ""
    margin: card ? card.margin : 24
    solid: card ? card.solid : false
    Text {
        anchors.centerIn: parent
        text: parent.parent ? parent.parent.message || "" : ""
        font.pixelSize: 13
        color: "#1f1c19"
    }
}
