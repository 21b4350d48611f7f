import QtQuick

// The accept-key cap after a suggestion: outline, face, bottom shade and centred label.
Item {
    id: cap
    property string label: ""
    property real labelSize: 10
    property real radius: 4
    property bool dark: false
    property bool shown: false
    // False where nothing translucent can blend with the field below: the outline and the shade
    // are then drawn opaque, as they would look over a plain field, with hard edges.
    property bool blended: true
    property real fadeDuration: 120

    visible: opacity > 0
    opacity: shown ? 1 : 0
    Behavior on opacity {
        NumberAnimation {
            duration: cap.shown ? cap.fadeDuration : 0
            easing.type: Easing.OutCubic
        }
    }

    Rectangle {
        anchors.fill: parent
        anchors.margins: -1
        radius: cap.radius + 1
        antialiasing: cap.blended
        color: "transparent"
        border.width: 1
        border.color: cap.blended ? (cap.dark ? Qt.rgba(1, 1, 1, 0.18) : Qt.rgba(0, 0, 0, 0.15))
                                  : (cap.dark ? "#474747" : "#d9d9d9")
    }
    Rectangle {
        anchors.fill: parent
        radius: cap.radius
        antialiasing: cap.blended
        color: cap.dark ? "#3a3632" : "#ffffff"
        Rectangle {
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            height: 1.5
            radius: cap.radius
            antialiasing: cap.blended
            color: cap.blended ? (cap.dark ? Qt.rgba(0, 0, 0, 0.35) : Qt.rgba(0, 0, 0, 0.08))
                               : (cap.dark ? "#262321" : "#ebebeb")
        }
    }
    Text {
        anchors.centerIn: parent
        text: cap.label
        font.pixelSize: Math.max(1, cap.labelSize)
        color: cap.dark ? "#d8d2ca" : "#6b655e"
    }
}
