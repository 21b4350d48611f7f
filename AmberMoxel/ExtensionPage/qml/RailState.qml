import QtQuick
import AmberMoxel.Kit

// The state of an installed extension at the head of its rail: known (the badge and Unlearn) or
// turned off (Teach, which turns it on again).
Item {
    id: root
    property var state: ({})
    property QtObject rail: null
    readonly property bool known: state.known === true
    implicitHeight: known ? Math.max(badge.height, unlearn.implicitHeight) : teach.height

    KnowsBadge {
        id: badge
        objectName: "rail-known"
        visible: root.known
        anchors.verticalCenter: parent.verticalCenter
        title: "Moxel knows this"
    }
    BrandButton {
        id: unlearn
        objectName: "rail-unlearn"
        visible: root.known
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        text: "Unlearn"
        kind: 1
        size: 1
        Accessible.name: "Unlearn " + (root.state.name || "")
        onClicked: if (root.rail) root.rail.unlearn()
        HoverHandler { id: unlearnHover }
        ToolTipText { shown: unlearnHover.hovered; text: root.state.unlearnHelp || "" }
    }
    TeachButton {
        id: teach
        objectName: "rail-teach"
        visible: !root.known
        text: "Teach"
        Accessible.name: "Teach Moxel " + (root.state.name || "")
        onClicked: if (root.rail) root.rail.teach()
        HoverHandler { id: teachHover }
        ToolTipText { shown: teachHover.hovered; text: "Teach Moxel " + (root.state.name || "") }
    }
}
