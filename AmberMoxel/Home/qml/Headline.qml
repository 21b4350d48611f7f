import QtQuick
import AmberMoxel.Kit

// The large serif status sentence: one paragraph a line, each in its own colour, its words
// wrapping on a fixed grid of 1.04 times the size. Read as one heading made of all its lines.
Column {
    id: root
    // [{text, color}], top to bottom.
    property var lines: []
    property real size: 56
    readonly property real lineHeight: 1.04 * size
    Accessible.role: Accessible.Heading
    Accessible.name: lines.map(line => line.text).join(" ")
    Repeater {
        model: root.lines
        Text {
            id: line
            required property var modelData
            required property int index
            objectName: "headline-line" + index
            width: root.width
            // Spaces in a row make one word gap; a line without words takes no height.
            text: modelData.text.split(" ").filter(word => word !== "").join(" ")
            visible: text !== ""
            color: modelData.color
            font: Kit.tracked(Kit.serif(root.size), -0.022 * root.size)
            lineHeight: root.lineHeight
            lineHeightMode: Text.FixedHeight
            // Each line's glyph box is centred in its line: the text moves down by half of what
            // the line has to spare (Qt gives it all below the descent), its height unchanged.
            topPadding: (root.lineHeight - metrics.ascent - metrics.descent) / 2
            bottomPadding: -topPadding
            FontMetrics { id: metrics; font: line.font }
            wrapMode: Text.WordWrap
            textFormat: Text.PlainText
            Accessible.ignored: true
        }
    }
}
