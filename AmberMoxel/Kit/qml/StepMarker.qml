import QtQuick
import AmberMoxel.Kit

// A step's marker, 20 points: a filled ink circle with a tick when done, a copper ring with a
// copper dot when current, a faint ring for a step to come.
Item {
    id: marker
    property bool done: false
    property bool current: false
    width: 20
    height: 20

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: marker.done ? Colours.ink : "transparent"
        border.width: marker.done ? 0 : 1.5
        border.color: marker.current ? Colours.copper : Colours.hairlineAt(0.2, Colours.look)
    }
    Rectangle {
        visible: marker.current
        anchors.centerIn: parent
        width: 6
        height: 6
        radius: 3
        color: Colours.copper
    }
    Tick {
        visible: marker.done
        anchors.centerIn: parent
        width: 11
        height: 11
        color: Colours.onFill
    }
}
