import QtQuick
import AmberMoxel.Kit

// The rounded raised surface every card at the caret is drawn on: the kit's raised surface with
// a 14-point radius, the edge at 0.09 and a soft shadow 18 points below (blur 46, alpha 0.22),
// padded by `margin` so the shadow fits inside the window. Its colours follow the program's look
// (`dark` tells which one). Content goes into the surface and is clipped to it.
Item {
    id: surface
    property real margin: 24
    property bool solid: false
    readonly property bool dark: Colours.look % 2 === 1
    property bool reduceMotion: false
    default property alias content: inner.data

    Item {
        id: body
        objectName: "cardBody"
        // The face's radius; where the scene graph clips to shapes the content is drawn through
        // it (SuggestionPanel.cpp), elsewhere clipped to its rectangle.
        readonly property real faceRadius: 14
        anchors.fill: parent
        anchors.margins: surface.margin
        RaisedSurface {
            objectName: "cardFill"
            cornerRadius: body.faceRadius
            solid: surface.solid
            edge: Colours.edgeAt(0.09, Colours.look)
            shadowY: 18
            shadowBlur: 46
            shadowAlpha: 0.22
        }
        Item {
            id: inner
            objectName: "cardContent"
            anchors.fill: parent
            clip: true
        }
    }
}
