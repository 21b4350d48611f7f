import QtQuick
import AmberMoxel.Kit

// A secondary line of text (12 pt, ink3); with a line limit (`lines` above 0) it is cut there and
// hovering shows the whole text.
Text {
    id: root
    property int lines: 0
    font: Kit.systemFont(12)
    color: Colours.ink3
    wrapMode: Text.Wrap
    maximumLineCount: lines > 0 ? lines : 2147483647
    elide: lines > 0 ? Text.ElideRight : Text.ElideNone
    textFormat: Text.PlainText
    HoverHandler { id: hover; enabled: root.lines > 0 }
    ToolTipText { shown: root.lines > 0 && hover.hovered; text: root.text }
}
