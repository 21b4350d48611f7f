import QtQuick
import AmberMoxel.Kit

// A step's opening paragraph: 14.5 points in ink2 on 21.75-point lines, 14 points below what
// comes before it.
Text {
    topPadding: 14
    wrapMode: Text.Wrap
    font: Kit.systemFont(14.5)
    color: Colours.ink2
    lineHeightMode: Text.FixedHeight
    lineHeight: 21.75
    textFormat: Text.PlainText
}
