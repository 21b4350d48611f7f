import QtQuick
import AmberMoxel.Ghost

// The strip of key caps with labels along the bottom of a list card.
// `keys`: a list of { keys: [names], label: text }; the children go to the far end.
Rectangle {
    id: bar
    property var keys: []
    property real trailingInset: 16
    default property alias trailing: trailingSlot.data

    implicitHeight: 40
    height: 40
    color: GhostPalette.paper2

    Row {
        id: entries
        objectName: "entries"
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        Repeater {
            model: bar.keys
            Row {
                id: entry
                required property var modelData
                required property int index
                objectName: "entry" + index
                spacing: 8
                leftPadding: index > 0 ? 10 : 0
                Repeater {
                    model: entry.modelData.keys
                    KeyCap {
                        required property string modelData
                        key: modelData
                        capHeight: 22
                        anchors.verticalCenter: parent ? parent.verticalCenter : undefined
                    }
                }
                Text {
                    text: entry.modelData.label
                    font.pixelSize: 12
                    color: GhostPalette.ink2
                    // Centred optically for 13-point text: on half the height of its "x".
                    anchors.verticalCenter: parent.verticalCenter
                    anchors.verticalCenterOffset: metrics.height / 2 - metrics.ascent + metrics.xHeight / 2
                    FontMetrics { id: metrics; font.pixelSize: 13 }
                }
            }
        }
    }
    Item {
        id: trailingSlot
        anchors.right: parent.right
        anchors.rightMargin: bar.trailingInset
        anchors.verticalCenter: parent.verticalCenter
        width: childrenRect.width
        height: childrenRect.height
    }
    Rectangle {
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        height: 1
        color: GhostPalette.hairline
    }
}
