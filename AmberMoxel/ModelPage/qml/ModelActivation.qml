import QtQuick
import AmberMoxel.Kit

// A model that can be made the one that answers: a spinner while it loads, "In use" once it
// answers, else "Use".
Item {
    id: control
    property bool selected: false
    // A source that sends text off this computer.
    property bool remote: false
    signal activated()
    readonly property bool loading: selected && inference !== null && inference.loading
    readonly property bool inUse: selected && !loading && inference !== null && inference.ready
    implicitWidth: loading ? spinner.implicitWidth : (inUse ? pill.implicitWidth : button.implicitWidth)
    implicitHeight: 28

    LoadingSpinner {
        id: spinner
        objectName: "activation-spinner"
        anchors.verticalCenter: parent.verticalCenter
        anchors.right: parent.right
        visible: control.loading
        label: control.remote ? "Connecting to the model" : "Loading the model"
    }
    SettingsPill {
        id: pill
        anchors.verticalCenter: parent.verticalCenter
        anchors.right: parent.right
        visible: control.inUse
        text: "In use"
        symbol: "checkmark"
        fill: Colours.copperTint(0.12, Colours.look)
        color: Colours.copperText
    }
    BrandButton {
        id: button
        objectName: "activation-use"
        anchors.verticalCenter: parent.verticalCenter
        anchors.right: parent.right
        visible: !control.loading && !control.inUse
        kind: 1
        size: 2
        text: "Use"
        opacity: control.enabled ? 1 : 0.45
        Accessible.name: "Use this model"
        onClicked: if (control.enabled) control.activated()
    }
}
