import QtQuick
import AmberMoxel.Kit

// The spotlight's demo line: the command's chip, the argument typed behind a copper caret, the
// answer in grey and the Tab key, on a paper2 box. The state comes from `line` (a DemoLine),
// which plays only while the row can be seen and stays finished under Reduce Motion; the Tab key
// goes down with the appear motion, as if the user pressed it. Read as one element that says the
// whole example. Not interactive.
Item {
    id: root
    property QtObject line: null
    readonly property bool still: Appearance.reduceMotion
    // As the answer comes, the caret fades out and the answer in with the appear motion, and the
    // Tab key goes down with it; as a cycle starts they are back at once, and under Reduce Motion
    // every change is at once.
    readonly property bool caretShown: line !== null && line.caret
    readonly property bool answerShown: line !== null && line.answer
    function place(item, shown, eased) {
        item.eases = eased && !Appearance.reduceMotion
        item.opacity = shown ? 1 : 0
    }
    onCaretShownChanged: place(caret, caretShown, !caretShown)
    onAnswerShownChanged: place(answer, answerShown, answerShown)
    Component.onCompleted: {
        place(caret, caretShown, false)
        place(answer, answerShown, false)
    }
    implicitHeight: 52
    clip: true
    Accessible.role: Accessible.StaticText
    Accessible.name: line ? line.label : ""

    TracksWindowVisibility { id: tracks; anchors.fill: parent }
    Binding { target: root.line; property: "seen"; value: tracks.windowVisible && root.visible }
    Binding { target: root.line; property: "still"; value: root.still }

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: Colours.paper2
        border.width: 1
        border.color: Colours.hairlineAt(0.06, Colours.look)
    }

    // Room for the texts once the chip, the caret, the least spacer and the key have theirs;
    // the answer gives way first, then the typed argument.
    readonly property real room: Math.max(0, width - 32 - chip.width - 8 - 7 - 12 - key.width)
    readonly property real typedWidth: Math.min(typed.implicitWidth, room)
    readonly property real answerWidth: Math.max(0, Math.min(answer.implicitWidth, room - typedWidth))

    TriggerChip {
        id: chip
        objectName: "demo-chip"
        x: 16
        anchors.verticalCenter: parent.verticalCenter
        prefix: root.line ? root.line.prefix : ""
        name: root.line ? root.line.name : ""
        size: 2
    }
    Row {
        x: chip.x + chip.width + 8
        height: parent.height
        Text {
            id: typed
            objectName: "demo-typed"
            width: root.typedWidth
            anchors.verticalCenter: parent.verticalCenter
            text: root.line ? root.line.typed : ""
            font: Kit.serif(24)
            color: Colours.ink
            fontSizeMode: Text.HorizontalFit
            minimumPointSize: font.pointSize * 0.6
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
        }
        Item {
            width: 7
            height: parent.height
            Rectangle {
                id: caret
                objectName: "demo-caret"
                property bool eases: false
                x: 2
                width: 3
                height: 26
                radius: 1.5
                anchors.verticalCenter: parent.verticalCenter
                color: Colours.copper
                Behavior on opacity {
                    enabled: caret.eases
                    MotionAnimation { motion: Motion.Appear }
                }
            }
        }
        Text {
            id: answer
            objectName: "demo-answer"
            width: root.answerWidth
            anchors.verticalCenter: parent.verticalCenter
            text: root.line && root.line.guess !== "" ? "\u2192 " + root.line.guess : ""
            font: Kit.serif(24)
            color: Colours.ghost
            fontSizeMode: Text.HorizontalFit
            minimumPointSize: font.pointSize * 0.6
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
            property bool eases: false
            Behavior on opacity {
                enabled: answer.eases
                MotionAnimation { motion: Motion.Appear }
            }
        }
    }
    KeyCap {
        id: key
        objectName: "demo-key"
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        key: "tab"
        capHeight: 22
        isPressed: root.line ? root.line.pressed : false
        pressMotion: Motion.Appear
    }
}
