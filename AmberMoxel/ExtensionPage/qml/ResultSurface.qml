import QtQuick
import AmberMoxel.Kit

// One live result: "…" while none is known, the failure's words in the warning colour, else the
// text, in the brand serif on a copper-tinted rounded surface; at most four lines.
Item {
    id: root
    property bool known: false
    property bool failed: false
    property string result
    property real size: 16
    property real minHeight: 34
    readonly property string shown: !known ? "\u2026" : failed ? "Doesn\u2019t work with these options" : result
    // The text's height, cut after its fourth line: the surface grows with its lines up to four.
    readonly property real lineHeight: words.lineCount > 0 ? words.implicitHeight / words.lineCount : 0
    readonly property real textHeight: Math.min(words.implicitHeight, 4 * lineHeight)
    implicitHeight: Math.max(minHeight, textHeight + 2 * Math.round(0.6 * size))

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: Colours.copperTint(0.08, Colours.look)
        border.width: 1
        border.color: Colours.copperTint(0.2, Colours.look)
    }
    // The text at its own height, shown through a frame cut after the fourth line.
    Item {
        objectName: "result-frame"
        x: Math.round(0.9 * root.size)
        width: Math.max(0, root.width - 2 * x)
        height: root.textHeight
        anchors.verticalCenter: parent.verticalCenter
        clip: true
        TextEdit {
            id: words
            objectName: "result-text"
            width: parent.width
            text: root.shown
            font: Kit.serif(root.size)
            color: root.known && root.failed ? Colours.warning : Colours.ink
            wrapMode: TextEdit.Wrap
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: true
            activeFocusOnPress: false
        }
    }
}
