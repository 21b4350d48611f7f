import QtQuick
import AmberMoxel.Kit

// A short count ("12 found") whose digits stand in cells of one width, so that a changing number
// does not jitter; a character that changes rolls up into place, the old one leaving upward (the
// swap motion; at once under Reduce Motion). Never narrower than its text.
Item {
    id: root
    property string text
    property font font: Kit.systemFont(13)
    property color color: Colours.ink3
    // The text before the last change, for the cells made afresh by it.
    property string before: ""
    property string shown: ""
    onTextChanged: {
        before = shown
        shown = text
    }
    Component.onCompleted: shown = text
    readonly property real digitWidth: {
        let widest = 0
        for (let d = 0; d <= 9; ++d) widest = Math.max(widest, metrics.advanceWidth(String(d)))
        return Math.ceil(widest)
    }
    implicitWidth: {
        let width = 0
        for (let i = 0; i < shown.length; ++i) {
            const ch = shown.charAt(i)
            width += ch >= "0" && ch <= "9" ? digitWidth : Math.ceil(metrics.advanceWidth(ch))
        }
        return width
    }
    implicitHeight: metrics.height
    baselineOffset: metrics.ascent
    Accessible.role: Accessible.StaticText
    Accessible.name: text
    FontMetrics { id: metrics; font: root.font }
    Row {
        id: cells
        Repeater {
            model: root.shown.length
            delegate: Item {
                id: cell
                required property int index
                readonly property string ch: root.shown.charAt(index)
                readonly property bool digit: ch >= "0" && ch <= "9"
                property string was: ch
                property string leaving: ""
                // 1 when the new character starts below, 0 when it has arrived.
                property real shift: 0
                property bool rolling: false
                objectName: "count-cell"
                width: digit ? root.digitWidth : Math.ceil(metrics.advanceWidth(ch))
                height: metrics.height
                clip: true
                function roll(from) {
                    if (from === ch) return
                    leaving = from
                    rolling = false
                    shift = 1
                    rolling = true
                    shift = 0
                }
                onChChanged: {
                    roll(was)
                    was = ch
                }
                Component.onCompleted: if (root.before !== "") roll(root.before.charAt(index))
                Behavior on shift {
                    enabled: cell.rolling
                    MotionAnimation { motion: Motion.Swap }
                }
                Text {
                    objectName: "count-leaving"
                    visible: cell.shift > 0 && cell.leaving !== ""
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: (cell.shift - 1) * cell.height
                    opacity: cell.shift
                    text: cell.leaving
                    font: root.font
                    color: root.color
                    textFormat: Text.PlainText
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    y: cell.shift * cell.height
                    opacity: 1 - cell.shift
                    text: cell.ch
                    font: root.font
                    color: root.color
                    textFormat: Text.PlainText
                }
            }
        }
    }
}
