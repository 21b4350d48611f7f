import QtQuick
import AmberMoxel.Kit
import AmberMoxel.Mascot
import "../../About/qml"
import "../../AppIcon/qml"

// The Settings tab: one scrolling column of section cards beside a margin that lists every
// section with its summary and holds the search field. The cards up to the route's section (at
// least two) exist from the first frame; once the page is really shown the rest follow one by
// one after a short pause. Off screen (`prewarming`) every card is built at once. The route
// (`settingsPage.routeSection`) moves the page; scrolling by hand only moves the margin's mark.
Item {
    id: page
    objectName: "settings-page"
    implicitWidth: 1200
    implicitHeight: 720

    readonly property var appModel: typeof app !== "undefined" ? app : null
    readonly property bool warming: typeof prewarming !== "undefined" && prewarming === true
    readonly property var sections: settingsPage ? settingsPage.sections : []
    // Cards built so far; only grows.
    property int built: 2
    readonly property int shownCount: settingsPage ? settingsPage.shownCards(built, warming) : 0
    // The section whose card is in view (the margin's mark).
    property int inView: 0
    // A scroll waiting for its card to be laid out: {section, eased}.
    property var pending: null
    property real lastHeight: 0
    // The section last scrolled to, kept at the top while the cards above it settle their
    // layout; the user moving the column lets it go.
    property int anchored: -1

    function slotOf(section) {
        for (var i = 0; i < slots.count; ++i) {
            var slot = slots.itemAt(i)
            if (slot && slot.section === section) return slot
        }
        return null
    }
    // The cards' tops in the column's coordinates, by section.
    function tops(placed) {
        // The column places its cards on its next polish; the tops are read from their places.
        // A scroll moves no card, so it reads them as they stand: placing them then would change
        // the column's height while the flickable sets its content height.
        if (!placed) stack.forceLayout()
        var found = {}
        for (var i = 0; i < slots.count; ++i) {
            var slot = slots.itemAt(i)
            if (slot && slot.ready) found[slot.section] = slot.y + slot.pad - column.contentY
        }
        return found
    }
    function scrollTo(section, eased) {
        var slot = slotOf(section)
        if (!slot || !slot.ready) return
        var target = Math.max(0, slot.y + slot.pad)
        page.anchored = section
        glide.stop()
        if (eased && !Appearance.reduceMotion && !Appearance.underTests) {
            glide.to = target
            glide.start()
        } else {
            column.contentY = target
        }
    }
    function goTo(section) {
        if (!settingsPage) return
        var move = settingsPage.goTo(section, page.built, page.warming)
        if (move.kind === "build") {
            page.pending = {section: section, eased: true}
            page.built = move.built
        } else if (move.kind === "scroll") {
            page.scrollTo(section, true)
        }
    }
    // A card changed its size: the anchored card stays where it was scrolled to.
    function sizesChanged() {
        if (anchored >= 0 && !glide.running) {
            var slot = slotOf(anchored)
            if (slot && slot.ready) {
                stack.forceLayout()
                var target = Math.max(0, slot.y + slot.pad)
                if (Math.abs(column.contentY - target) > 0.5) column.contentY = target
            }
        }
        layoutChanged()
    }
    // A card was laid out or the column moved: take up a waiting scroll, then follow the view.
    function layoutChanged(scrolled) {
        var now = tops(scrolled === true)
        if (pending !== null && now[pending.section] !== undefined && column.height > 0) {
            var waiting = pending
            pending = null
            if (sections.length > 0 && waiting.section !== sections[0]) {
                scrollTo(waiting.section, waiting.eased)
                return
            }
        }
        if (!settingsPage) return
        var current = settingsPage.current(now)
        if (current >= 0 && current !== inView) inView = current
    }

    // The route's section as the page opens: its cards exist at once and the page jumps to it.
    Component.onCompleted: {
        if (!settingsPage) return
        built = settingsPage.initialBuilt()
        inView = settingsPage.shownSection
        pending = {section: settingsPage.shownSection, eased: false}
    }

    Connections {
        target: settingsPage
        function onRouteChanged() {
            var section = settingsPage.routeSection
            if (section >= 0 && section !== page.inView) page.goTo(section)
        }
        function onGoNow(section) { page.goTo(section) }
    }

    // The progressive build: a pause to settle, then one card at a time.
    Timer {
        id: settle
        interval: settingsPage ? settingsPage.settle * 1000 : 300
        running: !page.warming && page.visible && page.built < page.sections.length
        onTriggered: step.start()
    }
    Timer {
        id: step
        interval: settingsPage ? Math.max(1, settingsPage.pause * 1000) : 8
        repeat: true
        onTriggered: {
            if (page.built < page.sections.length) page.built = page.built + 1
            if (page.built >= page.sections.length) stop()
        }
    }

    PaperPage {
        id: paper
        objectName: "settings-paper"
        radius: 20
        x: 22
        y: 8
        width: page.width - 44
        height: page.height - 8 - 18

        Flickable {
            id: column
            objectName: "settings-column"
            width: paper.width - margin.width
            height: paper.height
            contentWidth: width
            contentHeight: stack.height + (settingsPage ? settingsPage.bottomPadding(height, page.lastHeight) : 44)
            boundsBehavior: Flickable.StopAtBounds
            clip: true
            onContentYChanged: page.layoutChanged(true)
            onHeightChanged: page.sizesChanged()
            onContentHeightChanged: Qt.callLater(page.sizesChanged)
            onMovementStarted: page.anchored = -1

            NumberAnimation {
                id: glide
                target: column; property: "contentY"; duration: 250
                easing.type: Easing.Bezier; easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
                // Cards above may have grown while it glided: the section lands where it now stands.
                onFinished: page.sizesChanged()
            }

            Column {
                id: stack
                objectName: "settings-cards"
                x: 52
                width: Math.min(900, column.width - 52 - 44)
                Repeater {
                    id: slots
                    model: page.sections
                    delegate: Item {
                        id: slot
                        required property int modelData
                        required property int index
                        readonly property int section: modelData
                        readonly property real pad: index === 0 ? 30 : 32
                        readonly property bool ready: card.status === Loader.Ready && card.item !== null && card.height > 0
                        objectName: "settings-slot-" + section
                        width: stack.width
                        height: ready ? pad + card.height : 0
                        onYChanged: Qt.callLater(page.sizesChanged)
                        // The last card's height sets the column's bottom padding: passed on after
                        // this turn, as a change made while the column lays out would feed its own
                        // content height.
                        function passLastHeight() {
                            if (index === page.sections.length - 1) page.lastHeight = ready ? card.height : 0
                        }
                        onHeightChanged: {
                            if (index === page.sections.length - 1) Qt.callLater(slot.passLastHeight)
                            Qt.callLater(page.sizesChanged)
                        }
                        Loader {
                            id: card
                            objectName: "settings-card-" + slot.section
                            y: slot.pad
                            width: slot.width
                            active: slot.index < page.shownCount
                            sourceComponent: cards.forSection(slot.section)
                            onLoaded: Qt.callLater(page.layoutChanged)
                        }
                    }
                }
            }
        }

        SettingsMargin {
            id: margin
            objectName: "settings-margin"
            x: column.width
            width: 232 + 36
            height: paper.height
            sections: page.sections
            current: page.inView
        }
    }

    // The window header's tab row and the row of its trailing controls (the company's chip, the
    // main menu, the suggestions switch), found once the page stands in its window: the mascot
    // reaches up into the header and keeps clear of both.
    function findInHeader(item, name, depth) {
        if (!item || depth > 6) return null
        if (item.objectName === name) return item
        for (var i = 0; i < item.children.length; ++i) {
            var found = findInHeader(item.children[i], name, depth + 1)
            if (found) return found
        }
        return null
    }
    readonly property Item headerTabs: Window.contentItem ? findInHeader(Window.contentItem, "header-tabs", 0) : null
    readonly property Item headerControls: {
        var chip = Window.contentItem ? findInHeader(Window.contentItem, "company-chip", 0) : null
        return chip ? chip.parent : null
    }
    // Where the tab row ends and the trailing controls begin, in the page's coordinates (followed
    // as the window changes size and the chip its name).
    readonly property real tabsEnd: {
        if (!headerTabs || !headerTabs.visible) return -1e9
        void (page.width + headerTabs.x + headerTabs.width + (headerTabs.parent ? headerTabs.parent.width : 0))
        return headerTabs.mapToItem(page, headerTabs.width, 0).x
    }
    readonly property real controlsStart: {
        if (!headerControls) return 1e9
        void (page.width + headerControls.x + headerControls.width)
        return headerControls.mapToItem(page, 0, 0).x
    }

    // The mascot standing on the paper's top edge, 233 points in from its trailing corner: the
    // program's readiness, in the picked icon's look. Where that would put it over the header's
    // tabs or its trailing controls it stands 12 points clear of them, and where the header leaves
    // no room for it, it is not shown. It takes no clicks.
    MoxelFigure {
        id: moxel
        objectName: "settings-moxel"
        readonly property var face: MoxelPictures.statusFace(page.appModel ? page.appModel.moxelStatus : "ready")
        readonly property real wanted: Math.max(paper.x + paper.width - 233 - width, page.tabsEnd + 12)
        x: Math.min(wanted, page.controlsStart - 12 - width)
        visible: x >= page.tabsEnd + 12 - 0.01
        y: paper.y + 14 - markHeight
        width: implicitWidth
        height: implicitHeight
        place: "pageEdge"
        mood: face.mood
        label: face.label
        wearing: page.appModel ? page.appModel.iconChoice.wearing : "AppIcon"
    }

    QtObject {
        id: cards
        function forSection(section) {
            switch (section) {
            case 0: return statusComponent
            case 1: return companyComponent
            case 2: return suggestionsComponent
            case 3: return spellingComponent
            case 4: return modelComponent
            case 5: return keyboardComponent
            case 6: return appsComponent
            case 7: return privacyComponent
            case 8: return appIconComponent
            case 9: return generalComponent
            case 10: return aboutComponent
            }
            return null
        }
    }
    Component { id: statusComponent; StatusCard {} }
    Component { id: companyComponent; CompanyCard {} }
    Component { id: suggestionsComponent; SuggestionCard {} }
    Component { id: spellingComponent; SpellingCard {} }
    Component { id: modelComponent; ModelCard {} }
    Component { id: keyboardComponent; KeyboardCard {} }
    Component { id: appsComponent; AppsCard {} }
    Component { id: privacyComponent; PrivacyCard {} }
    Component { id: generalComponent; GeneralCard {} }
    Component { id: appIconComponent; AppIconSettings { pane: appIconPane; appModel: app } }
    Component { id: aboutComponent; AboutSettings { pane: aboutSettings; appModel: app } }
}
