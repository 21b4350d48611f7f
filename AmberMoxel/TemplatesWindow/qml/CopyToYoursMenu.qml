import QtQuick
import QtQuick.Controls.Basic as Controls

// The menu of a learned pack's or the team's template, for a card or a row of the list: "Copy to
// Yours" while the template may be copied; `show` opens nothing when it may not.
Controls.Menu {
    id: menu
    property var view: null
    property string target
    function show(id) {
        if (!menu.view || !menu.view.copies(id)) return
        menu.target = id
        menu.popup()
    }
    Controls.MenuItem {
        objectName: "copy-to-yours"
        text: "Copy to Yours"
        onTriggered: menu.view.copyToYours(menu.target)
    }
}
