import QtQuick
import AmberMoxel.Kit

// Cards in a grid of adaptive columns at least 240 points wide, 16 points apart both ways:
// floor((width + 16) / 256) columns, at least 1, sharing the width; cards aligned to the top of
// their row, a row short of cards starting at the first column. Each child is one card.
// A card that comes in is sized alone (a new child is always put last, whatever place a
// repeater then stacks it at); all are sized again only when the column width changes, so
// filling the grid costs one pass.
Item {
    id: root
    default property alias cards: grid.data
    readonly property int columns: Kit.cardColumns(width)
    readonly property real columnWidth: (width - 16 * (columns - 1)) / columns
    implicitHeight: grid.implicitHeight
    implicitWidth: 240
    // How many children there were at the last change.
    property int known: 0
    Grid {
        id: grid
        objectName: "grid"
        columns: root.columns
        columnSpacing: 16
        rowSpacing: 16
        verticalItemAlignment: Grid.AlignTop
        onChildrenChanged: root.sizeNew()
    }
    onColumnWidthChanged: sizeCards()
    function sizeCards() {
        for (var i = 0; i < grid.children.length; ++i) grid.children[i].width = columnWidth
    }
    function sizeNew() {
        const count = grid.children.length
        if (count === known + 1) grid.children[count - 1].width = columnWidth
        else if (count > known) sizeCards()
        known = count
    }
}
