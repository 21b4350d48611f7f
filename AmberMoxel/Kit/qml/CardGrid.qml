import QtQuick
import AmberMoxel.Kit

// Cards in a grid of adaptive columns at least 240 points wide, 16 points apart both ways:
// floor((width + 16) / 256) columns, at least 1, sharing the width; cards aligned to the top of
// their row, a row short of cards starting at the first column. Each child is one card.
Item {
    id: root
    default property alias cards: grid.data
    readonly property int columns: Kit.cardColumns(width)
    readonly property real columnWidth: (width - 16 * (columns - 1)) / columns
    implicitHeight: grid.implicitHeight
    implicitWidth: 240
    Grid {
        id: grid
        objectName: "grid"
        columns: root.columns
        columnSpacing: 16
        rowSpacing: 16
        verticalItemAlignment: Grid.AlignTop
        onChildrenChanged: root.sizeCards()
    }
    onColumnWidthChanged: sizeCards()
    function sizeCards() {
        for (var i = 0; i < grid.children.length; ++i) grid.children[i].width = columnWidth
    }
}
