import QtQuick
import AmberMoxel.Kit

// What follows the pointer while a badge or a shelf chip is dragged onto the text: the chip in
// its page size. Its drag carries the editor's own type: a badge of the text moves (`from` is
// its offset), a shelf chip puts `source` in as a copy. Dropped where the pointer is let go.
Item {
    id: drag
    objectName: "badge-drag"
    readonly property string badgeType: "application/x-amber-moxel-badge"
    // The offset of the badge being moved, or -1 for a chip of the shelf.
    property int from: -1
    // The template text a shelf chip puts in ("${name}").
    property string source
    property alias words: face.words
    property alias symbol: face.symbol
    property alias aside: face.aside
    property alias dashed: face.dashed
    property alias outlined: face.outlined
    width: face.implicitWidth
    height: face.implicitHeight
    z: 1000
    visible: Drag.active
    opacity: 0.9
    Drag.keys: [badgeType]
    Drag.hotSpot.x: width / 2
    Drag.hotSpot.y: height / 2
    Drag.supportedActions: from >= 0 ? Qt.MoveAction : Qt.CopyAction
    Drag.proposedAction: from >= 0 ? Qt.MoveAction : Qt.CopyAction

    FieldChip {
        id: face
        size: "page"
    }
    // Starts a drag of the chip `chip` ({words, symbol, aside, dashed, outlined}) at a point of the scene.
    function begin(offset, text, chip, scenePoint) {
        drag.from = offset
        drag.source = text
        face.words = chip.words || ""
        face.symbol = chip.symbol || ""
        face.aside = chip.aside || ""
        face.dashed = chip.dashed === true
        face.outlined = chip.outlined === true
        follow(scenePoint)
        drag.Drag.active = true
    }
    function follow(scenePoint) {
        if (!drag.parent) return
        const at = drag.parent.mapFromItem(null, scenePoint.x, scenePoint.y)
        drag.x = at.x - drag.width / 2
        drag.y = at.y - drag.height / 2
    }
    // Lets go where the chip stands.
    function end() {
        if (drag.Drag.active) drag.Drag.drop()
        drag.Drag.active = false
    }
}
