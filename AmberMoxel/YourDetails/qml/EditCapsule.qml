import QtQuick
import AmberMoxel.Kit

// The frame a detail's editor sits in while it is being written: a rounded field on the control
// colour, with a soft halo 3 points around it and a thin ring on its edge. It lies behind the
// editor; `shown` while the row is being edited. The whole capsule is the field's: the I-beam
// over it, and a click on its padding puts the caret at the end of `field`.
Item {
    id: capsule
    property bool shown: false
    property Item field: null
    visible: shown
    Rectangle {
        anchors.fill: parent
        anchors.margins: -3
        radius: 11
        color: Colours.editHalo
    }
    Rectangle {
        anchors.fill: parent
        radius: 8
        color: Colours.control
        border.color: Colours.editRing
        border.width: 1
    }
    MouseArea {
        objectName: "capsule-pointer"
        anchors.fill: parent
        enabled: capsule.field !== null
        cursorShape: Qt.IBeamCursor
        onPressed: {
            capsule.field.forceActiveFocus()
            capsule.field.cursorPosition = capsule.field.length
        }
    }
}
