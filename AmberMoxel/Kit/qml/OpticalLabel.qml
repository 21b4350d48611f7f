import QtQuick
import AmberMoxel.Kit

// A one-line label placed on its optical centre rather than its box's: with `aim` 0 the
// x-height's middle lies on the label's middle (words), with 1 the ink centre of symbols, with 2
// it stays. `when` false leaves it where a plain centred text would be. `size` is in points.
Item {
    id: root
    property alias text: label.text
    property real size: 13
    property int weight: Font.Normal
    property bool mono: false
    property alias color: label.color
    property int aim: Kit.isSymbols(text) ? (isNaN(inkCentre) ? 2 : 1) : 0
    property bool when: true
    readonly property font labelFont: mono ? Kit.monoFont(size, weight) : Kit.systemFont(size, weight)
    readonly property real inkCentre: Kit.inkCentre(text, labelFont)
    readonly property real value: aim === 1 ? inkCentre : Kit.xHalf(labelFont)
    readonly property real shift: when ? Kit.opticalShift(aim, value, size, label.implicitHeight,
                                                           label.baselineOffset, label.baselineOffset) : 0
    property alias label: label
    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight
    // Aligned by its baseline, the label lines up where a plain centred text would: the unshifted
    // baseline, so that the shift moves the ink, not its neighbours.
    baselineOffset: (height - label.implicitHeight) / 2 + label.baselineOffset

    Text {
        id: label
        x: (root.width - implicitWidth) / 2
        y: (root.height - implicitHeight) / 2 + root.shift
        font: root.labelFont
        maximumLineCount: 1
        textFormat: Text.PlainText
    }
}
