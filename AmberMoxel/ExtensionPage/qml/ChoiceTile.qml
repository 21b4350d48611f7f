import QtQuick
import AmberMoxel.Kit

// One choice of a small choice option: its text and, under it, what the extension's example
// gives with that choice ("—" when that failed, blank until known). The chosen tile is edged in
// copper; a click picks the choice.
Item {
    id: root
    property string title: ""
    property bool known: false
    property bool failed: false
    property string sample: ""
    property bool chosen: false
    signal picked()
    implicitHeight: lines.implicitHeight + 16
    activeFocusOnTab: true
    Accessible.role: Accessible.RadioButton
    Accessible.name: known ? title + ": " + sample : title
    Accessible.checkable: true
    Accessible.checked: chosen
    Accessible.onPressAction: root.picked()
    Keys.onSpacePressed: root.picked()

    Rectangle {
        anchors.fill: parent
        radius: 12
        color: root.chosen ? Colours.copperTint(0.05, Colours.look) : Colours.paper
        border.width: root.chosen ? 2 : 1
        border.color: root.chosen ? Colours.copper : Colours.hairlineAt(0.14, Colours.look)
        Behavior on color { MotionColorAnimation { motion: Motion.Swap } }
        Behavior on border.color { MotionColorAnimation { motion: Motion.Swap } }
    }
    Column {
        id: lines
        x: 11
        y: 8
        width: root.width - 22
        spacing: 2
        Text {
            objectName: "tile-title"
            width: parent.width
            text: root.title
            font: Kit.systemFont(13, Font.DemiBold)
            color: Colours.ink
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }
        Text {
            objectName: "tile-sample"
            width: parent.width
            text: !root.known ? " " : root.failed ? "\u2014" : root.sample
            font: Kit.serif(14.5)
            color: Colours.ink
            elide: Text.ElideRight
            maximumLineCount: 1
            textFormat: Text.PlainText
        }
    }
    KeyboardRing { visible: root.activeFocus; cornerRadius: 12 }
    Hand { }
    TapHandler { onTapped: root.picked() }
}
