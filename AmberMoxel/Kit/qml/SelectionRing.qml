import QtQuick
import AmberMoxel.Kit

// The copper ring inside a selected card's outline (1.5 points); takes no clicks.
PaperShape {
    property bool shown: true
    property real cornerRadius: 16
    anchors.fill: parent
    visible: shown
    radius: cornerRadius
    stroke: 1.5
    strokeColor: Colours.copper
}
