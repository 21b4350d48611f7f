import QtQuick
import AmberMoxel.Kit

// A compact button of the permission views: "ink" (filled) or "quiet" (outlined).
Rectangle {
    id: button
    property string title: ""
    property bool ink: false
    signal clicked()

    implicitWidth: label.implicitWidth + 20
    implicitHeight: 24
    radius: 6
    color: ink ? (area.pressed ? Colours.faded(Colours.inkButton, 0.85) : Colours.inkButton)
              : (area.pressed ? Colours.inkTint(0.08, Colours.look) : "transparent")
    border.width: 1
    border.color: ink ? Colours.inkButtonEdge : Colours.hairlineAt(0.15, Colours.look)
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
        color: button.ink ? Colours.onInkButton : Colours.ink
    }
    KeyboardRing { objectName: "focusRing"; visible: button.activeFocus; cornerRadius: button.radius }
    MouseArea {
        id: area
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: button.clicked()
    }
}
