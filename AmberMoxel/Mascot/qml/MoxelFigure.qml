import QtQuick
import AmberMoxel.Kit
import AmberMoxel.Mascot

// The mascot at one of its places (home 168, pageEdge 70, tip 44, menuBar 42, wizard 60 points
// wide), with a soft ground shadow at home and at the page edge. One accessibility element,
// labelled with `label`, hidden when there is none.
Item {
    id: root
    property string place: "home"
    property string mood: "ready"
    property string label: ""
    property bool eyesClosed: false
    property string wearing: "AppIcon"
    property string reactionKind: ""
    property real reactionStart: -1

    readonly property real placeWidth: ({home: 168, pageEdge: 70, tip: 44, menuBar: 42, wizard: 60})[place] || 60
    readonly property real markHeight: placeWidth * 348 / 400
    readonly property bool shadowed: place === "home" || place === "pageEdge"
    implicitWidth: placeWidth
    implicitHeight: markHeight

    Accessible.role: Accessible.Graphic
    Accessible.name: label
    Accessible.ignored: label === ""

    // The ground shadow: an ellipse fading from its centre outwards, laid as nested ellipses.
    Item {
        id: shadow
        objectName: "moxel-shadow"
        visible: root.shadowed
        x: root.placeWidth * 0.08
        y: root.markHeight * 0.84
        width: root.placeWidth * 0.84
        height: root.markHeight * 0.2
        Repeater {
            model: 12
            Rectangle {
                required property int index
                readonly property real share: 1 - index / 12
                width: shadow.width * share
                height: shadow.height * share
                radius: height / 2
                anchors.centerIn: parent
                color: Colours.moxelShadow
                opacity: 1 / 12
                antialiasing: true
            }
        }
    }

    MoxelMark {
        objectName: "moxel-mark"
        anchors.centerIn: parent
        height: root.markHeight
        mood: root.mood
        eyesClosed: root.eyesClosed
        wearing: root.wearing
        reactionKind: root.reactionKind
        reactionStart: root.reactionStart
    }
}
