import QtQuick
import AmberMoxel.Kit

// A one-line box `boxHeight` tall whose text's first baseline lies `baselineAt` below its top (by
// default the font's ascent-to-descent centred in the box); as wide as the text, at most the
// width it is given.
Item {
    id: root
    property alias text: label.text
    property alias font: label.font
    property alias color: label.color
    property real boxHeight: 20
    property real baselineAt: Kit.lineBoxBaseline(boxHeight, label.font)
    property alias label: label
    implicitWidth: label.implicitWidth
    implicitHeight: boxHeight
    baselineOffset: baselineAt
    Text {
        id: label
        width: Math.min(implicitWidth, root.width > 0 ? root.width : implicitWidth)
        y: root.baselineAt - baselineOffset
        maximumLineCount: 1
        elide: Text.ElideRight
        textFormat: Text.PlainText
    }
}
