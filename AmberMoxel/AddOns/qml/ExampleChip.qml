import QtQuick
import AmberMoxel.Kit

// One example under "Try these": its command line in 12-point semibold monospace, on the ink
// fill when chosen, else a faint ink tint. A one-line capsule 24 points high when it fits `room`;
// else a block as wide as `room` whose text wraps under itself, indented past its slashes.
Item {
    id: root
    property string text
    property bool chosen: false
    property real room: 0
    signal activated()
    readonly property font face: Kit.monoFont(12, Font.DemiBold)
    readonly property color ink: chosen ? Colours.onInkButton : Colours.inkNote
    readonly property color fill: chosen ? Colours.inkButton : Colours.inkTint(0.07, Colours.look)
    readonly property bool capsule: room <= 0 || line.implicitWidth + 18 <= room
    readonly property int slashes: {
        let n = 0
        while (n < text.length && text[n] === "/") ++n
        return n
    }
    // A block of one line is as high as the capsule: the face's ascent, descent and leading.
    readonly property real pad: Math.max((24 - Math.ceil(metrics.ascent + metrics.descent + metrics.leading)) / 2, 0)
    implicitWidth: capsule ? line.implicitWidth + 18 : room
    implicitHeight: capsule ? 24 : Math.max(24, block.implicitHeight + 2 * pad)
    Accessible.role: Accessible.Button
    Accessible.name: "Try " + text
    Accessible.selected: chosen
    Accessible.onPressAction: root.activated()
    activeFocusOnTab: true
    Keys.onSpacePressed: root.activated()

    FontMetrics { id: metrics; font: root.face }
    Rectangle {
        anchors.fill: parent
        radius: root.capsule ? height / 2 : 12
        color: root.fill
    }
    OpticalLabel {
        id: line
        objectName: "chip-line"
        visible: root.capsule
        anchors.centerIn: parent
        text: root.text
        size: 12
        weight: Font.DemiBold
        mono: true
        color: root.ink
    }
    Row {
        id: block
        visible: !root.capsule
        x: 9
        y: root.pad
        Text {
            id: prefix
            text: root.text.slice(0, root.slashes)
            font: root.face
            color: root.ink
            textFormat: Text.PlainText
        }
        Text {
            objectName: "chip-rest"
            width: Math.max(0, root.room - 18 - prefix.implicitWidth)
            text: root.text.slice(root.slashes)
            font: root.face
            color: root.ink
            wrapMode: Text.WrapAtWordBoundaryOrAnywhere
            textFormat: Text.PlainText
        }
    }
    Hand { id: hand }
    TapHandler { onTapped: root.activated() }
    ToolTipText { shown: hand.hovered; text: root.text }
}
