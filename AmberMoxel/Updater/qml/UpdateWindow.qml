import QtQuick
import QtQuick.Window
import AmberMoxel.Kit
import "../../Permissions/qml"

// The updater's window: what was found, the download, and the install-and-relaunch button.
// Closing the window (its close button, Escape or Ctrl+W) puts the update off (a downloaded one
// installs when the program quits). Return and Enter press the default button (the filled one,
// else OK or Later); it has the keyboard focus, with its ring, whenever it changes or the window
// shows, so Space presses it too until Tab moves the focus on.
Window {
    id: root
    objectName: "update-window"
    title: "Software Update"
    flags: Qt.Dialog
    width: 420
    height: content.implicitHeight + 40
    minimumWidth: 320
    color: Colours.desk

    readonly property string phase: updates ? updates.state : "idle"
    readonly property bool working: phase === "checking" || phase === "downloading" || phase === "installing"
    readonly property Item defaultButton: download.visible ? download : relaunch.visible ? relaunch
                                          : later.visible ? later : null

    function focusDefault() { if (root.defaultButton) root.defaultButton.forceActiveFocus() }
    onDefaultButtonChanged: focusDefault()
    onVisibleChanged: if (visible) focusDefault()

    onClosing: function (close) {
        close.accepted = false
        if (updates) updates.later()
    }

    ClosesByKeys { }
    Shortcut {
        sequences: ["Return", "Enter"]
        context: Qt.WindowShortcut
        onActivated: if (root.defaultButton) root.defaultButton.clicked()
    }

    Column {
        id: content
        x: 20
        y: 20
        width: root.width - 40
        spacing: 12

        Text {
            objectName: "update-title"
            width: content.width
            wrapMode: Text.Wrap
            text: updates ? updates.title : ""
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: Colours.ink
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }

        Text {
            objectName: "update-detail"
            width: content.width
            wrapMode: Text.Wrap
            visible: text !== ""
            text: updates ? updates.detail : ""
            font.pixelSize: 13
            color: Colours.inkNote
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Row {
            anchors.right: parent.right
            spacing: 8

            PermissionButton {
                id: later
                objectName: "update-later"
                visible: !root.working
                title: root.phase === "found" && updates && updates.installable || root.phase === "ready" ? "Later" : "OK"
                onClicked: if (updates) updates.later()
            }
            PermissionButton {
                id: download
                objectName: "update-download"
                visible: root.phase === "found" && updates !== null && updates.installable
                title: "Install Update"
                ink: true
                onClicked: if (updates) updates.download()
            }
            PermissionButton {
                id: relaunch
                objectName: "SUStatusInstallAndRelaunch"
                visible: root.phase === "ready"
                title: "Install and Relaunch"
                ink: true
                onClicked: if (updates) updates.installAndRelaunch()
            }
        }
    }
}
