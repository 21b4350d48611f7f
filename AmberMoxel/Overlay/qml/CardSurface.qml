import QtQuick

// The rounded raised surface every card at the caret is drawn on: a 14-point radius, a faint
// edge, a soft shadow below, padded by `margin` so the shadow fits inside the window. Content
// goes into the surface and is clipped to its corners.
Item {
    id: surface
    property real margin: 24
    property bool solid: false
    property bool dark: false
    property bool reduceMotion: false
    default property alias content: inner.data

    // The shadow: a few widening layers standing in for a blur of 46 points 18 points down.
    Repeater {
        model: 6
        Rectangle {
            required property int index
            x: surface.margin - index * 3
            y: surface.margin + 18 * (index + 1) / 6 - index * 3
            width: surface.width - 2 * surface.margin + index * 6
            height: surface.height - 2 * surface.margin + index * 6
            radius: 14 + index * 3
            color: Qt.rgba(0, 0, 0, 0.22 / 6 / (1 + index * 0.5))
        }
    }
    Rectangle {
        id: body
        anchors.fill: parent
        anchors.margins: surface.margin
        radius: 14
        color: surface.dark ? Qt.rgba(0.165, 0.153, 0.141, surface.solid ? 1 : 0.96)
                            : Qt.rgba(0.984, 0.973, 0.953, surface.solid ? 1 : 0.96)
        border.width: 1
        border.color: surface.dark ? Qt.rgba(1, 1, 1, 0.126) : Qt.rgba(0, 0, 0, 0.09)
        clip: true
        Item {
            id: inner
            anchors.fill: parent
        }
    }
}
