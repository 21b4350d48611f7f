import QtQuick
import AmberMoxel.Kit

// One of three, by `state`: the teach button ("canLearn"), the learning label ("learning") or
// the badge with `knows` ("knows"; a newer version is not shown here).
Item {
    id: root
    property string state: "canLearn"
    property string knows: "Knows this"
    property string name
    property bool small: false
    signal teach()
    implicitWidth: shown.implicitWidth
    implicitHeight: shown.implicitHeight
    readonly property Item shown: state === "knows" ? badge : state === "learning" ? learning : button
    TeachButton {
        id: button
        objectName: "teach"
        visible: root.state === "canLearn"
        anchors.right: parent.right
        text: "Teach"
        symbol: "sparkles"
        symbolColor: Colours.triggerPrefix
        small: root.small
        Accessible.name: "Teach Moxel " + root.name
        HoverHandler { id: teachHover }
        ToolTipText { shown: teachHover.hovered; text: "Teach Moxel " + root.name }
        onClicked: root.teach()
    }
    LearningLabel {
        id: learning
        objectName: "learning"
        visible: root.state === "learning"
        anchors.right: parent.right
        small: root.small
    }
    KnowsBadge {
        id: badge
        objectName: "knows"
        visible: root.state === "knows"
        anchors.right: parent.right
        title: root.knows
        badgeHeight: 26
    }
}
