import QtQuick
import AmberMoxel.Ghost

// The drawn Tab key cap of sample lines: outline, key face, bottom shade and the label.
Item {
    id: hint
    // The label's baseline from the top of the cap.
    readonly property real labelBaseline: label.y + label.baselineOffset

    implicitWidth: label.implicitWidth + 12
    implicitHeight: 20
    width: implicitWidth
    height: implicitHeight
    Accessible.ignored: true

    Rectangle {
        anchors.fill: parent
        anchors.margins: -1
        radius: 6
        color: GhostPalette.hairlineAt(0.15)
    }
    Rectangle {
        anchors.fill: parent
        radius: 5
        color: GhostPalette.key
        clip: true
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 1.5
            color: GhostPalette.hairlineAt(0.08)
        }
    }
    Text {
        id: label
        anchors.centerIn: parent
        text: qsTr("tab")
        font.pixelSize: 11  // 10.5 rounded to whole pixels
        font.weight: Font.DemiBold
        color: GhostPalette.ink4
    }
}
