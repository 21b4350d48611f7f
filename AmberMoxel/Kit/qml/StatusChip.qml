import QtQuick
import AmberMoxel.Kit

// A state in a capsule, 26 points tall, 11 points in at each end: `tone` 0 ok (a check mark,
// success text on a success tint), 1 warning (an exclamation mark, warning text on warning at
// 0.14), 2 plain (ink on an ink tint, no symbol). A new tone crosses over with the appear motion
// (at once under Reduce Motion). Read as its text.
Item {
    id: root
    property string text
    property int tone: 2
    readonly property color ink: tone === 0 ? Colours.successText : tone === 1 ? Colours.warningText : Colours.ink
    implicitWidth: row.implicitWidth + 22
    implicitHeight: 26
    Accessible.role: Accessible.StaticText
    Accessible.name: text
    Rectangle {
        objectName: "capsule"
        anchors.fill: parent
        radius: height / 2
        color: root.tone === 0 ? Colours.successTint(0.1, Colours.look)
             : root.tone === 1 ? Colours.faded(Colours.warning, 0.14) : Colours.inkTint(0.06, Colours.look)
        Behavior on color { MotionColorAnimation { motion: Motion.Appear } }
    }
    Row {
        id: row
        x: 11
        height: parent.height
        spacing: 5
        SymbolIcon {
            objectName: "symbol"
            visible: root.tone !== 2
            name: root.tone === 0 ? "checkmark" : "exclamationmark"
            pointSize: 10.5
            weight: Font.Bold
            color: root.ink
            anchors.verticalCenter: parent.verticalCenter
            Behavior on color { MotionColorAnimation { motion: Motion.Appear } }
        }
        Text {
            objectName: "label"
            text: root.text
            font: Kit.systemFont(12.5, Font.DemiBold)
            color: root.ink
            maximumLineCount: 1
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
            Behavior on color { MotionColorAnimation { motion: Motion.Appear } }
        }
    }
}
