import QtQuick
import AmberMoxel.Kit

// A template trigger as the user types it: a dark chip in a monospaced face, the prefix in the
// accent orange (heavy) and the name in light text (semibold). `size` 0 inline (17 tall, radius
// 5, sides 5, 10.5 pt), 1 regular (22, 6, 8, 12), 2 large (28, 7, 10, 13.5). `minimumWidth`
// keeps the one-line form at least that wide; `onBaseline` leaves the text on its baseline
// instead of centring it optically; with `wraps` it falls back to a wrapping block when the line
// does not fit. Read as one element: "Shortcut semicolon addr".
Item {
    id: root
    property string prefix
    property string name
    property int size: 1
    property real minimumWidth: 0
    property bool onBaseline: false
    property bool wraps: false
    readonly property var heights: [17, 22, 28]
    readonly property var radii: [5, 6, 7]
    readonly property var sides: [5, 8, 10]
    readonly property var fontSizes: [10.5, 12, 13.5]
    readonly property real fontSize: fontSizes[size]
    readonly property real lineWidth: line.implicitWidth + 2 * sides[size]
    readonly property bool block: wraps && width > 0 && lineWidth > width
    implicitWidth: Math.max(lineWidth, minimumWidth)
    implicitHeight: block ? blockName.implicitHeight + 2 * Kit.blockInset(size) : heights[size]
    baselineOffset: block ? Kit.blockInset(size) + blockName.baselineOffset : line.y + line.label.baselineOffset
    Accessible.role: Accessible.StaticText
    Accessible.name: Kit.triggerSpoken(prefix, name)

    readonly property string styled: "<span style=\"color:" + Colours.triggerPrefix + "; font-weight:900; letter-spacing:"
                                    + (1 - fontSize / 100) + "px\">" + esc(prefix) + "</span><span style=\"letter-spacing:"
                                    + (-fontSize / 100) + "px\">" + esc(name) + "</span>"
    function esc(s) { return s.replace(/&/g, "&amp;").replace(/</g, "&lt;").replace(/>/g, "&gt;") }

    PaperShape {
        anchors.fill: parent
        radius: root.radii[root.size]
        fill: Colours.triggerFill
        stroke: 1
        strokeColor: Colours.triggerEdge
    }
    OpticalLabel {
        id: line
        objectName: "line"
        visible: !root.block
        x: root.sides[root.size]
        anchors.verticalCenter: parent.verticalCenter
        text: root.styled
        label.textFormat: Text.RichText
        mono: true
        size: root.fontSize
        weight: Font.DemiBold
        color: Colours.triggerText
        when: !root.onBaseline
        aim: 0
    }
    // The wrapping form: the prefix on the first line, the name beside it wrapping under itself.
    Item {
        objectName: "block"
        visible: root.block
        x: root.sides[root.size]
        y: Kit.blockInset(root.size)
        width: root.width - 2 * root.sides[root.size]
        height: blockName.implicitHeight
        Text {
            id: blockPrefix
            objectName: "blockPrefix"
            text: root.prefix
            textFormat: Text.PlainText
            font: Kit.tracked(Kit.monoFont(root.fontSize, Font.Black), 1 - root.fontSize / 100)
            color: Colours.triggerPrefix
        }
        Text {
            id: blockName
            objectName: "blockName"
            x: blockPrefix.implicitWidth
            width: Math.max(0, parent.width - x)
            wrapMode: Text.Wrap
            text: root.name
            textFormat: Text.PlainText
            font: Kit.tracked(Kit.monoFont(root.fontSize, Font.DemiBold), -root.fontSize / 100)
            color: Colours.triggerText
        }
    }
}
