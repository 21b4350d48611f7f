import QtQuick
import AmberMoxel.Kit

// The main menu of the main window: the application's items (About, Settings…, Check for Updates…,
// Quit), Edit for the field that had the focus when the menu opened, and View with one item a
// tab and the appearance. Reads the window's `shell` and the app model `app`; either may be missing.
Item {
    id: root
    objectName: "main-menu"
    implicitWidth: button.implicitWidth
    implicitHeight: button.implicitHeight

    readonly property bool tabsEnabled: !!app && app.onboardingComplete
    readonly property int shownTab: shell ? shell.tab : -1
    readonly property int appearance: app ? app.appearance : 0
    readonly property var tabTitles: shell ? shell.tabTitles : []
    // The text item that had the focus when the menu opened: Edit's items go to it.
    property Item editTarget: null

    // A tab item: the tab shown (directly, sections as they were) and the window brought forward.
    function chooseTab(index) {
        if (!shell || !root.tabsEnabled || index < 0 || index >= root.tabTitles.length) return false
        shell.tab = index
        bringForward()
        return true
    }
    function openSettings() {
        if (!shell) return
        shell.showTab("settings")
        bringForward()
    }
    // The About window, in front.
    function openAbout() { if (shell) shell.openAbout() }
    function setAppearance(choice) { if (app) app.appearance = choice }
    // The updater checks and shows its window; the window shows Settings at About.
    function checkForUpdates() {
        if (shell) shell.checkForUpdates()
        else if (app) app.updateWanted()
    }
    function quit() { Qt.quit() }
    function bringForward() {
        const window = root.Window.window
        if (!window) return
        window.show()
        window.raise()
        window.requestActivate()
    }
    function edit(action) {
        const target = root.editTarget
        if (target && typeof target[action] === "function") target[action]()
    }
    function canEdit(action) { return !!root.editTarget && typeof root.editTarget[action] === "function" }
    function open() {
        const focused = root.Window.activeFocusItem
        root.editTarget = focused && typeof focused.selectAll === "function" ? focused : null
        menu.popup(button, 0, button.height + 4)
    }

    GlyphButton {
        id: button
        objectName: "main-menu-button"
        symbol: "chevron.down"
        label: "Menu"
        // The menu opens where the tag would stand and its first row would lie under it.
        tipShown: !menu.visible
        onClicked: root.open()
    }

    MainMenuPanel {
        id: menu
        objectName: "main-menu-popup"

        MainMenuEntry { objectName: "main-menu-about"; text: "About Amber Moxel"; onTriggered: root.openAbout() }
        MainMenuRule { }
        MainMenuEntry { text: "Settings\u2026"; onTriggered: root.openSettings() }
        MainMenuEntry { text: "Check for Updates\u2026"; onTriggered: root.checkForUpdates() }
        MainMenuRule { }
        MainMenuEntry { text: "Quit Amber Moxel"; onTriggered: root.quit() }
        MainMenuRule { }

        MainMenuPanel {
            title: "Edit"
            MainMenuEntry { text: "Undo"; enabled: root.canEdit("undo"); onTriggered: root.edit("undo") }
            MainMenuEntry { text: "Redo"; enabled: root.canEdit("redo"); onTriggered: root.edit("redo") }
            MainMenuRule { }
            MainMenuEntry { text: "Cut"; enabled: root.canEdit("cut"); onTriggered: root.edit("cut") }
            MainMenuEntry { text: "Copy"; enabled: root.canEdit("copy"); onTriggered: root.edit("copy") }
            MainMenuEntry { text: "Paste"; enabled: root.canEdit("paste"); onTriggered: root.edit("paste") }
            MainMenuEntry { text: "Select All"; enabled: root.canEdit("selectAll"); onTriggered: root.edit("selectAll") }
        }

        MainMenuPanel {
            id: viewMenu
            objectName: "main-menu-view"
            title: "View"
            MainMenuRule { }
            MainMenuPanel {
                id: appearanceMenu
                objectName: "main-menu-appearance"
                title: "Appearance"
            }
        }
    }

    // The View menu's tab items ahead of its separator, and the three appearance choices.
    Instantiator {
        model: root.tabTitles
        delegate: MainMenuEntry {
            required property int index
            required property string modelData
            text: modelData
            checkable: true
            checked: index === root.shownTab
            enabled: root.tabsEnabled
            onTriggered: root.chooseTab(index)
        }
        onObjectAdded: (index, item) => viewMenu.insertItem(index, item)
        onObjectRemoved: (index, item) => viewMenu.removeItem(item)
    }
    Instantiator {
        model: ["System", "Light", "Dark"]
        delegate: MainMenuEntry {
            required property int index
            required property string modelData
            text: modelData
            checkable: true
            checked: index === root.appearance
            onTriggered: root.setAppearance(index)
        }
        onObjectAdded: (index, item) => appearanceMenu.insertItem(index, item)
        onObjectRemoved: (index, item) => appearanceMenu.removeItem(item)
    }

    // The menu's keys, whether it is open or not.
    Repeater {
        model: root.tabTitles.length
        delegate: Item {
            required property int index
            Shortcut {
                sequence: "Ctrl+" + (index + 1)
                enabled: root.tabsEnabled
                onActivated: root.chooseTab(index)
            }
        }
    }
    Shortcut { sequence: "Ctrl+,"; onActivated: root.openSettings() }
    Shortcut { sequence: StandardKey.Quit; onActivated: root.quit() }
}
