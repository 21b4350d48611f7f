import QtQuick
import AmberMoxel.Kit

// A pack learned in part, on its page: "Teach the rest" teaches the templates it was left
// without; while the pack is learned the learning label stands in its place. Nothing shows for a
// pack learned whole.
Item {
    id: root
    property var library: null
    property string packID
    // Read again whenever the library's state changes (its cards follow the store and the learning packs).
    readonly property var rest: library && packID.length > 0 ? (library.countLine, library.rest(packID)) : ({})
    readonly property bool shown: rest.name !== undefined
    readonly property bool learning: shown && rest.learning === true
    visible: shown
    implicitWidth: shown ? (learning ? label.implicitWidth : button.implicitWidth) : 0
    implicitHeight: 24
    TeachButton {
        id: button
        objectName: "teach-rest"
        visible: root.shown && !root.learning
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: "Teach the rest"
        symbol: "sparkles"
        symbolColor: Colours.triggerPrefix
        small: true
        Accessible.name: "Teach Moxel " + (root.shown ? root.rest.name : "")
        HoverHandler { id: hover }
        ToolTipText { shown: hover.hovered; text: "Teach Moxel " + (root.shown ? root.rest.name : "") }
        onClicked: root.library.teachRest(root.packID)
    }
    LearningLabel {
        id: label
        objectName: "teach-rest-learning"
        visible: root.learning
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        small: true
    }
}
