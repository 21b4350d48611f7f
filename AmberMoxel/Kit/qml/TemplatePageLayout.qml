import QtQuick
import AmberMoxel.Kit

// The frame of a template's page, read or written: the header row (`header`), the facts (12.5-point system
// text in ink3 unless they say otherwise), the title, when to use it (left out with its space when
// the slot is empty), a rule, the text with at least 24 of room under it, and the foot. A page
// taller than its content grows the room so that the foot rests 24 above its bottom; a longer one
// scrolls. `editable`: the text and the room under it are a text box (an I-beam, and a click there
// focuses the text field inside).
Item {
    id: root
    property bool editable: false
    property alias header: topSlot.data
    property alias facts: factsSlot.data
    property alias title: titleSlot.data
    property alias when: whenSlot.data
    property alias text: textSlot.data
    property alias foot: footSlot.data
    // The defaults the facts row's texts start from: the system face's size and the colour.
    readonly property real factsSize: 12.5
    readonly property color factsColour: Colours.ink3
    readonly property bool whenShown: whenSlot.height > 0
    // How far the page is scrolled.
    readonly property real contentY: scroll.flickable.contentY
    // The height of the room under the text.
    readonly property real room: textBox.height - textSlot.height

    // Puts the caret at the end of the first editable text in the text slot; false when none.
    function focusText() {
        const field = root.editableIn(textSlot)
        if (!field) return false
        field.forceActiveFocus()
        field.cursorPosition = field.length
        if (field.deselect) field.deselect()
        return true
    }
    // Scrolls the page the least that brings `rect` of `item` (in its own coordinates) into sight.
    function reveal(item, rect) {
        const page = scroll.flickable
        const top = item.mapToItem(page.contentItem, rect.x, rect.y).y
        if (top < page.contentY) page.contentY = Math.max(0, top)
        else if (top + rect.height > page.contentY + page.height)
            page.contentY = Math.min(top + rect.height - page.height, Math.max(0, page.contentHeight - page.height))
    }
    function editableIn(item) {
        if (!item.visible) return null
        if (item.enabled && item.readOnly === false && item.cursorPosition !== undefined && item.length !== undefined)
            return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = root.editableIn(item.children[i])
            if (found) return found
        }
        return null
    }

    FadingScroll {
        id: scroll
        anchors.fill: parent
        padding: [26, 36, 24, 36]
        Item { id: topSlot; objectName: "layout-top"; width: parent.width; height: childrenRect.height }
        Item { width: 1; height: 16 }
        Item { id: factsSlot; objectName: "layout-facts"; width: parent.width; height: childrenRect.height }
        Item { width: 1; height: 8 }
        Item { id: titleSlot; objectName: "layout-title"; width: parent.width; height: childrenRect.height }
        Item { width: 1; height: root.whenShown ? 6 : 0 }
        Item { id: whenSlot; objectName: "layout-when"; width: parent.width; height: childrenRect.height }
        Item { width: 1; height: 18 }
        Rectangle {
            objectName: "page-rule"
            width: parent.width
            height: 1
            color: Colours.hairlineAt(0.09, Colours.look)
        }
        Item { width: 1; height: 14 }
        // The text and the room under it, one text box while the page is written.
        Item {
            id: textBox
            objectName: "layout-text-box"
            width: parent.width
            readonly property real rest: topSlot.height + 16 + factsSlot.height + 8 + titleSlot.height
                                         + (root.whenShown ? 6 + whenSlot.height : 0) + 18 + 1 + 14 + footSlot.height
            height: textSlot.height + Math.max(24, scroll.height - 26 - 24 - rest - textSlot.height)
            Hand { shape: 1; active: root.editable }
            // Only the room under the text: what stands in the slot takes its own clicks.
            TapHandler {
                enabled: root.editable
                onTapped: (point) => { if (point.position.y > textSlot.height) root.focusText() }
            }
            Item { id: textSlot; objectName: "layout-text"; width: parent.width; height: childrenRect.height }
        }
        Item { id: footSlot; objectName: "layout-foot"; width: parent.width; height: childrenRect.height }
    }
}
