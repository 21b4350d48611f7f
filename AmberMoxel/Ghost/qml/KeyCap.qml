import QtQuick
import AmberMoxel.Ghost

// One key cap of the design kit: a key name drawn on a small raised key.
Item {
    id: cap
    property string key: ""
    property bool isPressed: false
    property real capHeight: 22
    readonly property string shown: display(key)

    // The cap name of a key.
    function display(name) {
        const lower = name.toLowerCase()
        if (lower === "tab" || name === "⇥") return "tab"
        if (lower === "escape" || lower === "esc") return "esc"
        if (lower === "return" || lower === "enter" || name === "↩") return "return"
        if (lower === "space") return "space"
        return name
    }

    implicitWidth: Math.max(capHeight, label.implicitWidth + 12)
    implicitHeight: capHeight
    width: implicitWidth
    height: implicitHeight

    Rectangle {
        anchors.fill: parent
        anchors.margins: -1
        radius: 6
        color: GhostPalette.hairlineAt(0.15)
    }
    Rectangle {
        anchors.fill: parent
        anchors.topMargin: cap.isPressed ? 1 : 0
        radius: 5
        color: GhostPalette.key
        clip: true
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: cap.isPressed ? 0.5 : 1.5
            color: GhostPalette.hairlineAt(0.08)
        }
    }
    Text {
        id: label
        anchors.centerIn: parent
        text: cap.shown
        font.pixelSize: 11
        font.weight: Font.DemiBold
        color: GhostPalette.ink2
    }
}
