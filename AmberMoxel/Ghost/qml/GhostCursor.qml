import QtQuick
import AmberMoxel.Ghost

// The drawn caret of sample lines: it takes no width and reaches 0.17 × size below the baseline.
Item {
    id: cursor
    property real size: 15
    // Where the text baseline beside it falls, from the top of this item.
    readonly property real baselineGuide: height - 0.17 * size

    width: 0
    height: size * 1.08
    Accessible.ignored: true

    Rectangle {
        objectName: "bar"
        x: -width / 2
        width: 1.5
        height: parent.height
        radius: 0.75
        color: GhostPalette.copper
    }
}
