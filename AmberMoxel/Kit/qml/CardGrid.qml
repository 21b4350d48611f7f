import QtQuick
import AmberMoxel.Kit

// Cards in a grid of adaptive columns at least 240 points wide, 16 points apart both ways:
// floor((width + 16) / 256) columns, at least 1, sharing the width; cards aligned to the top of
// their row, a row short of cards starting at the first column. Each child is one card.
// The grid is the root: children given to it, or handed on by a view that wraps it, land in its
// own children with no alias between.
// A card that comes in is sized alone (a new child is always put last, whatever place a
// repeater then stacks it at); all are sized again only when the column width changes, so
// filling the grid costs one pass.
Grid {
    id: root
    objectName: "grid"
    columns: Kit.cardColumns(width)
    readonly property real columnWidth: (width - 16 * (columns - 1)) / columns
    columnSpacing: 16
    rowSpacing: 16
    verticalItemAlignment: Grid.AlignTop
    // How many children there were at the last change.
    property int known: 0
    onChildrenChanged: root.sizeNew()
    onColumnWidthChanged: sizeCards()
    function sizeCards() {
        for (var i = 0; i < root.children.length; ++i) root.children[i].width = columnWidth
    }
    function sizeNew() {
        const count = root.children.length
        if (count === known + 1) root.children[count - 1].width = columnWidth
        else if (count > known) sizeCards()
        known = count
    }
}
