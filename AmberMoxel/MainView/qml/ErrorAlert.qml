import QtQuick
import AmberMoxel.Kit

// The alert over the main view while the app model has an error for the user: "Amber Moxel",
// the error, and "OK", which clears it (as does Escape).
Item {
    id: alert
    property string message
    signal dismissed()
    visible: message !== ""
    focus: visible
    // It takes the keys while it shows: Return, Enter and Escape close it, no other key gets past.
    onVisibleChanged: if (visible) forceActiveFocus()
    Keys.onPressed: event => {
        event.accepted = true
        if (event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Escape) alert.dismissed()
    }

    Rectangle {
        anchors.fill: parent
        color: Colours.shadow(0.18, Colours.look)
        // The view behind takes no clicks, hovers or wheel turns while the alert shows.
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            onWheel: wheel => wheel.accepted = true
        }
    }
    Item {
        objectName: "error-alert"
        anchors.centerIn: parent
        width: 360
        height: column.implicitHeight + 40
        Accessible.role: Accessible.AlertMessage
        Accessible.name: "Amber Moxel. " + alert.message
        PaperSurface { cornerRadius: 14; fill: Colours.paper; edge: Colours.edge; shadowY: 10; shadowBlur: 30; shadowColor: Colours.shadow(0.16, Colours.look) }
        Column {
            id: column
            x: 20
            y: 20
            width: parent.width - 40
            spacing: 10
            Text { text: "Amber Moxel"; font: Kit.systemFont(15, Font.DemiBold); color: Colours.ink; textFormat: Text.PlainText }
            Text { objectName: "error-text"; width: parent.width; wrapMode: Text.Wrap; text: alert.message; font: Kit.systemFont(13); color: Colours.ink2; textFormat: Text.PlainText }
            BrandButton { anchors.right: parent.right; text: "OK"; kind: 0; size: 2; onClicked: alert.dismissed() }
        }
    }
}
