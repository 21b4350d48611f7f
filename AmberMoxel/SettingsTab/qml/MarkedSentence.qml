import QtQuick
import AmberMoxel.Kit

// A sentence in the serif text face at 20 points with pencil marks under some of its words, as
// the assistant draws them under other apps' text: a copper swipe, thickest in its middle, under
// a misspelt word; copper dashes under a grammar mistake. `marks` are {start, length, grammar}
// in UTF-16 units of the text.
Item {
    id: root
    property string text
    property var marks: []
    implicitHeight: 34
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    TextEdit {
        id: line
        objectName: "sentence"
        x: 4
        y: 4
        readOnly: true
        activeFocusOnPress: false
        selectByMouse: false
        text: root.text
        font: Kit.serif(20)
        color: Colours.ink
        textFormat: TextEdit.PlainText
        Accessible.ignored: true
    }
    FontMetrics { id: metrics; font: line.font }
    Canvas {
        id: pencil
        objectName: "marks"
        anchors.fill: parent
        readonly property color ink: Colours.faded(Colours.copper, 0.92)
        onInkChanged: requestPaint()
        onPaint: {
            const ctx = getContext("2d")
            ctx.reset()
            ctx.fillStyle = ink
            ctx.strokeStyle = ink
            for (let i = 0; i < root.marks.length; ++i) {
                const mark = root.marks[i]
                const from = line.positionToRectangle(mark.start)
                const to = line.positionToRectangle(mark.start + mark.length)
                const minX = line.x + from.x - 1
                const maxX = line.x + to.x + 1.33
                const base = line.y + from.y + metrics.ascent + 4.33
                if (mark.grammar) {
                    ctx.lineWidth = 1
                    ctx.lineCap = "round"
                    ctx.beginPath()
                    for (let x = minX; x < maxX; x += 5.66) {
                        const end = Math.min(x + 2.83, maxX)
                        ctx.moveTo(x, base - 1.25 * (x - minX) / (maxX - minX))
                        ctx.lineTo(end, base - 1.25 * (end - minX) / (maxX - minX))
                    }
                    ctx.stroke()
                } else {
                    // Tapered from 0.06 at the ends to 1 in the middle, rising 1.25 to its end.
                    const mid = (minX + maxX) / 2
                    const rise = 1.25
                    ctx.beginPath()
                    ctx.moveTo(minX, base - 0.03)
                    ctx.quadraticCurveTo(mid, base - rise / 2 - 1, maxX, base - rise - 0.03)
                    ctx.lineTo(maxX, base - rise + 0.03)
                    ctx.quadraticCurveTo(mid, base - rise / 2 + 1, minX, base + 0.03)
                    ctx.closePath()
                    ctx.fill()
                }
            }
        }
    }
    onMarksChanged: pencil.requestPaint()
    onWidthChanged: pencil.requestPaint()
    Connections { target: line; function onContentWidthChanged() { pencil.requestPaint() } }
}
