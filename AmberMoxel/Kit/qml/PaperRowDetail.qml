import QtQuick
import AmberMoxel.Kit

// The detail text under a paper row's title (lines of 17.4 points); nothing without text.
ParagraphText {
    visible: text.length > 0
    font: Kit.systemFont(13)
    color: Colours.ink2
    lineHeightPoints: 17.4
}
