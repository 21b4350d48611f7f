import QtQuick
import AmberMoxel.Kit

// A grid of cards walked with the keyboard as one focus stop: the arrows move one card or one
// row, Home and End jump to the first and the last card, Return and Space open the focused one
// (holding them opens once). Gaining focus puts focus on the `start` card when present, else on
// the first. `ids` must follow the cards' order; `scroller` (a Flickable) is scrolled the least
// that shows the focused card. Cards read `focusedCard`.
FocusScope {
    id: root
    property var ids: []
    property string start
    property string label
    property Flickable scroller
    readonly property string focusedCard: root.activeFocus ? keys.current : ""
    readonly property string current: keys.current
    default property alias cards: grid.data
    signal activate(string id)
    signal moved(string id)
    implicitHeight: grid.implicitHeight
    activeFocusOnTab: true
    Accessible.role: Accessible.List
    Accessible.name: label

    CardKeys { id: keys; ids: root.ids; start: root.start; width: root.width }
    CardGrid { id: grid; width: parent.width }
    onActiveFocusChanged: if (activeFocus) { var id = keys.take(); if (id.length > 0) root.reach(id) }
    Keys.onPressed: function(event) {
        var answer = keys.press(event.key, event.modifiers, event.isAutoRepeat)
        if (answer === "ignored") return
        event.accepted = true
        if (answer === "opened") root.activate(keys.current)
        else if (answer === "moved") root.reach(keys.current)
    }
    function cardItem(id) {
        var all = grid.children
        for (var i = 0; i < all.length; ++i) if (all[i].card === id) return all[i]
        return null
    }
    function reach(id) {
        var item = cardItem(id)
        if (scroller && item) {
            var top = item.mapToItem(scroller.contentItem, 0, 0).y
            var bottom = top + item.height
            if (top < scroller.contentY) scroller.contentY = Math.max(0, top)
            else if (bottom > scroller.contentY + scroller.height) scroller.contentY = bottom - scroller.height
        }
        moved(id)
    }
}
