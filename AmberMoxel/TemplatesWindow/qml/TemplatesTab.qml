import QtQuick
import AmberMoxel.Kit
import "../../MainView/qml"
import "../../Dialogs/qml"
import "../../Sharing/qml"
import "../../TemplateEditor/qml"
import "../../LibraryBrowser/qml"
import QtQuick.Controls.Basic as Controls

// The Templates tab: the sidebar of places beside the chosen place's cards, or beside the page
// of one template. Reads `templatesView`; takes the requests left for it only once on screen.
Item {
    id: tab
    objectName: "templates-tab"
    readonly property var view: typeof templatesView !== "undefined" ? templatesView : null
    readonly property bool pageOpen: view ? view.pageOpen : false
    // While an import's sheet is up, the tab beneath takes no pointer: pointer handlers are
    // offered a press that the sheet took, and a card under its button would open.
    readonly property bool importSheet: view ? (view.importing === true || view.importReport.shown === true) : false
    // Tests that look at the motions set this; otherwise they are still under tests, as they are
    // under Reduce Motion.
    property bool playsInTests: false
    readonly property bool lively: !Appearance.reduceMotion && (!Appearance.underTests || playsInTests)

    WhenSeen {
        onAppeared: if (tab.view) tab.view.appeared()
        onDisappeared: {
            if (tab.view) tab.view.disappeared()
            if (typeof templateEditors !== "undefined" && templateEditors) templateEditors.save()
        }
    }

    TemplatesSidebar {
        id: sidebar
        objectName: "templates-sidebar"
        view: tab.view
        enabled: !tab.importSheet
        x: 18
        y: 8
        width: tab.pageOpen ? 220 : 232
        height: tab.height - 8 - 18
        Behavior on width { MotionAnimation { motion: Motion.Appear } }
    }

    // The room below the detail area: a page keeps 18 points free, the place's content none.
    function roomBelow(page) { return page ? 18 : 0 }

    Item {
        id: detail
        objectName: "templates-detail"
        enabled: !tab.importSheet
        anchors.left: sidebar.right
        anchors.leftMargin: 12
        anchors.right: parent.right
        anchors.rightMargin: 22
        anchors.top: parent.top
        anchors.topMargin: 8
        anchors.bottom: parent.bottom
        anchors.bottomMargin: tab.roomBelow(tab.pageOpen)
        // A page that opens, and the place's own content when it closes, fade in while they rise
        // from 6 lower (the appear motion); at once under Reduce Motion.
        transform: Translate { id: rise }
        ParallelAnimation {
            id: arrival
            objectName: "detail-arrival"
            readonly property real time: Motion.seconds(Motion.Appear) * 1000 * Appearance.motionPace
            NumberAnimation { target: detail; property: "opacity"; from: 0; to: 1; duration: arrival.time; easing: Motion.easing(Motion.Appear) }
            NumberAnimation { target: rise; property: "y"; from: 6; to: 0; duration: arrival.time; easing: Motion.easing(Motion.Appear) }
        }
        Connections {
            target: tab
            function onPageOpenChanged() {
                arrival.stop()
                if (tab.lively) arrival.start()
                else { detail.opacity = 1; rise.y = 0 }
            }
        }

        // The place's content or the page, made from the component the tab wants. Made here and
        // not by a Loader, so that what a page opening or closing takes away can stay a moment.
        Item {
            id: content
            anchors.fill: parent
            readonly property Component wanted: tab.pageOpen ? (tab.view.editing ? editorComponent : readingComponent)
                                              : !tab.view ? null
                                              : tab.view.searching ? searchComponent
                                              : tab.view.packShown ? packComponent
                                              : tab.view.scopeKind === "me" ? detailsComponent
                                              : tab.view.scopeKind === "library" ? libraryComponent
                                              : ownComponent
            property Component made: null
            // The content made from `made` (a var: the pages differ in what they offer).
            property var item: null
            // Whether `item` is a template's page (else the place's content).
            property bool itemIsPage: false
            onWantedChanged: content.remake()
            Component.onCompleted: content.remake()
            function remake() {
                if (content.wanted === content.made) return
                const old = content.item
                const wasPage = content.itemIsPage
                content.made = content.wanted
                content.itemIsPage = content.wanted === editorComponent || content.wanted === readingComponent
                content.item = content.wanted ? content.wanted.createObject(content) : null
                if (content.item) {
                    content.item.width = Qt.binding(function() { return content.width })
                    content.item.height = Qt.binding(function() { return content.height })
                }
                if (!old) return
                // Between a page and the place's content the leaving one fades out where it stood.
                if (tab.lively && wasPage !== content.itemIsPage) leaving.take(old, wasPage)
                else leaving.drop(old)
            }
        }
    }

    // What a page opening or closing took away: it fades out where it stood, out of the pointer's
    // and the keyboard's reach, while the new content comes in (the appear motion; gone at once
    // under Reduce Motion).
    Item {
        id: leaving
        objectName: "templates-leaving"
        z: -1
        property Item item: null
        // Over what leaves: the pointer reaches none of it (it keeps its look, not a disabled one).
        MouseArea {
            objectName: "templates-leaving-cover"
            anchors.fill: parent
            z: 1
            visible: leaving.item !== null
            hoverEnabled: true
            acceptedButtons: Qt.AllButtons
            onWheel: (wheel) => wheel.accepted = true
        }
        // Takes `old` (a page when `page`) off the detail area, in the size it had there.
        function take(old, page) {
            leaving.drop(leaving.item)
            leaving.release(old)
            const at = detail.mapToItem(tab, 0, 0)
            leaving.x = at.x
            leaving.y = at.y
            leaving.width = detail.width
            leaving.height = detail.height + tab.roomBelow(tab.pageOpen) - tab.roomBelow(page)
            old.width = leaving.width
            old.height = leaving.height
            old.parent = leaving
            leaving.item = old
            departure.restart()
        }
        // Takes the keyboard focus out of `old`: what is typed never goes to what leaves.
        function release(old) {
            for (let i = 0; i < 8; ++i) {
                const focused = old.Window.activeFocusItem
                let within = false
                for (let up = focused; up && !within; up = up.parent) within = up === old
                if (!within) return
                focused.focus = false
            }
        }
        // Takes `old` away at once.
        function drop(old) {
            if (!old) return
            if (old === leaving.item) {
                departure.stop()
                leaving.item = null
            }
            old.visible = false
            old.parent = null
            old.destroy()
        }
        NumberAnimation {
            id: departure
            objectName: "detail-departure"
            target: leaving
            property: "opacity"
            from: 1
            to: 0
            duration: arrival.time
            easing: Motion.easing(Motion.Appear)
            onFinished: leaving.drop(leaving.item)
        }
    }

    Component {
        id: ownComponent
        OwnCards { view: tab.view; onPhoneExportRequested: (button) => tab.openPhoneExportBelow(button) }
    }
    Component {
        id: searchComponent
        OwnCards { view: tab.view; results: true }
    }
    Component {
        id: packComponent
        OwnCards { view: tab.view; pack: true }
    }
    Component {
        id: readingComponent
        TemplateReadingPage { view: tab.view }
    }
    // The editor of an own template (a new one too), from the tab's editors, beside the list.
    Component {
        id: editorComponent
        PaperPage {
            radius: 20
            // The list's room, closed while the page leaves the list out for the Fields shelf.
            // It closes and opens as the list fades, with the shelf's motion when the shelf's
            // switch flips, the page's leading edge following; at once under Reduce Motion, when
            // the pane's width alone decides, and when another template's editor takes the page.
            // On its way out and while out the list takes no keys and no reader finds it.
            Item {
                id: listRoom
                objectName: "template-list-room"
                // How far the list is in, 0 to 1.
                property real shown: 1
                property var seenEditor: null
                property bool seenShelf: false
                property bool seenHidden: false
                // Read afresh from the switch and the width, whichever of them has just told.
                function follow() {
                    const editor = editorPage.editor
                    const shelf = editor !== null && editor.shelf
                    const hidden = editorPage.hidesList()
                    const same = editor === listRoom.seenEditor
                    const flipped = same && shelf !== listRoom.seenShelf
                    listRoom.seenEditor = editor
                    listRoom.seenShelf = shelf
                    if (same && hidden === listRoom.seenHidden) return
                    listRoom.seenHidden = hidden
                    listGlide.stop()
                    if (flipped && editorPage.lively) {
                        listGlide.to = hidden ? 0 : 1
                        listGlide.start()
                    } else {
                        listRoom.shown = hidden ? 0 : 1
                    }
                }
                Component.onCompleted: follow()
                Connections {
                    target: editorPage
                    function onEditorChanged() { listRoom.follow() }
                    function onListHiddenChanged() { listRoom.follow() }
                }
                Connections {
                    target: editorPage.editor
                    function onShelfChanged() { listRoom.follow() }
                }
                NumberAnimation {
                    id: listGlide
                    target: listRoom
                    property: "shown"
                    duration: Motion.seconds(Motion.Appear) * 1000 * Appearance.motionPace
                    easing: Motion.easing(Motion.Appear)
                }
                width: editorList.width * shown
                height: parent.height
                clip: shown < 1
                opacity: shown
                visible: shown > 0
                enabled: !editorPage.listHidden
                TemplateListPane {
                    id: editorList
                    view: tab.view
                    height: parent.height
                }
            }
            TemplateEditorPage {
                id: editorPage
                paneWidth: parent.width
                anchors.left: listRoom.right
                anchors.right: parent.right
                height: parent.height
                radius: 20
                // On the sheet above, whose paper and rounded corners it shares (the list draws
                // the line between them).
                surface: false
                readonly property var editors: typeof templateEditors !== "undefined" ? templateEditors : null
                readonly property string pageID: tab.view ? tab.view.page.id || "" : ""
                // Opened outside of any binding: leaving the editor before stores its draft.
                function reopen() {
                    if (editors && tab.view && tab.view.editing)
                        editor = editors.open(pageID, tab.view.page.isNew === true, tab.view.page.category || "",
                                             tab.view.page.fresh || "")
                }
                onPageIDChanged: Qt.callLater(reopen)
                Component.onCompleted: Qt.callLater(reopen)
                onDone: tab.view.showCards()
                Component.onDestruction: if (editors && editor) editors.leaveLater(editor)
                Connections {
                    target: editorPage.editor
                    function onCreatedTemplate(id) { tab.view.createdID(id) }
                    function onNewCategoryAsked(id) { tab.view.moveToNewCategory(id) }
                }
                // "More for ;trigger": the template's own menu, as its card and row have it.
                hasMore: true
                onMoreRequested: (button) => {
                    if (!tab.view || !tab.view.page.id) return
                    const at = button.mapToItem(editorTrash.parent, 0, 0)
                    editorTrash.x = at.x - editorTrash.width - 4
                    editorTrash.y = at.y + (button.height - editorTrash.height) / 2
                    editorMenu.show(tab.view.page, editorTrash)
                }
            }
            OwnTemplateMenu {
                id: editorMenu
                objectName: "editor-menu"
                view: tab.view
                onPage: true
            }
            // Beside the "More" button, shown only while the menu's "Delete…" asks its question.
            TemplateTrash {
                id: editorTrash
                objectName: "editor-trash"
                over: false
                label: "Delete " + (tab.view ? tab.view.prefix + (tab.view.page.trigger || "") : "")
                question: tab.view ? tab.view.page.question || "" : ""
                onDeleted: if (tab.view && tab.view.page.id) tab.view.deleteOwnID(tab.view.page.id)
            }
        }
    }
    // Your details: the page registered for the tab's "details" section, when there is one.
    Component {
        id: detailsComponent
        Loader {
            objectName: "your-details"
            readonly property string page: typeof shell !== "undefined" && shell && shell.routes ? shell.routes.source("yourDetails") : ""
            source: page
            sourceComponent: page === "" ? placeEmpty : undefined
            Component {
                id: placeEmpty
                Item {
                    EmptyState {
                        objectName: "details-empty"
                        anchors.centerIn: parent
                        width: 420
                        symbol: "person"
                        title: "Your details"
                        message: "This page isn\u2019t in this version yet."
                    }
                }
            }
        }
    }
    Component {
        id: libraryComponent
        TemplateLibrary { library: typeof templateLibrary !== "undefined" ? templateLibrary : null }
    }

    CategoryDeletion { view: tab.view }
    ImportReportSheet { view: tab.view }
    ImportProgressSheet { view: tab.view }

    // The export for phones, below the own templates' "More" while they show, else at the
    // sidebar's head; it closes while the save panel is up and comes back in its saved form.
    function openPhoneExport() {
        const more = content.item && content.made === ownComponent ? content.item.moreButton : null
        if (more) return tab.openPhoneExportBelow(more)
        phoneSheet.x = 24
        phoneSheet.y = 44
        tab.showPhoneExport()
    }
    // The same below `button`: its top just under the button's bottom edge, centred on it as far
    // as the tab allows.
    function openPhoneExportBelow(button) {
        if (!button) {
            phoneSheet.x = 24
            phoneSheet.y = 44
            return tab.showPhoneExport()
        }
        const at = button.mapToItem(tab, button.width / 2, button.height)
        phoneSheet.x = Math.max(0, Math.min(at.x - phoneSheet.implicitWidth / 2, tab.width - phoneSheet.implicitWidth))
        phoneSheet.y = at.y + 4
        tab.showPhoneExport()
    }
    // The same beside `row` (a sidebar place whose menu asked for it): to its trailing side, its
    // top on the row's, kept inside the tab.
    function openPhoneExportBeside(row) {
        if (!row) return tab.openPhoneExport()
        const at = row.mapToItem(tab, row.width, 0)
        phoneSheet.x = Math.max(0, Math.min(at.x + 8, tab.width - phoneSheet.implicitWidth))
        phoneSheet.y = Math.max(0, Math.min(at.y, tab.height - phoneSheet.implicitHeight))
        tab.showPhoneExport()
    }
    function showPhoneExport() {
        if (!tab.view) return
        const made = tab.view.openPhoneExport()
        if (!made) return
        phoneSheet.model = made
        phoneSheet.open()
    }
    Connections {
        target: tab.view
        function onPhoneExportWanted() { tab.openPhoneExport() }
    }
    Connections {
        target: sidebar
        function onPhoneExportRequested(row) { tab.openPhoneExportBeside(row) }
    }
    Controls.Popup {
        id: phoneSheet
        objectName: "phone-export-popup"
        property var model: null
        x: 24
        y: 44
        padding: 0
        modal: false
        closePolicy: Controls.Popup.CloseOnEscape | Controls.Popup.CloseOnPressOutside
        background: RaisedSurface { cornerRadius: 12; solid: true; edge: Colours.edgeAt(0.09, Colours.look); shadowY: 8; shadowBlur: 24; shadowAlpha: 0.16 }
        contentItem: PhoneExportPopover { phoneExport: phoneSheet.model }
        Connections {
            target: phoneSheet.model
            function onHideRequested() { phoneSheet.close() }
            function onShownAgain() { phoneSheet.open() }
        }
    }
    LiveLabel { announcer: typeof app !== "undefined" && app ? app.announcer : null }
}
