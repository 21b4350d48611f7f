import QtQuick
import AmberMoxel.Kit

// The copper chip that stands for a blank, a choice, a field or a section mark: its symbol, its
// words and, lighter, an aside ("Name or Ann"), on one line. `style` 0 card, 1 grid, 2 page.
Item {
    id: chip
    property string text
    property string symbol
    property string aside
    property int style: 0
    readonly property var symbolSizes: [10, 11, 12]
    readonly property var wordSizes: [11.5, 12.5, 13.5]
    readonly property var heights: [18, 24, 22]
    readonly property var insets: [5, 9, 9]
    readonly property var radii: [5, 8, 8]
    readonly property var outer: [1, 0, 2]
    implicitWidth: row.implicitWidth + 2 * insets[style] + 2 * outer[style]
    implicitHeight: heights[style]
    baselineOffset: words.visible ? words.y + words.baselineOffset : implicitHeight / 2
    Accessible.ignored: true

    Rectangle {
        x: chip.outer[chip.style]
        width: chip.width - 2 * chip.outer[chip.style]
        height: chip.height
        radius: chip.radii[chip.style]
        color: Colours.copperTint(0.11, Colours.look)
    }
    Row {
        id: row
        x: chip.outer[chip.style] + chip.insets[chip.style]
        height: chip.height
        spacing: 5
        SymbolIcon {
            visible: chip.symbol !== ""
            anchors.verticalCenter: parent.verticalCenter
            name: chip.symbol
            pointSize: chip.symbolSizes[chip.style]
            weight: Font.DemiBold
            color: Colours.copperText
        }
        Text {
            id: words
            visible: chip.text !== "" || chip.aside !== ""
            anchors.verticalCenter: parent.verticalCenter
            text: chip.text + (chip.aside !== "" ? " " : "")
            font: Kit.systemFont(chip.wordSizes[chip.style], Font.DemiBold)
            color: Colours.copperText
            textFormat: Text.PlainText
            maximumLineCount: 1
            Text {
                visible: chip.aside !== ""
                x: parent.implicitWidth
                text: chip.aside
                font: Kit.systemFont(chip.wordSizes[chip.style], Font.Medium)
                color: Colours.copperText
                opacity: 0.72
                textFormat: Text.PlainText
            }
            width: implicitWidth + (chip.aside !== "" ? asideWidth.advanceWidth(chip.aside) : 0)
            FontMetrics { id: asideWidth; font: Kit.systemFont(chip.wordSizes[chip.style], Font.Medium) }
        }
    }
}
