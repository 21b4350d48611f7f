import QtQuick
import AmberMoxel.Kit

// A template text on one line: its words plain, each chip's words in semibold copper on a copper
// tint. A line longer than the room ends in an ellipsis, cut inside the piece it reaches (a chip
// cut so keeps its tint up to the ellipsis).
Item {
    id: root
    // [{text, chip}] in order; a chip's words already stand between thin spaces.
    property var pieces: []
    property color color: Colours.ink2
    readonly property font plainFont: Kit.systemFont(13)
    readonly property font chipFont: Kit.systemFont(13, Font.DemiBold)
    property real topPadding: 0
    // As high as a line of plain text set in the font.
    implicitHeight: line.implicitHeight + topPadding

    FontMetrics { id: plainMetrics; font: root.plainFont }
    Text { id: line; visible: false; text: " "; font: root.plainFont; textFormat: Text.PlainText }
    FontMetrics { id: chipMetrics; font: root.chipFont }

    function metricsOf(piece) { return piece.chip ? chipMetrics : plainMetrics }
    function advance(piece, text) { return metricsOf(piece).advanceWidth(text) }
    // The most of the piece's words that fit `room` with the ellipsis after them.
    function shortened(piece, room) {
        const text = piece.text || ""
        let fits = 0, over = text.length + 1
        while (over - fits > 1) {
            const n = (fits + over) >> 1
            if (advance(piece, text.slice(0, n) + "\u2026") <= room) fits = n
            else over = n
        }
        // Never half a character drawn from two code units.
        if (fits > 0 && (text.charCodeAt(fits - 1) & 0xFC00) === 0xD800) --fits
        return text.slice(0, fits).replace(/\s+$/, "") + "\u2026"
    }
    // The pieces as drawn: [{text, chip, width}], the whole line when it fits the width, else cut
    // where it reaches the width. A cut that would leave too little of a piece for its ellipsis
    // falls on the piece before.
    readonly property var drawn: {
        const room = width
        const least = plainMetrics.advanceWidth("\u2026") * 2
        const out = []
        let start = 0
        for (let i = 0; i < pieces.length; ++i) {
            const p = pieces[i]
            const w = advance(p, p.text || "")
            if (start + w <= room) {
                out.push({text: p.text || "", chip: p.chip === true, width: w})
                start += w
                continue
            }
            const left = room - start
            if (left >= least || out.length === 0) {
                const text = shortened(p, left)
                out.push({text: text, chip: p.chip === true, width: advance(p, text)})
            } else {
                const last = out.pop()
                const text = shortened(last, last.width + left)
                out.push({text: text, chip: last.chip, width: advance(last, text)})
            }
            break
        }
        return out
    }
    implicitWidth: {
        let w = 0
        for (let i = 0; i < pieces.length; ++i) w += advance(pieces[i], pieces[i].text || "")
        return w
    }

    Row {
        objectName: "preview-pieces"
        y: root.topPadding
        Repeater {
            model: root.drawn
            delegate: Item {
                id: piece
                required property var modelData
                objectName: modelData.chip ? "preview-chip" : "preview-text"
                width: modelData.width
                height: line.implicitHeight
                Rectangle {
                    objectName: "preview-chip-tint"
                    visible: piece.modelData.chip
                    anchors.fill: parent
                    color: Colours.copperTint(0.12, Colours.look)
                }
                Text {
                    anchors.fill: parent
                    verticalAlignment: Text.AlignVCenter
                    text: piece.modelData.text
                    font: piece.modelData.chip ? root.chipFont : root.plainFont
                    color: piece.modelData.chip ? Colours.copperText : root.color
                    wrapMode: Text.NoWrap
                    textFormat: Text.PlainText
                    // The row speaks for its preview.
                    Accessible.ignored: true
                }
            }
        }
    }
}
