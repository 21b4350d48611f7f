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
    implicitHeight: Math.max(minHeight, words.implicitHeight + 2 * Math.round(0.6 * size))

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: Colours.copperTint(0.08, Colours.look)
        border.width: 1
        border.color: Colours.copperTint(0.2, Colours.look)
    }
    TextEdit {
        id: words
        objectName: "result-text"
        x: Math.round(0.9 * root.size)
        width: Math.max(0, root.width - 2 * x)
        anchors.verticalCenter: parent.verticalCenter
        text: root.shown
        font: Kit.serif(root.size)
        color: root.known && root.failed ? Colours.warning : Colours.ink
        wrapMode: TextEdit.Wrap
        textFormat: TextEdit.PlainText
        readOnly: true
        selectByMouse: true
        activeFocusOnPress: false
        clip: true
        height: Math.min(implicitHeight, 4 * 1.25 * root.size + 2)
    }
}
