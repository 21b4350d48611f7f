import QtQuick
import AmberMoxel.Kit

// The one control for the access need of the moment: a small spinner while access is being
// checked, else the button that takes the next step, else nothing.
Item {
    id: action
    property var model

    readonly property string kind: model ? model.accessActionKind : "none"
    implicitWidth: kind === "button" ? button.implicitWidth : (kind === "progress" ? 16 : 0)
    implicitHeight: kind === "none" ? 0 : 24
    visible: kind !== "none"

    Item {
        id: spinner
        visible: action.kind === "progress"
        width: 16
        height: 16
        anchors.verticalCenter: parent.verticalCenter
        Accessible.role: Accessible.Indicator
        Accessible.name: "Checking access"
        objectName: "checking-access"
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: "transparent"
            border.width: 2
            border.color: Colours.hairlineAt(0.2, Colours.look)
        }
        Rectangle {
            width: 4
            height: 4
            radius: 2
            color: Colours.ink
            x: parent.width / 2 - 2
            y: 0
        }
        RotationAnimator on rotation {
            from: 0
            to: 360
            duration: 900
            loops: Animation.Infinite
            running: spinner.visible
        }
    }
    PermissionButton {
        id: button
        visible: action.kind === "button"
        anchors.verticalCenter: parent.verticalCenter
        title: action.model ? action.model.accessActionTitle : ""
        ink: action.model ? action.model.accessActionInk : false
        onClicked: action.model.accessAction()
    }
}
