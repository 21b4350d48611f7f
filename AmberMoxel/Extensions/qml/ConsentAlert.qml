import QtQuick
import QtQuick.Window
import AmberMoxel.Kit
import "../../Permissions/qml"

// A question about an extension: its title, its explanation and the two answers. Closing the
// window (its close button, Escape or Ctrl+W) refuses.
Window {
    id: root
    objectName: "consent-alert"
    title: consentAlert ? consentAlert.title : ""
    modality: Qt.ApplicationModal
    flags: Qt.Dialog
    width: 420
    height: content.implicitHeight + 40
    minimumWidth: 320
    color: Colours.desk

    // The alert hides itself once no question is left.
    onClosing: function (close) {
        close.accepted = false
        root.choose(false)
    }

    ClosesByKeys { }

    function choose(allowed) {
        if (consentAlert) consentAlert.answer(allowed)
    }

    Column {
        id: content
        x: 20
        y: 20
        width: root.width - 40
        spacing: 12

        Text {
            objectName: "consent-title"
            width: content.width
            wrapMode: Text.Wrap
            text: consentAlert ? consentAlert.title : ""
            font.pixelSize: 15
            font.weight: Font.DemiBold
            color: Colours.ink
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }

        Text {
            objectName: "consent-detail"
            width: content.width
            wrapMode: Text.Wrap
            text: consentAlert ? consentAlert.detail : ""
            font.pixelSize: 13
            color: Colours.inkNote
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }

        Row {
            anchors.right: parent.right
            spacing: 8

            PermissionButton {
                objectName: "consent-refuse"
                title: consentAlert ? consentAlert.refuseLabel : ""
                onClicked: root.choose(false)
            }
            PermissionButton {
                objectName: "consent-allow"
                title: consentAlert ? consentAlert.allowLabel : ""
                ink: true
                onClicked: root.choose(true)
            }
        }
    }
}
