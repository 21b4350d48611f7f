import QtQuick
import AmberMoxel.Kit

// One filter of the Extensions gallery: its title and count on a capsule, dark when chosen;
// disabled when it would show nothing (never "All"). The count's digits stand in cells of one
// width (tabular figures), and a new count rolls to its value with the swap motion (at once
// under Reduce Motion).
Item {
    id: root
    property string title
    property int count: 0
    property bool chosen: false
    property bool all: false
    signal clicked()
    readonly property bool usable: all || count > 0
    // The count as drawn: rolls to `count`.
    property real rolling: count
    Behavior on rolling { MotionAnimation { motion: Motion.Swap } }
    readonly property string shownCount: String(Math.round(rolling))
    opacity: usable ? 1 : 0.5
    implicitWidth: row.implicitWidth + 26
    implicitHeight: 30
    activeFocusOnTab: usable
    Accessible.role: Accessible.Button
    Accessible.name: title + ", " + count
    Accessible.checkable: true
    Accessible.checked: chosen
    Accessible.onPressAction: if (root.usable) root.clicked()
    Keys.onSpacePressed: if (root.usable) root.clicked()

    Rectangle { visible: root.chosen; anchors.fill: parent; radius: height / 2; color: Colours.inkButton }
    PaperSurface { visible: !root.chosen; capsule: true; fill: Colours.paper; edge: Colours.edgeAt(0.1, Colours.look) }
    // The label on its optical centre: the title's x-height middle on the capsule's middle.
    Row {
        id: row
        anchors.centerIn: parent
        anchors.verticalCenterOffset: Kit.opticalShift(0, Kit.xHalf(titleText.font), 13, titleText.implicitHeight,
                                                       titleText.baselineOffset, titleText.baselineOffset)
        spacing: 6
        Text {
            id: titleText
            objectName: "chipTitle"
            text: root.title
            font: Kit.systemFont(13, Font.Medium)
            color: root.chosen ? Colours.onInkButton : Colours.ink
            textFormat: Text.PlainText
        }
        Row {
            objectName: "chipCount"
            readonly property string text: root.shownCount
            Repeater {
                model: root.shownCount.length
                Text {
                    required property int index
                    width: figures.cell
                    horizontalAlignment: Text.AlignHCenter
                    text: root.shownCount.charAt(index)
                    font: figures.font
                    color: root.chosen ? Colours.faded(Colours.onInkButton, 0.8) : Colours.ink2
                    textFormat: Text.PlainText
                }
            }
        }
    }
    FontMetrics {
        id: figures
        font: Kit.systemFont(13, Font.Medium)
        // The widest of the ten digits: every digit's cell.
        readonly property real cell: {
            let widest = 0
            for (let d = 0; d < 10; ++d) widest = Math.max(widest, advanceWidth(String(d)))
            return Math.ceil(widest)
        }
    }
    // Only the capsule takes the pointer: its corners' outsides let clicks through.
    containmentMask: QtObject {
        function contains(point: point): bool {
            const r = root.height / 2
            const x = Math.max(r, Math.min(root.width - r, point.x))
            const dx = point.x - x, dy = point.y - r
            return dx * dx + dy * dy <= r * r
        }
    }
    scale: tap.pressed ? 0.97 : 1
    TapHandler { id: tap; enabled: root.usable; onTapped: root.clicked() }
    Hand { active: root.usable }
    KeyboardRing { visible: root.activeFocus; cornerRadius: height / 2 }
}
