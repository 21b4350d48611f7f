import QtQuick
import AmberMoxel.Kit

// The scratchpad's word count ("12 words"). Its digits stand in cells of one width, so that the
// count does not jitter as it changes; a digit that changes rolls up into place, the old one
// rising out of its cell (the swap motion; at once under Reduce Motion). The words between the
// digits are set whole and change in place.
Item {
    id: root
    property string text
    property font font: Kit.systemFont(12.5)
    property color color: Colours.ink3
    readonly property string shown: text
    readonly property real digitWidth: {
        let widest = 0
        for (let d = 0; d <= 9; ++d) widest = Math.max(widest, metrics.advanceWidth(String(d)))
        return Math.ceil(widest)
    }
    function isDigit(ch) { return ch.length === 1 && ch >= "0" && ch <= "9" }
    // The shown text cut into its digits, one by one, and the runs of other characters.
    readonly property var parts: {
        const out = []
        for (let i = 0; i < shown.length; ++i) {
            const ch = shown.charAt(i)
            if (isDigit(ch) || out.length === 0 || isDigit(out[out.length - 1])) out.push(ch)
            else out[out.length - 1] += ch
        }
        return out
    }
    implicitWidth: {
        let width = 0
        for (const part of parts) width += isDigit(part) ? digitWidth : metrics.advanceWidth(part)
        return Math.ceil(width)
    }
    implicitHeight: metrics.height
    baselineOffset: metrics.ascent
    Accessible.role: Accessible.StaticText
    Accessible.name: text
    FontMetrics { id: metrics; font: root.font }
    Row {
        Repeater {
            model: root.parts.length
            delegate: Item {
                id: cell
                required property int index
                readonly property string ch: index < root.parts.length ? root.parts[index] : ""
                readonly property bool digit: root.isDigit(ch)
                property string was: ch
                property string leaving: ""
                // 1 when the new digit starts below its cell, 0 once it has arrived.
                property real shift: 0
                property bool rolling: false
                objectName: "count-cell"
                width: digit ? root.digitWidth : metrics.advanceWidth(ch)
                height: metrics.height
                clip: shift > 0
                function roll(from) {
                    if (from === ch || !digit || !root.isDigit(from)) return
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
