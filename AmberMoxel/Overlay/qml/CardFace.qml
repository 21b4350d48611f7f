import QtQuick
import AmberMoxel.Kit

// The face of a card at the caret: a rounded rectangle of the raised fill inside a hairline.
// Where no compositor blends (and with reduced transparency) both are opaque: the card's window
// is cut to this face there (`SuggestionPanel::cutToCard`) and shows its pixels as they are, so a
// translucent hairline would stand as a black frame around the card and a translucent fill would
// darken it. The hairline is then the colour it shows over the fill. Cards that paint their face
// themselves take `fill` and `edge` from one of these.
Rectangle {
    // The face's colours where a compositor blends: the fill and the hairline drawn over it.
    property color translucentFill: Colours.raised
    property color solidFill: Colours.raisedSolid
    property color line: Colours.hairline
    readonly property bool opaque: Appearance.opaque
    readonly property color fill: opaque ? solidFill : translucentFill
    readonly property color edge: opaque ? Qt.tint(fill, line) : line

    color: fill
    border.width: 1
    border.color: edge
}
