import QtQuick
import AmberMoxel.Kit

// What follows the pointer while a badge or a shelf chip is dragged onto the text: the chip in
// its page size. Its drag carries the editor's own type: a badge of the text moves (`from` is
// its offset), a shelf chip puts `source` in as a copy. Dropped where the pointer is let go.
// Where the window system carries drags (X11, Wayland), the drag is the desktop's: it also
// takes `source` as plain text to another application, which gets a copy (the badge stays).
Item {
    id: drag
    objectName: "badge-drag"
    readonly property string badgeType: "application/x-amber-moxel-badge"
    // The offset of the badge being moved, or -1 for a chip of the shelf.
    property int from: -1
    // The template text of the chip: what a shelf chip puts in ("${name}"), and what another
    // application is given.
    property string source
    // Whether drags go through the window system (not so offscreen, where they stay in the window).
    readonly property bool desktopDrags: Qt.platform.pluginName === "xcb" || Qt.platform.pluginName.startsWith("wayland")
    // From the start of a desktop drag until it runs: its picture is being taken.
    property bool taking: false
    property alias words: face.words
    property alias symbol: face.symbol
    property alias aside: face.aside
    property alias dashed: face.dashed
    property alias outlined: face.outlined
    width: face.implicitWidth
    height: face.implicitHeight
    z: 1000
    // While the drag is the desktop's, its picture follows the pointer instead.
    visible: Drag.active && !desktop
    opacity: 0.9
    Drag.keys: [badgeType]
    Drag.hotSpot.x: width / 2
    Drag.hotSpot.y: height / 2
    // The desktop's drag, which offers a copy alone; within the text a badge moves.
    property bool desktop: false
    Drag.dragType: desktop ? Drag.Automatic : Drag.Internal
    Drag.supportedActions: from >= 0 && !desktop ? Qt.MoveAction : Qt.CopyAction
    Drag.proposedAction: from >= 0 && !desktop ? Qt.MoveAction : Qt.CopyAction
    Drag.mimeData: ({ "text/plain": drag.source })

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
        if (drag.desktopDrags && drag.source !== "") drag.goOut()
    }
    function follow(scenePoint) {
        if (!drag.parent) return
        const at = drag.parent.mapFromItem(null, scenePoint.x, scenePoint.y)
        drag.x = at.x - drag.width / 2
        drag.y = at.y - drag.height / 2
    }
    // Hands the drag to the desktop, the chip's picture under the pointer, once the picture is
    // taken. Only a copy goes out: another application never takes the badge away. Over the text
    // the drop area knows it by its source, and moves the badge or puts the chip in.
    function goOut() {
        drag.taking = true
        if (!face.grabToImage(function (shot) {
            if (!drag.taking || !drag.Drag.active) return
            drag.Drag.cancel()
            drag.Drag.imageSource = shot.url
            drag.desktop = true
            // Runs until the drop, or until the drag is called off, here or elsewhere.
            drag.Drag.active = true
            drag.desktop = false
            drag.taking = false
        }))
            drag.taking = false
    }
    // Lets go where the chip stands (also when let go before the desktop's drag began).
    function end() {
        if (drag.Drag.active && !drag.desktop) drag.Drag.drop()
        drag.Drag.active = false
        drag.taking = false
    }
}
