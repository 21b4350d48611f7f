import QtQuick
import AmberMoxel.Kit

// The larger key face of settings rows: its label in the words of the caps (17 pt large, else 15,
// medium: "Tab", "Ctrl+F"), or while `recording` a copper dot and "Press a key"; at least 88 × 38 (large) or
// 40 × 30, with a 3-point lip under it (and 3 points of room for it below).
Item {
    id: root
    property string label
    property bool recording: false
    property bool hovering: false
    property bool large: false
    readonly property real r: large ? 9 : 7
    implicitWidth: Math.max(large ? 88 : 40, content.implicitWidth + 24)
    implicitHeight: Math.max(large ? 38 : 30, content.implicitHeight) + 3

    Item {
        id: face
        width: parent.width
        height: parent.height - 3
        Rectangle { objectName: "lip"; y: 3; width: parent.width; height: parent.height; radius: root.r; color: Colours.hairlineAt(0.16, Colours.look) }
        Rectangle { anchors.fill: parent; radius: root.r; color: Colours.key }
        Rectangle {
            anchors.fill: parent
            radius: root.r
            color: root.recording ? Colours.copperTint(0.16, Colours.look)
                                  : Colours.inkTint(root.hovering ? 0.05 : 0, Colours.look)
        }
        PaperShape {
            anchors.fill: parent
            radius: root.r
            stroke: root.recording ? 1.5 : 0.75
            strokeColor: root.recording ? Colours.copper : Colours.hairlineAt(0.28, Colours.look)
        }
        Row {
            id: content
            anchors.centerIn: parent
            spacing: 7
            StatusDot { visible: root.recording; tone: Colours.copper; anchors.verticalCenter: parent.verticalCenter }
            Text {
                visible: root.recording
                text: "Press a key"
                font: Kit.systemFont(13, Font.Medium)
                color: Colours.copper
            }
            Text {
                objectName: "keyWords"
                visible: !root.recording
                text: Kit.keyWords(root.label)
                font: Kit.systemFont(root.large ? 17 : 15, Font.Medium)
                color: Colours.ink
                textFormat: Text.PlainText
            }
        }
    }
}
