import QtQuick
import AmberMoxel.Kit

// Wrapped text with fixed lines: each line `lineHeight` points (never below the font's own line
// height), the spacing split above and below.
Text {
    property real lineHeightPoints: 18
    readonly property real spacing: Kit.paragraphSpacing(lineHeightPoints, font)
    lineHeightMode: Text.FixedHeight
    lineHeight: Kit.defaultLineHeight(font) + spacing
    topPadding: 0
    bottomPadding: 0
    wrapMode: Text.Wrap
    textFormat: Text.PlainText
}
