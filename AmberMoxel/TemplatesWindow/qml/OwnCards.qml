import QtQuick
import QtQuick.Shapes
import QtQuick.Controls.Basic as Controls
import AmberMoxel.Kit
import "../../LibraryBrowser/qml"
import "../../MainView/qml"

// The user's own templates of the place shown: the header (eyebrow, title, count and "New
// template") over a grid the keyboard walks, ending in the card that starts a new template. Own
// cards carry a trash and can be dragged onto a category of the sidebar; their trigger goes as
// plain text to other programs.
Item {
    id: page
    objectName: results ? "search-results" : pack ? "pack-cards" : "own-cards"
    property var view: null
    // The search's matches across own, team and learned templates instead of the place's own.
    property bool results: false
    // A learned or team pack's templates, read-only, instead of the place's own.
    property bool pack: false
    // The place menu's "Export for iPhone and iPad…": the tab opens the popover below `button`.
    signal phoneExportRequested(Item button)
    // The place menu's button ("More"), while the page has one.
    readonly property Item moreButton: placeMenu.visible ? placeMenu : null
    readonly property var shownCards: view ? (results ? view.foundList : pack ? view.packList : view.cardList) : null
    // A trash's question is open or was answered in this turn: the click that answered it also
    // reaches the card beneath the question, which opens nothing then.
    property bool answering: false
    function answered() { Qt.callLater(function() { page.answering = false }) }
    function activateCard(id) {
        if (page.answering) return
        if (page.results || page.pack) page.view.openID(id)
        else page.view.activate(id)
    }
    // The search's library side: read again whenever the search, the store or the library's
    // found list changes.
    readonly property var library: typeof templateLibrary !== "undefined" ? templateLibrary : null
    readonly property var searchState: results && view ? [view.query, view.found, library ? library.libraryFound : null,
                                                          library ? library.searchSpinner : false] : []
    readonly property int libraryHits: searchState.length > 0 ? view.libraryHitCount() : 0
    readonly property bool looking: searchState.length > 0 ? view.libraryLooking() : false
    readonly property bool unreachable: searchState.length > 0 ? view.libraryUnreachable() : false
    readonly property bool newShown: !results && !pack && view !== null && view.newCard
    readonly property bool team: pack && view !== null && view.scopeKind === "team"

    // The header: 68 high, the eyebrow over the title and its count resting on its bottom, the
    // place's actions at its trailing end; a long title gives way, the count never does.
    Item {
        id: header
        objectName: "page-header"
        width: parent.width
        height: 68
        Column {
            x: 10
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 10
            width: Math.max(0, header.width - 10 - 26 - (actions.width > 0 ? actions.width + 12 : 0))
            spacing: 3
            Item {
                width: parent.width
                height: 15.95
                // A team pack's eyebrow is its company: the mark and the name, one element.
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    Accessible.role: Accessible.Heading
                    Accessible.name: eyebrow.text
                    CompanyMark { visible: page.team; name: page.view ? page.view.companyTitle : ""; size: 14; anchors.verticalCenter: parent.verticalCenter }
                    Eyebrow {
                        id: eyebrow
                        objectName: "page-eyebrow"
                        anchors.verticalCenter: parent.verticalCenter
                        text: page.results ? "Search" : page.team ? (page.view ? page.view.companyTitle : "") : page.pack ? "Library" : "Yours"
                        dot: page.team ? 2 : page.results || page.pack ? 1 : 0
                        Accessible.ignored: page.team
                    }
                }
            }
            Item {
                width: parent.width
                height: title.height
                LineBox {
                    id: title
                    objectName: "page-title"
                    width: Math.min(implicitWidth, Math.max(0, parent.width - count.width - 8))
                    boxHeight: 35.2
                    text: !page.view ? "" : page.results ? page.view.foundTitle : page.pack ? page.view.packTitle : page.view.title
                    font: Kit.tracked(Kit.serif(32, Font.Normal), -0.64)
                    color: Colours.ink
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                CountText {
                    id: count
                    objectName: "page-count"
                    x: title.width + 8
                    anchors.baseline: title.baseline
                    text: !page.view ? "" : page.results ? (page.searchState, page.view.foundTotal(page.libraryHits, page.looking)) : page.pack ? page.view.packCount : page.view.countText
                    font: Kit.systemFont(13)
                    color: Colours.ink3
                }
            }
        }
        Row {
            id: actions
            anchors.right: parent.right
            anchors.rightMargin: 26
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 10
            spacing: 8
            // A learned pack's page: the templates it was taught without.
            TeachRest {
                objectName: "pack-rest"
                anchors.verticalCenter: parent.verticalCenter
                library: page.pack && page.view !== null && page.view.scopeKind === "pack" ? page.library : null
                packID: page.view ? page.view.scopeName : ""
            }
            // A learned pack the library has a newer version of; disabled while that version is
            // learned. Read again whenever the library's state changes (the store, the catalogue
            // and the packs being learned).
            WhatsNewPill {
                id: whatsNew
                objectName: "pack-whats-new"
                readonly property var newer: page.pack && !page.team && page.library !== null && page.view !== null
                                             ? (page.library.prefix, page.library.newer(page.view.scopeName)) : ({})
                visible: whatsNew.newer.version !== undefined
                anchors.verticalCenter: parent.verticalCenter
                name: whatsNew.newer.name || ""
                version: whatsNew.newer.version || ""
                disabled: whatsNew.newer.learning === true
                onLearn: page.library.teachNewer(page.view.scopeName)
            }
            // The place's menu: the category's own actions, then importing and the phone export.
            QuietMenu {
                id: placeMenu
                objectName: "place-menu"
                visible: newButton.visible
                anchors.verticalCenter: parent.verticalCenter
                label: page.view ? page.view.menuLabel : ""
                readonly property bool category: page.view !== null && page.view.scopeKind === "category"
                readonly property var names: placeMenu.menu.opened && page.view ? page.view.categoryNames() : []
                readonly property string name: page.view ? page.view.scopeName : ""
                Controls.MenuItem {
                    text: "Rename\u2026"
                    visible: placeMenu.category
                    height: visible ? implicitHeight : 0
                    onTriggered: page.view.startRename(placeMenu.name)
                }
                Controls.MenuItem {
                    text: "Move Up"
                    visible: placeMenu.category
                    height: visible ? implicitHeight : 0
                    enabled: placeMenu.names.length > 0 && placeMenu.names[0] !== placeMenu.name
                    onTriggered: page.view.moveCategory(placeMenu.name, -1)
                }
                Controls.MenuItem {
                    text: "Move Down"
                    visible: placeMenu.category
                    height: visible ? implicitHeight : 0
                    enabled: placeMenu.names.length > 0 && placeMenu.names[placeMenu.names.length - 1] !== placeMenu.name
                    onTriggered: page.view.moveCategory(placeMenu.name, 1)
                }
                Controls.MenuSeparator { visible: placeMenu.category; height: visible ? implicitHeight : 0 }
                Controls.MenuItem {
                    text: "Export Category\u2026"
                    visible: placeMenu.category
                    height: visible ? implicitHeight : 0
                    enabled: page.view !== null && page.view.cards.length > 0
                    onTriggered: page.view.exportCategory(placeMenu.name)
                    Controls.ToolTip.text: "Saves its templates as a pack file, which Amber Moxel learns with Teach from File\u2026"
                    Controls.ToolTip.visible: hovered
                    Controls.ToolTip.delay: 600
                }
                Controls.MenuSeparator { visible: placeMenu.category; height: visible ? implicitHeight : 0 }
                DeleteMenuItem {
                    objectName: "delete-item"
                    text: "Delete Category\u2026"
                    visible: placeMenu.category
                    height: visible ? implicitHeight : 0
                    onTriggered: page.view.askDeletion(placeMenu.name)
                }
                Controls.MenuSeparator { visible: placeMenu.category; height: visible ? implicitHeight : 0 }
                Controls.MenuItem {
                    text: "Import from Another App\u2026"
                    onTriggered: page.view.chooseImport()
                    Controls.ToolTip.text: "TextExpander, Espanso, Raycast, Alfred, Snippety, Gloss or Text Blaze exports, Apple\u2019s text replacements, or a CSV from aText or Typinator."
                    Controls.ToolTip.visible: hovered
                    Controls.ToolTip.delay: 600
                }
                Controls.MenuItem {
                    text: "Export for iPhone and iPad\u2026"
                    enabled: page.view !== null && page.view.hasOwnTemplates
                    onTriggered: page.phoneExportRequested(placeMenu)
                    Controls.ToolTip.text: "Your templates with nothing to fill, as Apple\u2019s text replacements, which iCloud takes to your iPhone and iPad."
                    Controls.ToolTip.visible: hovered
                    Controls.ToolTip.delay: 600
                }
            }
            // A learned pack is unlearned from its page: the tab shows all of the user's own first.
            UnlearnButton {
                objectName: "pack-unlearn"
                visible: page.pack && !page.team
                anchors.verticalCenter: parent.verticalCenter
                name: page.view ? page.view.packTitle : ""
                fromLibrary: page.view ? page.view.packFromLibrary : true
                place: "Browse the library"
                onUnlearn: page.view.unlearn(page.view.scopeName)
            }
            BrandButton {
                id: newButton
                objectName: "new-template"
                visible: page.view ? page.view.writes && !page.results && !page.pack : false
                anchors.verticalCenter: parent.verticalCenter
                text: "New template"
                symbol: "plus"
                onClicked: page.view.startNew()
            }
        }
    }

    // The menu of an own card: one for the page, aimed at the card it opens on.
    OwnTemplateMenu {
        id: cardMenu
        objectName: "card-menu"
        view: page.view
    }
    // A learned pack's or the team's card: "Copy to Yours".
    CopyToYoursMenu {
        id: copyMenu
        objectName: "card-copy-menu"
        view: page.view
    }

    FadingScroll {
        id: scroll
        objectName: "cards-scroll"
        anchors.top: header.bottom
        anchors.topMargin: 22 - 14
        anchors.bottom: parent.bottom
        width: parent.width
        padding: [4, 8, 18, 18]
        fade: 80
        // The cards stand on the desk: they fade into it, not into a colour.
        desk: true
        Column {
            width: scroll.width - 8 - 18
            spacing: 16
            Text {
                objectName: "company-note"
                // The own templates' page only: a pack's page and the results say nothing of it.
                visible: !page.pack && !page.results && text !== ""
                width: parent.width
                wrapMode: Text.Wrap
                text: page.view ? page.view.companyNote : ""
                font: Kit.systemFont(13)
                color: Colours.ink2
                textFormat: Text.PlainText
            }
            // What was just learned of this pack (its newer version, or the pack itself). It ends
            // with the notice when its time is up, when dismissed, and when the page leaves the
            // screen or turns to another pack.
            InstallBanner {
                id: banner
                objectName: "install-banner"
                // On a learned pack's page, about that pack; on the own templates' page, about
                // any learned pack (the library's banner names one only while it is learned).
                readonly property string packID: page.view === null || page.library === null || page.results || page.team ? ""
                                                 : page.pack ? page.view.scopeName : page.library.bannerPack
                readonly property bool shown: banner.packID !== "" && page.library !== null && page.library.bannerPack === banner.packID
                visible: banner.shown
                width: parent.width
                notice: banner.shown ? ({"id": banner.packID, "title": page.library.bannerTitle, "hint": page.library.bannerHint}) : ({})
                onDismiss: function(id) { if (page.library) page.library.dismissBanner(id) }
                // The pack whose page this was.
                property string shownFor: ""
                onPackIDChanged: {
                    if (banner.shownFor !== "" && page.library) page.library.dismissBanner(banner.shownFor)
                    banner.shownFor = banner.packID
                }
                Component.onCompleted: banner.shownFor = banner.packID
                Component.onDestruction: if (banner.shownFor !== "" && page.library) page.library.dismissBanner(banner.shownFor)
            }
            // A learned pack's description, a team pack's company note: wrapped at 640 at most.
            Text {
                objectName: "pack-note"
                visible: page.pack && text !== ""
                x: 2
                width: Math.min(parent.width - 4, 640)
                wrapMode: Text.Wrap
                text: page.pack && page.view ? page.view.packNote : ""
                font: Kit.systemFont(13)
                color: Colours.ink2
                textFormat: Text.PlainText
            }
            Row {
                objectName: "nothing-found-row"
                visible: nothingFound.text !== ""
                x: 2
                width: parent.width - 4
                spacing: 10
                Text {
                    id: nothingFound
                    objectName: "nothing-found"
                    width: Math.min(implicitWidth, parent.width - (searchAgain.visible ? searchAgain.width + parent.spacing : 0))
                    anchors.verticalCenter: parent.verticalCenter
                    wrapMode: Text.Wrap
                    text: page.results && page.view ? (page.searchState, page.view.nothingFound(page.libraryHits, page.looking, page.unreachable)) : ""
                    font: Kit.systemFont(13.5)
                    color: Colours.ink2
                    textFormat: Text.PlainText
                }
                // The library could not be reached: its shelf and packs are read again.
                CopperLink {
                    id: searchAgain
                    objectName: "search-library-again"
                    visible: page.unreachable
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Try Again"
                    onClicked: page.view.searchLibraryAgain()
                }
            }
            // With no templates of the user's own: a serif title, how a template is typed (the
            // user's own prefix and accept key in it) and the ways to start, at the leading edge.
            Column {
                objectName: "welcome"
                visible: page.view ? !page.view.hasOwn && !page.results && !page.pack : false
                width: parent.width
                topPadding: 24
                leftPadding: 10
                rightPadding: 10
                spacing: 10
                Text {
                    objectName: "welcome-title"
                    width: parent.width - 20
                    wrapMode: Text.Wrap
                    text: page.view ? page.view.welcomeTitle : ""
                    font: Kit.serif(23, Font.Medium)
                    color: Colours.ink
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                FontMetrics { id: welcomeMetrics; font: Kit.systemFont(13.5) }
                Text {
                    objectName: "welcome-text"
                    width: Math.min(520, parent.width - 20)
                    wrapMode: Text.Wrap
                    lineHeightMode: Text.FixedHeight
                    lineHeight: welcomeMetrics.height + 3
                    text: page.view ? page.view.welcomeText : ""
                    font: welcomeMetrics.font
                    color: Colours.ink2
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                Row {
                    topPadding: 6
                    spacing: 8
                    BrandButton {
                        objectName: "welcome-new-template"
                        visible: page.view ? page.view.writes : false
                        anchors.verticalCenter: parent.verticalCenter
                        text: "New template"
                        symbol: "plus"
                        onClicked: page.view.startNew()
                    }
                    BrandButton {
                        objectName: "welcome-new-category"
                        visible: page.view ? page.view.writes : false
                        anchors.verticalCenter: parent.verticalCenter
                        text: "New category"
                        kind: 1
                        onClicked: page.view.startNewCategory()
                    }
                    BrandButton {
                        objectName: "welcome-library"
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Browse the library"
                        kind: 1
                        onClicked: page.view.pick("library", "")
                    }
                }
            }
            // The phrasebook that goes with a learned pack.
            Item {
                id: kitHolder
                objectName: "pack-kit"
                visible: kitLoader.item !== null && kitLoader.item.bookID.length > 0
                width: parent.width
                height: visible ? kitLoader.item.height + 4 : 0
                Loader {
                    id: kitLoader
                    active: page.pack && page.view !== null && page.view.scopeKind === "pack"
                    sourceComponent: Component {
                        KitPhrasebookGroup {
                            width: Math.min(640, kitHolder.width)
                            kit: typeof kitLinks !== "undefined" ? kitLinks : null
                            packID: page.view ? page.view.scopeName : ""
                        }
                    }
                }
            }
            Eyebrow {
                objectName: "found-yours"
                visible: page.results && grid.ids.length > 0
                text: "Yours"
                dot: 0
            }
            CardKeyGrid {
                id: grid
                objectName: "own-grid"
                visible: page.view ? page.view.hasOwn || (page.results && ids.length > 0) || page.pack : false
                width: parent.width
                scroller: scroll.flickable
                label: !page.view ? "" : page.results ? "Yours, " + ids.length + (ids.length === 1 ? " template" : " templates")
                     : page.pack ? page.view.packTitle + ", " + page.view.packCount : page.view.gridLabel
                start: page.view ? page.view.lastOpen : ""
                ids: {
                    const keys = []
                    const cards = page.shownCards ? page.shownCards.ids : []
                    for (let i = 0; i < cards.length; ++i) keys.push(cards[i])
                    if (page.newShown) keys.push("new template")
                    return keys
                }
                onActivate: function(id) { page.activateCard(id) }

                Repeater {
                    model: page.shownCards
                    delegate: KeyedCard {
                        id: keyed
                        required property var entry
                        objectName: "card " + keyed.entry.trigger
                        card: keyed.entry.id
                        radius: 16
                        focusedCard: grid.focusedCard
                        label: keyed.entry.spoken
                        // The grid gives the width; every card is 178 high.
                        implicitWidth: 240
                        implicitHeight: 178
                        height: 178
                        onActivated: page.activateCard(keyed.entry.id)
                        // The face and what the pointer does on it are made once the card comes
                        // near the shown part of the page, and then kept: a long grid opens at once.
                        // From its place in the list, not its position: the grid places its cards
                        // only after they are all made.
                        required property int index
                        readonly property real cardTop: grid.y + Math.floor(index / Kit.cardColumns(grid.width)) * (178 + 16)
                        readonly property bool near: cardTop + keyed.height >= scroll.flickable.contentY - 400
                                                     && cardTop <= scroll.flickable.contentY + scroll.flickable.height + 400
                        property bool made: false
                        onNearChanged: if (near) made = true
                        Component.onCompleted: if (near) made = true
                        Loader {
                            id: faceLoader
                            objectName: "card-face-loader"
                            width: keyed.width
                            height: keyed.height
                            active: keyed.made
                            sourceComponent: Item {
                                TemplateCard {
                                    id: face
                                    width: keyed.width
                                    height: keyed.height
                                    prefix: page.view ? page.view.prefix : ""
                                    trigger: keyed.entry.trigger
                                    label: keyed.entry.label
                                    words: page.view ? page.view.previewWords(keyed.entry.text) : []
                                    spoken: keyed.entry.line || ""
                                    uses: keyed.entry.uses
                                    foot: keyed.entry.foot || ""
                                    note: keyed.entry.note || ""
                                    joins: keyed.entry.joins === true
                                    selected: keyed.entry.selected
                                }
                                // Dragged onto a category of the sidebar, or as its trigger into another program.
                                Item {
                                    id: dragged
                                    objectName: "card-drag"
                                    width: keyed.width
                                    height: keyed.height
                                    Drag.dragType: Drag.Automatic
                                    Drag.supportedActions: Qt.MoveAction | Qt.CopyAction
                                    Drag.mimeData: ({"text/plain": keyed.entry.trigger,
                                                     "application/x-ambermoxel-template": keyed.entry.trigger})
                                    // Started and ended by the handler, not bound to it: an automatic drag runs
                                    // inside the assignment, and the handler's change there would loop.
                                    // The search's own hits open, and are not dragged.
                                    DragHandler {
                                        id: dragHandler
                                        target: null
                                        enabled: keyed.entry.own && !page.results
                                        onActiveChanged: if (dragged.Drag.active !== active) dragged.Drag.active = active
                                    }
                                }
                                TapHandler {
                                    acceptedButtons: Qt.RightButton
                                    onTapped: keyed.entry.own ? cardMenu.show(keyed.entry, trashLoader.item) : copyMenu.show(keyed.entry.id)
                                }
                                // "Open ;invoice": the place's and a pack's cards say what a click does; the
                                // search's own hits do not.
                                ToolTipText {
                                    objectName: "card-help"
                                    shown: keyed.hovered && !page.results
                                    text: page.results ? "" : keyed.entry.help
                                }
                            }
                        }
                        // Beside the card's button, so it is a button of its own to accessibility;
                        // made with the face.
                        extras: Loader {
                            id: trashLoader
                            x: keyed.width - 10 - 28
                            y: keyed.height - 4 - 28
                            active: keyed.made && page.view !== null && page.view.writes && keyed.entry.own
                            sourceComponent: TemplateTrash {
                                objectName: "trash " + keyed.entry.trigger
                                over: keyed.hovered
                                label: "Delete " + (page.view ? page.view.prefix : "") + keyed.entry.trigger
                                question: keyed.entry.question
                                onDeleted: page.view.deleteOwnID(keyed.entry.id)
                                onAskingChanged: if (asking) page.answering = true; else page.answered()
                                Component.onDestruction: if (asking) page.answered()
                            }
                        }
                    }
                }
                // The dashed card that starts a new template, in the category shown.
                KeyedCard {
                    id: newCard
                    objectName: "new template card"
                    visible: page.newShown
                    card: "new template"
                    radius: 16
                    focusedCard: grid.focusedCard
                    label: newText.text
                    implicitWidth: 240
                    implicitHeight: 178
                    height: 178
                    onActivated: if (!page.answering) page.view.startNew()
                    Item {
                        width: newCard.width
                        height: newCard.height
                        Column {
                            anchors.centerIn: parent
                            spacing: 8
                            SymbolIcon { anchors.horizontalCenter: parent.horizontalCenter; width: 18; height: 18; name: "plus"; pointSize: 14; color: Colours.ink2 }
                            Text {
                                id: newText
                                objectName: "new-template-text"
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: page.view && page.view.scopeKind === "category" ? "New template in " + page.view.scopeName : "New template"
                                font: Kit.systemFont(13, Font.Medium)
                                color: Colours.ink2
                                textFormat: Text.PlainText
                            }
                        }
                        Shape {
                            anchors.fill: parent
                            ShapePath {
                                strokeColor: Colours.hairlineAt(0.2, Colours.look)
                                strokeWidth: 1.5
                                strokeStyle: ShapePath.DashLine
                                // Dashes of 5 and gaps of 4, in line widths.
                                dashPattern: [5 / 1.5, 4 / 1.5]
                                fillColor: "transparent"
                                startX: 16.75; startY: 0.75
                                PathLine { x: newCard.width - 16.75; y: 0.75 }
                                PathArc { x: newCard.width - 0.75; y: 16.75; radiusX: 16; radiusY: 16 }
                                PathLine { x: newCard.width - 0.75; y: newCard.height - 16.75 }
                                PathArc { x: newCard.width - 16.75; y: newCard.height - 0.75; radiusX: 16; radiusY: 16 }
                                PathLine { x: 16.75; y: newCard.height - 0.75 }
                                PathArc { x: 0.75; y: newCard.height - 16.75; radiusX: 16; radiusY: 16 }
                                PathLine { x: 0.75; y: 16.75 }
                                PathArc { x: 16.75; y: 0.75; radiusX: 16; radiusY: 16 }
                            }
                        }
                    }
                }
            }
            // The found templates of the team's and the learned packs, a section per pack.
            Repeater {
                // Read again with the own cards: both follow the same search.
                model: page.results && page.view ? (grid.ids, page.view.foundPacks) : []
                delegate: Column {
                    id: section
                    required property var modelData
                    objectName: "found-pack " + modelData.id
                    width: parent ? parent.width : 0
                    spacing: 10
                    Row {
                        spacing: 8
                        Accessible.role: Accessible.Heading
                        Accessible.name: section.modelData.title
                        CompanyMark { visible: section.modelData.team; name: section.modelData.company; size: 14; anchors.verticalCenter: parent.verticalCenter }
                        Eyebrow { text: section.modelData.title; dot: section.modelData.team ? 2 : 1; anchors.verticalCenter: parent.verticalCenter }
                    }
                    CardGrid {
                        width: section.width
                        Repeater {
                            model: section.modelData.cards
                            delegate: KeyedCard {
                                id: packCard
                                required property var modelData
                                objectName: "card " + packCard.modelData.trigger
                                card: packCard.modelData.id
                                radius: 16
                                label: packCard.modelData.spoken
                                implicitWidth: 240
                                implicitHeight: 178
                                height: 178
                                onActivated: page.activateCard(packCard.modelData.id)
                                TemplateCard {
                                    width: packCard.width
                                    height: packCard.height
                                    prefix: page.view ? page.view.prefix : ""
                                    trigger: packCard.modelData.trigger
                                    label: packCard.modelData.label
                                    words: page.view ? page.view.previewWords(packCard.modelData.text) : []
                                    spoken: packCard.modelData.line || ""
                                    uses: packCard.modelData.uses
                                    foot: packCard.modelData.foot || ""
                                    note: packCard.modelData.note || ""
                                    joins: packCard.modelData.joins === true
                                    selected: packCard.modelData.selected
                                }
                                TapHandler {
                                    acceptedButtons: Qt.RightButton
                                    onTapped: copyMenu.show(packCard.modelData.id)
                                }
                                HoverHandler { id: packHover }
                                ToolTipText { shown: packHover.hovered; text: packCard.modelData.help }
                            }
                        }
                    }
                }
            }
            Text {
                objectName: "found-more"
                visible: page.results && text !== ""
                x: 2
                text: page.view && page.results ? page.view.foundMore : ""
                font: Kit.systemFont(12.5)
                color: Colours.ink3
                textFormat: Text.PlainText
            }
            // The library's templates that match the search.
            Loader {
                objectName: "library-found"
                active: page.results
                width: parent.width
                sourceComponent: Component {
                    LibraryFoundCards {
                        library: page.library
                        follows: page.searchState
                        more: page.view ? (page.searchState, page.view.libraryMore(page.libraryHits)) : ""
                        // A library template's text as the cards draw theirs: blanks as chips.
                        preview: Component {
                            TemplatePreview {
                                property string source
                                width: parent ? parent.width : 0
                                lines: 3
                                words: page.view ? page.view.previewWords(source) : []
                            }
                        }
                    }
                }
            }
            // While the library is read, or when some of its packs could not be read.
            Row {
                id: libraryFooter
                objectName: "library-footer"
                readonly property var line: page.results && page.view ? (page.searchState, page.view.libraryFooter(page.looking)) : ({})
                visible: page.results && (line.text || "") !== ""
                x: 2
                width: parent.width - 4
                spacing: line.spinner ? 8 : 10
                LibrarySpinner { visible: libraryFooter.line.spinner === true; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    objectName: "library-footer-text"
                    anchors.verticalCenter: parent.verticalCenter
                    text: libraryFooter.line.text || ""
                    font: Kit.systemFont(12.5)
                    color: Colours.ink3
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                CopperLink {
                    objectName: "read-packs-again"
                    visible: libraryFooter.line.retry === true
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Try Again"
                    onClicked: page.view.readLibraryPacksAgain()
                }
            }
        }
    }
}
