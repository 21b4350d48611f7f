import QtQuick
import AmberMoxel.Kit

// The detail line of a topic row: 13 pt in inkNote (or `color`), lines of 20 points, wrapping;
// the Globe key glyph drawn as its symbol. Takes no space without text.
Item {
    id: root
    property string text
    property color color: Colours.inkNote
    visible: text.length > 0
    implicitWidth: paragraph.implicitWidth
    implicitHeight: visible ? paragraph.implicitHeight : 0
    Accessible.role: Accessible.StaticText
    Accessible.name: Kit.plain(text)
    ParagraphText {
        id: paragraph
        visible: root.text.indexOf(Kit.globe()) < 0
        width: root.width
        text: root.text
        font: Kit.systemFont(13)
        color: root.color
        lineHeightPoints: 20
        Accessible.ignored: true
    }
    KeyText {
        visible: !paragraph.visible
        text: root.text
        font: Kit.systemFont(13)
        color: root.color
        Accessible.ignored: true
    }
}
