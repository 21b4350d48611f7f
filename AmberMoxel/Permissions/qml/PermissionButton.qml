import QtQuick

// A compact button of the permission views: "ink" (filled) or "quiet" (outlined).
Rectangle {
    id: button
    property string title: ""
    property bool ink: false
    signal clicked()

    implicitWidth: label.implicitWidth + 20
    implicitHeight: 24
    radius: 6
    color: ink ? (area.pressed ? "#3a332c" : "#1f1c19") : (area.pressed ? "#ece6dc" : "transparent")
    border.width: ink ? 0 : 1
    border.color: "#26000000"
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.onPressAction: button.clicked()
    Keys.onSpacePressed: button.clicked()

    Text {
        id: label
        anchors.centerIn: parent
        text: button.title
        font.pixelSize: 12
        font.weight: Font.Medium
        color: button.ink ? "#fbf8f3" : "#1f1c19"
    }
    MouseArea {
        id: area
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
}
