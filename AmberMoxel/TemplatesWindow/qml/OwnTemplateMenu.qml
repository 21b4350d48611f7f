import QtQuick
import QtQuick.Controls.Basic as Controls

// The menu of one of the user's own templates, for a card, a row of the list or the editor's
// page: Open, Duplicate (while the own pack has room), its earlier versions, Move to, and
// Delete, which asks through the trash it is given (nothing goes at once). On the page itself
// there is no Open and no Move to. While the company turns own templates off, only Open, and
// nothing on the page.
Controls.Menu {
    id: menu
    property var view: null
    // The editor's own menu, for the template on the page.
    property bool onPage: false
    // The template's card or row entry: id, trigger, category.
    property var target: ({})
    readonly property string targetCategory: target && target.category ? target.category : ""
    property var trash: null
    readonly property bool writes: view ? view.writes : false
    // Read again each time the menu opens, so they follow the store.
    property var versions: []
    property bool room: true
    property var names: []
    function show(entry, trashOfIt) {
        if (menu.onPage && !menu.writes) return
        // A copy: the row or card it came from may go while the menu is up.
        menu.target = Object.assign({}, entry)
        menu.trash = trashOfIt
        menu.versions = menu.view && menu.writes ? menu.view.versions(entry.id) : []
        menu.room = menu.view ? menu.view.hasRoom() : false
        menu.names = menu.view ? menu.view.categoryNames() : []
        // The submenus stand after Duplicate only while they have something to offer: taken
        // out and put in again as the menu opens.
        for (const sub of [versionsMenu, moveMenu]) {
            for (let i = 0; i < menu.count; ++i)
                if (menu.menuAt(i) === sub) { menu.takeMenu(i); break }
        }
        let at = 2
        if (menu.versions.length > 0) menu.insertMenu(at++, versionsMenu)
        if (menu.writes && !menu.onPage) menu.insertMenu(at, moveMenu)
        menu.popup()
    }
    // Stands after Duplicate only while there is history: put in and taken out as the menu opens.
    property Controls.Menu versionsMenu: Controls.Menu {
        id: versionsMenu
        objectName: "earlier-versions"
        title: "Earlier Versions"
        Instantiator {
            model: menu.versions
            delegate: Controls.MenuItem {
                required property var modelData
                text: modelData.name
                onTriggered: menu.view.restoreVersion(menu.target.id, modelData.index)
            }
            onObjectAdded: function(index, object) { versionsMenu.insertItem(index, object) }
            onObjectRemoved: function(index, object) { versionsMenu.removeItem(object) }
        }
    }
    Controls.MenuItem {
        text: "Open"
        visible: !menu.onPage
        height: visible ? implicitHeight : 0
        onTriggered: menu.view.openID(menu.target.id)
    }
    Controls.MenuItem {
        objectName: "duplicate-item"
        text: "Duplicate"
        visible: menu.writes
        enabled: menu.room
        height: visible ? implicitHeight : 0
        onTriggered: menu.view.duplicate(menu.target.id)
    }
    property Controls.Menu moveMenu: Controls.Menu {
        id: moveMenu
        objectName: "move-to"
        title: "Move to"
        Instantiator {
            model: menu.names
            delegate: Controls.MenuItem {
                required property string modelData
                text: modelData
                enabled: menu !== null && menu.targetCategory !== modelData
                onTriggered: menu.view.moveTo(menu.target.id, modelData, false)
            }
            onObjectAdded: function(index, object) { moveMenu.insertItem(index, object) }
            onObjectRemoved: function(index, object) { moveMenu.removeItem(object) }
        }
        // Only between the categories and "Uncategorised".
        Controls.MenuSeparator { visible: menu.names.length > 0; height: visible ? implicitHeight : 0 }
        Controls.MenuItem {
            text: "Uncategorised"
            enabled: menu.targetCategory !== ""
            onTriggered: menu.view.moveTo(menu.target.id, "", true)
        }
        Controls.MenuItem {
            text: "New Category\u2026"
            onTriggered: menu.view.moveToNewCategory(menu.target.id)
        }
    }
    Controls.MenuSeparator { visible: menu.writes }
    // Asks first, as the card's trash does: the template and its history would go for good.
    DeleteMenuItem {
        objectName: "delete-item"
        text: "Delete\u2026"
        visible: menu.writes
        height: visible ? implicitHeight : 0
        onTriggered: if (menu.trash) menu.trash.openQuestion()
    }
}
