import QtQuick
import AmberMoxel.Kit
import "../../LibraryBrowser/qml"

// The state at the head of an extension's rail: being learned; known (the badge, the update while
// the library has a newer version, and Unlearn); turned off or only listed (Teach); or, for a
// community extension while extensions from other people are not allowed, the hint saying so.
Item {
    id: root
    property var state: ({})
    property QtObject rail: null
    readonly property string form: state.form || ""
    readonly property bool known: form === "known"
    implicitHeight: form === "learning" ? learning.implicitHeight
                  : known ? Math.max(knownRow.implicitHeight, unlearn.implicitHeight)
                  : form === "allowFirst" ? hint.implicitHeight : teach.height

    LearningLabel {
        id: learning
        objectName: "rail-learning"
        visible: root.form === "learning"
    }
    // The badge and the update pill; the pill goes under the badge where both do not fit beside Unlearn.
    Flow {
        id: knownRow
        visible: root.known
        width: root.width - unlearn.implicitWidth - 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 10
        KnowsBadge {
            id: badge
            objectName: "rail-known"
            title: "Moxel knows this"
        }
        WhatsNewPill {
            objectName: "rail-update"
            visible: root.state.update === true
            name: root.state.name || ""
            version: root.state.version || ""
            onLearn: if (root.rail) root.rail.update()
        }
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
        visible: root.form === "teach"
        text: "Teach"
        Accessible.name: "Teach Moxel " + (root.state.name || "")
        onClicked: if (root.rail) root.rail.teach()
        HoverHandler { id: teachHover }
        ToolTipText { shown: teachHover.hovered; text: "Teach Moxel " + (root.state.name || "") }
    }
    Column {
        id: hint
        objectName: "rail-allow-first"
        visible: root.form === "allowFirst"
        width: root.width
        spacing: 8
        AllowFirst {}
        Text {
            objectName: "rail-allow-first-text"
            width: parent.width
            text: root.state.hint || ""
            font: Kit.systemFont(13)
            color: Colours.inkNote
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
        }
    }
}
