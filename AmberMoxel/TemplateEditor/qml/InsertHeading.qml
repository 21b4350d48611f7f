import QtQuick
import AmberMoxel.Kit

// A section heading of the Insert list and the Fields shelf: the title in capitals, and an
// aside (the company's name) at the far end.
Item {
    id: heading
    property string title
    property string aside
    height: 28
    Accessible.role: Accessible.Heading
    Accessible.name: title
    Text {
        x: 14
        y: 26 - height
        text: heading.title.toUpperCase()
        font.family: Kit.systemFont(10.5, Font.DemiBold).family
        font.pointSize: Kit.systemFont(10.5, Font.DemiBold).pointSize
        font.weight: Font.DemiBold
        font.letterSpacing: 0.7
        color: Colours.ink4
        textFormat: Text.PlainText
    }
    Text {
        anchors.right: parent.right
        anchors.rightMargin: 14
        y: 26 - height
        visible: heading.aside !== ""
        text: heading.aside
        font: Kit.systemFont(10.5, Font.DemiBold)
        color: Colours.ink4
        textFormat: Text.PlainText
    }
}
