import QtQuick
import QtQuick.Window
import "../../Permissions/qml"

// The main window: whether suggestions can appear, the latest notice, and the permissions they
// need.
Window {
    id: root
    objectName: "main-window"
    title: "Amber Moxel"
    width: 520
    height: Math.max(320, content.implicitHeight + 48)
    minimumWidth: 420
    minimumHeight: 260
    color: shell && shell.dark ? "#1c1a18" : "#f4efe7"

    Column {
        id: content
        x: 24
        y: 24
        width: root.width - 48
        spacing: 18

        Text {
            text: "Amber Moxel"
            font.pixelSize: 22
            font.weight: Font.DemiBold
            color: shell && shell.dark ? "#f4efe7" : "#1f1c19"
            Accessible.role: Accessible.Heading
        }

        Text {
            objectName: "readiness"
            width: content.width
            wrapMode: Text.Wrap
            text: shell ? shell.readiness : ""
            font.pixelSize: 14
            color: shell && shell.dark ? "#d8d0c4" : "#4a443d"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Text {
            objectName: "notice"
            width: content.width
            visible: text !== ""
            wrapMode: Text.Wrap
            text: shell ? shell.notice : ""
            font.pixelSize: 14
            color: shell && shell.dark ? "#f0c987" : "#8a5a12"
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        PermissionRows {
            objectName: "permission-rows"
            width: content.width
            model: permissionRows
        }
    }
}
