import QtQuick
import QtQuick.Controls.Basic as Controls
import AmberMoxel.Kit

// The menu of a right click (or the Menu key) in the template's text: a blank, a choice or the
// mark where the cursor ends put in at the selection, then what every text field offers. Each
// goes through the editor, as the keys do; `text` is the TextEdit it stands for.
Controls.Menu {
    id: menu
    objectName: "badge-text-menu"
    property var editor: null
    property TextEdit text: null
    // The keys that do the same in the text, as a Linux desktop writes them.
    readonly property var keys: ({ undo: "Ctrl+Z", redo: "Ctrl+Shift+Z", cut: "Ctrl+X", copy: "Ctrl+C", paste: "Ctrl+V",
                                   selectAll: "Ctrl+A" })
    readonly property bool selected: text !== null && text.selectionEnd > text.selectionStart
    margins: 6
    topPadding: 4
    bottomPadding: 4
    background: PaperShape {
        implicitWidth: 220
        radius: 8
        fill: Colours.paper2
        edge: Colours.hairlineAt(0.14, Colours.look)
    }
    // The new badge goes in at the selection, and its form opens beside it.
    function add(kind) {
        if (!menu.editor) return
        if (menu.text) menu.text.forceActiveFocus()
        menu.editor.insert(kind)
    }
    function edit(action) {
        if (!menu.editor || !menu.text) return
        menu.text.forceActiveFocus()
        if (action === "delete") menu.text.remove(menu.text.selectionStart, menu.text.selectionEnd)
        else if (action === "selectAll") menu.text.selectAll()
        else menu.editor[action]()
    }

    TextMenuEntry { objectName: "text-menu blank"; text: "Add a Blank"; onTriggered: menu.add("blank") }
    TextMenuEntry { objectName: "text-menu choice"; text: "Add a Choice"; onTriggered: menu.add("choice") }
    TextMenuEntry { objectName: "text-menu caret"; text: "Mark Where the Cursor Ends"; onTriggered: menu.add("caret") }
    TextMenuRule { }
    TextMenuEntry {
        objectName: "text-menu undo"
        text: "Undo"
        keys: menu.keys.undo
        enabled: menu.editor !== null && menu.editor.canUndo
        onTriggered: menu.edit("undo")
    }
    TextMenuEntry {
        objectName: "text-menu redo"
        text: "Redo"
        keys: menu.keys.redo
        enabled: menu.editor !== null && menu.editor.canRedo
        onTriggered: menu.edit("redo")
    }
    TextMenuRule { }
    TextMenuEntry { objectName: "text-menu cut"; text: "Cut"; keys: menu.keys.cut; enabled: menu.selected; onTriggered: menu.edit("cut") }
    TextMenuEntry { objectName: "text-menu copy"; text: "Copy"; keys: menu.keys.copy; enabled: menu.selected; onTriggered: menu.edit("copy") }
    TextMenuEntry {
        objectName: "text-menu paste"
        text: "Paste"
        keys: menu.keys.paste
        enabled: menu.text !== null && menu.text.canPaste
        onTriggered: menu.edit("paste")
    }
    TextMenuEntry { objectName: "text-menu delete"; text: "Delete"; enabled: menu.selected; onTriggered: menu.edit("delete") }
    TextMenuRule { }
    TextMenuEntry {
        objectName: "text-menu selectAll"
        text: "Select All"
        keys: menu.keys.selectAll
        enabled: menu.text !== null && menu.text.length > 0
        onTriggered: menu.edit("selectAll")
    }
}
