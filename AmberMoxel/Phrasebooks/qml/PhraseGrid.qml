import QtQuick
import AmberMoxel.Kit

// The cards of a list in as many columns as fit at 300 points or more, none wider than 520.
Flow {
    id: grid
    property var page: null
    property var kit: null
    property var cards: []
    property bool windowVisible: true
    readonly property int columns: Math.max(1, Math.floor((width + 14) / (300 + 14)))
    readonly property real cellWidth: Math.min(520, (width - 14 * (columns - 1)) / columns)
    spacing: 14
    Repeater {
        model: grid.cards
        Item {
            id: cell
            required property var modelData
            width: grid.cellWidth
            height: card.implicitHeight
            PhraseCard {
                id: card
                width: cell.width
                height: implicitHeight
                page: grid.page
                kit: grid.kit
                item: cell.modelData
                windowVisible: grid.windowVisible
            }
        }
    }
}
