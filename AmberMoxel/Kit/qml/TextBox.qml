import QtQuick
import AmberMoxel.Kit

// A text box: the I-beam over the whole box, and a click anywhere on it (its padding included)
// puts the caret at the end of the first editable text field inside whose centre lies in the box.
Item {
    id: root
    default property alias content: holder.data
    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height

    // The I-beam's region holds the content, so that a region inside (a hand) is hovered with it.
    Hand {
        shape: 1
        Item { id: holder; anchors.fill: parent }
    }
    TapHandler {
        onTapped: if (root.enabled) root.focusTextInside()
    }

    function editable(item) {
        return item.visible && item.enabled && item.readOnly === false && item.cursorPosition !== undefined
                && item.length !== undefined
    }
    function field(item) {
        if (item.visible && editable(item)) {
            var c = item.mapToItem(root, item.width / 2, item.height / 2)
            if (c.x >= 0 && c.y >= 0 && c.x <= root.width && c.y <= root.height) return item
        }
        for (var i = 0; i < item.children.length; ++i) {
            var found = field(item.children[i])
            if (found) return found
        }
        return null
    }
    function focusTextInside() {
        var f = field(holder)
        if (!f) return false
        f.forceActiveFocus()
        f.cursorPosition = f.length
        if (f.deselect) f.deselect()
        return true
    }
}
