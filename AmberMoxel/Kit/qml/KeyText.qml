import QtQuick
import AmberMoxel.Kit

// A key label or note with every Globe key glyph drawn as the globe symbol in the text's own
// size and colour; the rest verbatim.
Row {
    id: root
    property string text
    property font font: Kit.systemFont(13)
    property color color: Colours.ink
    property real symbolSize: 13
    Accessible.role: Accessible.StaticText
    Accessible.name: Kit.plain(text)
    Repeater {
        model: Kit.glyphParts(root.text)
        Item {
            required property var modelData
            implicitWidth: modelData.globe ? root.symbolSize + 2 : piece.implicitWidth
            implicitHeight: piece.implicitHeight
            Text { id: piece; visible: !modelData.globe; text: modelData.text; font: root.font; color: root.color; textFormat: Text.PlainText }
            SymbolIcon {
                visible: modelData.globe
                anchors.verticalCenter: parent.verticalCenter
                x: 1
                name: "globe"
                pointSize: root.symbolSize
                color: root.color
            }
        }
    }
}
