import QtQuick
import AmberMoxel.Kit

// Glides a card of a grid from the place it stood to its new one with the move motion, when the
// grid lays its cards out again after a change that moves them. Put it in the card (`target`, its
// parent unless named: a card whose children go to an inner item names itself), give the card
// `transform: glide.shift`, name the grid that places it as `layout` (a grid that tells
// `arranged()` or `positioningComplete()` once it has placed every card), and add one to `moves`
// for each change whose new places glide (a search, say, may leave them alone). The card stands
// at its new place at once, only drawn shifted back towards the old one, so a layout made
// meanwhile never leaves it astray. A card that was not shown before does not glide; nothing
// glides under Reduce Motion.
Item {
    id: root
    property Item target: parent
    property Item layout: null
    property int moves: 0
    readonly property alias shift: shift
    readonly property bool gliding: motion.running
    readonly property real duration: Motion.seconds(Motion.Move) * 1000 * Appearance.motionPace
    // Where the last layout put the card, and the count of moves it had seen by then.
    property point placed
    property bool known: false
    property int seen: 0

    Translate { id: shift }
    Component.onCompleted: seen = moves
    Connections {
        target: root.layout
        ignoreUnknownSignals: true
        function onArranged() { root.follow() }
        function onPositioningComplete() { root.follow() }
    }
    function follow() {
        const card = root.target
        if (!card) return
        if (!card.visible) {
            root.known = false
            root.seen = root.moves
            return
        }
        const dx = root.placed.x - card.x, dy = root.placed.y - card.y
        if (root.known && root.seen !== root.moves && (dx !== 0 || dy !== 0) && !Appearance.reduceMotion) {
            shift.x += dx
            shift.y += dy
            motion.restart()
        }
        root.placed = Qt.point(card.x, card.y)
        root.known = true
        root.seen = root.moves
    }
    ParallelAnimation {
        id: motion
        NumberAnimation { target: shift; property: "x"; to: 0; duration: root.duration; easing: Motion.easing(Motion.Move) }
        NumberAnimation { target: shift; property: "y"; to: 0; duration: root.duration; easing: Motion.easing(Motion.Move) }
    }
}
