import QtQuick
import QtQuick.Controls.Basic as Controls
import AmberMoxel.Kit
import "../../Ghost/qml" as GhostViews

// The Templates tab's sidebar: the search field over the places (all, your details, not used
// lately, the categories, the company's packs, the learned packs, the library link). A place of
// the user's own categories takes a template card dropped on it.
FrostedSidebar {
    id: sidebar
    property var view: null
    // The place under a drag that would take the drop ("category Sales", "uncategorised").
    property string target: ""
    // "Export for iPhone and iPad…" was chosen in the menu of `row`, a place of the user's own.
    signal phoneExportRequested(var row)
    // Tests that look at the motions set this; otherwise they are still under tests, as they are
    // under Reduce Motion.
    property bool playsInTests: false
    readonly property bool lively: !Appearance.reduceMotion && (!Appearance.underTests || playsInTests)
    readonly property real moveTime: Motion.seconds(Motion.Move) * 1000 * Appearance.motionPace
    // Set once the first rows are in (they are made before the sidebar completes): rows made
    // after it arrive with their motion.
    property bool shown: false
    Component.onCompleted: shown = true
    // Rows let go while the sidebar is torn down leave nothing behind.
    Component.onDestruction: shown = false
    Accessible.role: Accessible.Pane
    Accessible.name: "Templates"

    // The whole sidebar slides in from its leading edge when it is first shown.
    EntersFromEdge {
        objectName: "sidebar-entry"
        fromTrailing: false
        playsInTests: sidebar.playsInTests
        width: sidebar.width
        height: sidebar.height

        PaperSurface {
            id: searchBox
            x: 12
            y: 12
            width: parent.width - 24
            height: 32
            cornerRadius: 10
            fill: Colours.control
            edge: Colours.hairlineAt(0.1, Colours.look)
            // A click anywhere in the box puts the caret in the field.
            TextBox {
                anchors.fill: parent
                SymbolIcon {
                    x: 11
                    y: (searchBox.height - height) / 2
                    width: 14
                    height: 14
                    name: "magnifyingglass"
                    color: Colours.ink3
                    pointSize: 12
                    weight: Font.Medium
                    Accessible.ignored: true
                }
                // The store's search, with the grey guess of the word being typed (Tab takes it).
                GhostViews.GhostField {
                    id: search
                    objectName: "templates-search"
                    x: 11 + 14 + 7
                    width: searchBox.width - x - 11
                    height: searchBox.height
                    fieldModel: sidebar.view ? sidebar.view.searchField : null
                    font: Kit.systemFont(13)
                    Component.onCompleted: {
                        editor.Accessible.role = Accessible.EditableText
                        editor.color = Qt.binding(function () { return Colours.ink })
                        textView.guessColor = Qt.binding(function () { return Colours.ghost })
                    }
                }
            }
        }

        FadingScroll {
            id: scroll
            anchors.top: searchBox.bottom
            anchors.topMargin: 8
            width: parent.width
            anchors.bottom: parent.bottom
            padding: [2, 8, 8, 16]
            ground: "transparent"
            // The rows stand in a column; a row that leaves is drawn again where it stood and
            // fades out there while the rows below move to their new places (the move motion).
            Item {
                id: stack
                width: scroll.width - 8 - 16
                height: rowsColumn.height
                Column {
                    id: rowsColumn
                    objectName: "sidebar-rows"
                    width: parent.width
                    spacing: 4
                    move: sidebar.lively ? settling : null
                    Transition {
                        id: settling
                        NumberAnimation { properties: "y"; duration: sidebar.moveTime; easing: Motion.easing(Motion.Move) }
                    }
                    // Rows that stay keep their views; a row that comes in later fades in while
                    // it moves down from 6 above its place.
                    Repeater {
                        model: sidebar.view ? sidebar.view.rowList : null
                        delegate: entryComponent
                        onItemRemoved: function(index, item) {
                            if (sidebar.lively && sidebar.shown && item)
                                entryComponent.createObject(stack, { entry: item.entry, leaving: true, y: item.y, z: -1,
                                                                     width: item.width, opacity: item.opacity })
                        }
                    }
                }
            }
        }
    }
    // One row of the sidebar, by its entry's kind.
    Component {
        id: entryComponent
        Loader {
            id: entryRow
            required property var entry
            readonly property var modelData: entry
            // A row that has left the list: drawn where it stood, untouchable, while it fades out.
            property bool leaving: false
            readonly property string prefix: leaving ? "leaving " : ""
            width: rowsColumn.width
            opacity: 1
            enabled: !leaving
            Accessible.ignored: leaving
            transform: Translate { id: drop }
            Component.onCompleted: {
                if (leaving) departure.start()
                else if (sidebar.lively && sidebar.shown) arrival.start()
            }
            ParallelAnimation {
                id: arrival
                NumberAnimation { target: entryRow; property: "opacity"; from: 0; to: 1; duration: sidebar.moveTime; easing: Motion.easing(Motion.Move) }
                NumberAnimation { target: drop; property: "y"; from: -6; to: 0; duration: sidebar.moveTime; easing: Motion.easing(Motion.Move) }
            }
            SequentialAnimation {
                id: departure
                NumberAnimation { target: entryRow; property: "opacity"; to: 0; duration: sidebar.moveTime; easing: Motion.easing(Motion.Move) }
                ScriptAction { script: entryRow.destroy() }
            }
            // A leaving row never shows a naming field: it is drawn as its place.
            sourceComponent: modelData.kind === "heading" ? headingRow
                           : modelData.kind === "place" ? (modelData.naming && !leaving ? namingRow : placeRow)
                           : modelData.kind === "newCategory" ? (!leaving && sidebar.view && (sidebar.view.namingKind === "new" || sidebar.view.namingKind === "move") ? namingRow : newCategoryRow)
                           : browseRow
            Component {
                id: headingRow
                SidebarHeading {
                    title: entryRow.modelData.title
                    mark: entryRow.modelData.mark
                    note: entryRow.modelData.note
                }
            }
            Component {
                id: placeRow
                SidebarRowLabel {
                    id: place
                    objectName: entryRow.prefix + "place " + entryRow.modelData.scopeKind + (entryRow.modelData.scopeName === "" ? "" : " " + entryRow.modelData.scopeName)
                    title: entryRow.modelData.title
                    symbol: entryRow.modelData.symbol
                    count: entryRow.modelData.count
                    news: entryRow.modelData.news === true
                    chosen: entryRow.modelData.chosen
                    spoken: entryRow.modelData.spoken
                    targeted: sidebar.target !== "" && sidebar.target === place.objectName
                    lively: sidebar.lively
                    onClicked: sidebar.view.pick(entryRow.modelData.scopeKind, entryRow.modelData.scopeName)
                    TapHandler {
                        acceptedButtons: Qt.RightButton
                        onTapped: if (menu.items > 0) menu.popup()
                    }
                    Controls.Menu {
                        id: menu
                        objectName: "place-menu"
                        readonly property bool category: entryRow.modelData.scopeKind === "category" && sidebar.view && sidebar.view.writes
                        // Importing and the phone export, from all the user's own, while they may keep them.
                        readonly property bool all: entryRow.modelData.scopeKind === "all" && sidebar.view !== null && sidebar.view.writes
                        Controls.MenuItem {
                            text: "Rename\u2026"
                            visible: menu.category
                            height: visible ? implicitHeight : 0
                            onTriggered: sidebar.view.startRename(entryRow.modelData.scopeName)
                        }
                        Controls.MenuItem {
                            text: "Move Up"
                            visible: menu.category
                            height: visible ? implicitHeight : 0
                            enabled: !entryRow.modelData.first
                            onTriggered: sidebar.view.moveCategory(entryRow.modelData.scopeName, -1)
                        }
                        Controls.MenuItem {
                            text: "Move Down"
                            visible: menu.category
                            height: visible ? implicitHeight : 0
                            enabled: !entryRow.modelData.last
                            onTriggered: sidebar.view.moveCategory(entryRow.modelData.scopeName, 1)
                        }
                        Controls.MenuItem {
                            text: "Export\u2026"
                            visible: menu.category
                            height: visible ? implicitHeight : 0
                            enabled: entryRow.modelData.count > 0
                            onTriggered: sidebar.view.exportCategory(entryRow.modelData.scopeName)
                            Controls.ToolTip.text: "Saves its templates as a pack file, which Amber Moxel learns with Teach from File\u2026"
                            Controls.ToolTip.visible: hovered
                            Controls.ToolTip.delay: 600
                        }
                        Controls.MenuSeparator { visible: menu.category; height: visible ? implicitHeight : 0 }
                        DeleteMenuItem {
                            objectName: "delete-item"
                            text: "Delete\u2026"
                            visible: menu.category
                            height: visible ? implicitHeight : 0
                            onTriggered: sidebar.view.askDeletion(entryRow.modelData.scopeName)
                        }
                        Controls.MenuItem {
                            objectName: "import-item"
                            text: "Import from Another App\u2026"
                            visible: menu.all || menu.category
                            height: visible ? implicitHeight : 0
                            onTriggered: sidebar.view.chooseImport()
                            Controls.ToolTip.text: "TextExpander, Espanso, Raycast, Alfred, Snippety, Gloss or Text Blaze exports, Apple\u2019s text replacements, or a CSV from aText or Typinator."
                            Controls.ToolTip.visible: hovered
                            Controls.ToolTip.delay: 600
                        }
                        Controls.MenuItem {
                            objectName: "phone-export-item"
                            text: "Export for iPhone and iPad\u2026"
                            visible: menu.all || menu.category
                            height: visible ? implicitHeight : 0
                            enabled: sidebar.view && sidebar.view.hasOwnTemplates
                            onTriggered: sidebar.phoneExportRequested(place)
                            Controls.ToolTip.text: "Your templates with nothing to fill, as Apple\u2019s text replacements, which iCloud takes to your iPhone and iPad."
                            Controls.ToolTip.visible: hovered
                            Controls.ToolTip.delay: 600
                        }
                        DeleteMenuItem {
                            objectName: "unlearn-item"
                            text: "Unlearn " + entryRow.modelData.title
                            visible: entryRow.modelData.scopeKind === "pack"
                            height: visible ? implicitHeight : 0
                            onTriggered: sidebar.view.unlearn(entryRow.modelData.scopeName)
                        }
                        readonly property int items: menu.category ? 7
                            : menu.all ? 2 : entryRow.modelData.scopeKind === "pack" ? 1 : 0
                    }
                    DropArea {
                        anchors.fill: parent
                        keys: ["application/x-ambermoxel-template"]
                        enabled: sidebar.view ? sidebar.view.accepts(entryRow.modelData.scopeKind) : false
                        onEntered: sidebar.target = place.objectName
                        onExited: if (sidebar.target === place.objectName) sidebar.target = ""
                        onDropped: function(drop) {
                            if (sidebar.target === place.objectName) sidebar.target = ""
                            const trigger = drop.getDataAsString("application/x-ambermoxel-template")
                            if (sidebar.view.dropOn(entryRow.modelData.scopeKind, entryRow.modelData.scopeName, trigger))
                                drop.acceptProposedAction()
                        }
                    }
                }
            }
            Component {
                id: newCategoryRow
                SidebarRowLabel {
                    objectName: entryRow.prefix + "new category"
                    title: "New category"
                    symbol: "plus.circle"
                    style: "add"
                    spoken: "New category"
                    onClicked: sidebar.view.startNewCategory()
                }
            }
            Component {
                id: namingRow
                CategoryNamingRow {
                    objectName: "naming " + (sidebar.view ? sidebar.view.namingID : "")
                    view: sidebar.view
                    renaming: sidebar.view ? sidebar.view.naming : ""
                }
            }
            Component {
                id: browseRow
                SidebarRowLabel {
                    objectName: entryRow.prefix + "browse"
                    title: "Browse the library\u2026"
                    symbol: "square.grid.2x2"
                    style: "link"
                    spoken: "Browse the library"
                    chosen: entryRow.modelData.chosen
                    lively: sidebar.lively
                    onClicked: sidebar.view.pick("library", "")
                }
            }
        }
    }
}
