import QtQuick
import AmberMoxel.Kit

// How a command is used, in numbered steps: type its slash name, add what it expects (when it
// says), press the accept key; and a button that runs the examples again.
Item {
    id: root
    property string name
    property bool hasUsage: false
    property string usage
    property string key
    signal again()
    implicitHeight: Math.max(54, Math.max(steps.height, 26) + 24)

    component Badge: Rectangle {
        property int number
        width: 24
        height: 24
        radius: 12
        color: Colours.copperTint(0.14, Colours.look)
        Text {
            anchors.centerIn: parent
            text: Number(parent.number).toLocaleString(Qt.locale(), "f", 0)
            font: Kit.systemFont(13, Font.Bold)
            color: Colours.copperText
        }
    }

    PaperSurface { cornerRadius: 14; fill: Colours.paper; edge: Colours.edgeAt(0.08, Colours.look); shadowY: 6; shadowBlur: 16; shadowAlpha: 0.05 }

    FlowLayout {
        id: steps
        objectName: "steps"
        x: 20
        anchors.verticalCenter: parent.verticalCenter
        width: Math.max(0, root.width - 20 - 14 - 12 - 26)
        spacing: 22
        lineSpacing: 10
        Row {
            objectName: "step-type"
            spacing: 9
            height: Math.max(28, implicitHeight)
            Accessible.role: Accessible.StaticText
            Accessible.name: "1 Type /" + root.name
            Badge { number: 1; anchors.verticalCenter: parent.verticalCenter }
            Text { anchors.verticalCenter: parent.verticalCenter; text: "Type"; font: Kit.systemFont(14); color: Colours.ink }
            TriggerChip { anchors.verticalCenter: parent.verticalCenter; prefix: "/"; name: root.name; size: 2 }
        }
        Row {
            objectName: "step-add"
            visible: root.hasUsage
            spacing: 9
            height: Math.max(28, implicitHeight)
            Accessible.role: Accessible.StaticText
            Accessible.name: "2 Add " + root.usage
            Badge { number: 2; anchors.verticalCenter: parent.verticalCenter }
            Text { id: addWord; anchors.verticalCenter: parent.verticalCenter; text: "Add"; font: Kit.systemFont(14); color: Colours.ink }
            // A long usage wraps within the strip rather than running past its edge.
            Text {
                objectName: "step-usage"
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(Math.ceil(usageMetrics.advanceWidth) + 1,
                                Math.max(0, steps.width - 24 - 9 - addWord.implicitWidth - 9))
                text: root.usage
                font: Kit.monoFont(13.5, 500)
                color: Colours.inkNote
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
                TextMetrics { id: usageMetrics; font: Kit.monoFont(13.5, 500); text: root.usage }
            }
        }
        Row {
            objectName: "step-press"
            spacing: 9
            height: Math.max(28, implicitHeight)
            Accessible.role: Accessible.StaticText
            Accessible.name: (root.hasUsage ? "3" : "2") + " Press " + root.key
            Badge { number: root.hasUsage ? 3 : 2; anchors.verticalCenter: parent.verticalCenter }
            Text { anchors.verticalCenter: parent.verticalCenter; text: "Press"; font: Kit.systemFont(14); color: Colours.ink }
            KeyCap { anchors.verticalCenter: parent.verticalCenter; key: root.key; capHeight: 22 }
        }
    }
    GlyphButton {
        objectName: "steps-again"
        anchors.right: parent.right
        anchors.rightMargin: 14
        anchors.verticalCenter: parent.verticalCenter
        symbol: "arrow.clockwise"
        label: "Run the examples again"
        size: 26
        onClicked: root.again()
    }
}
