import QtQuick
import QtQuick.Controls.Basic as Controls

// The menu of one of the user's own templates, for a card or a row of the list: Open,
// Duplicate, its earlier versions, Move to, and Delete, which asks through the trash it is given
// (nothing goes at once). While the company turns own templates off, only Open.
Controls.Menu {
    id: menu
    property var view: null
    // The template's card or row entry: id, trigger, category.
    property var target: ({})
    readonly property string targetCategory: target && target.category ? target.category : ""
    property var trash: null
    readonly property bool writes: view ? view.writes : false
    // Read again each time the menu opens, so they follow the store.
    property var versions: []
    function show(entry, trashOfIt) {
        // A copy: the row or card it came from may go while the menu is up.
        menu.target = Object.assign({}, entry)
        menu.trash = trashOfIt
        menu.versions = menu.view && menu.writes ? menu.view.versions(entry.id) : []
        let at = -1
        for (let i = 0; i < menu.count; ++i)
            if (menu.menuAt(i) === versionsMenu) at = i
        if (menu.versions.length > 0 && at < 0) menu.insertMenu(2, versionsMenu)
        else if (menu.versions.length === 0 && at >= 0) menu.takeMenu(at)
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
    Controls.MenuItem { text: "Open"; onTriggered: menu.view.openID(menu.target.id) }
    Controls.MenuItem {
        text: "Duplicate"
        visible: menu.writes
        height: visible ? implicitHeight : 0
        onTriggered: menu.view.duplicate(menu.target.id)
    }
    Controls.Menu {
        id: moveMenu
        title: "Move to"
        enabled: menu.writes
        Instantiator {
            model: menu.opened && menu.view ? menu.view.categoryNames() : []
            delegate: Controls.MenuItem {
                required property string modelData
                text: modelData
                enabled: menu !== null && menu.targetCategory !== modelData
                onTriggered: menu.view.moveTo(menu.target.id, modelData, false)
            }
            onObjectAdded: function(index, object) { moveMenu.insertItem(index, object) }
            onObjectRemoved: function(index, object) { moveMenu.removeItem(object) }
        }
        Controls.MenuSeparator { }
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
