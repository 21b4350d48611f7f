import QtQuick
import AmberMoxel.Kit

// The main window once onboarding is complete: the header over the shown tab's page, on the desk.
// A tab or section the route table names no page for shows the kit's empty state.
Item {
    id: view
    implicitWidth: 1200
    implicitHeight: 780

    // The page a tab shows (the Add-ons tab by its section), as the route table names it; the
    // shell also builds it ahead of time off screen.
    function pageFor(tab, section) {
        const source = shell && shell.routes ? shell.routes.pageFor(tab, section) : ""
        if (source === "") return notBuiltComponent
        if (!view.pages[source]) view.pages[source] = Qt.createComponent(source)
        return view.pages[source]
    }
    // The components made for the table's files, by file (a plain object: making one is no
    // change the page's binding sees).
    readonly property var pages: ({})

    DeskBackground { anchors.fill: parent }

    MainHeader {
        id: header
        objectName: "main-header"
        width: view.width
    }

    Item {
        id: pageArea
        objectName: "page-area"
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        // The save banner stands below the page, never over a card's foot.
        anchors.bottomMargin: saveBanner.visible ? saveBanner.height + 2 * saveBanner.anchors.bottomMargin : 0

        Loader {
            id: page
            objectName: "page"
            anchors.fill: parent
            // Set, not bound: a page being made can move the window on (a waiting library link
            // opens its pack), and a binding would then be asked again while it is being set.
            // Such a move is followed once the page is made.
            property bool following: false
            function follow() {
                if (following) {
                    Qt.callLater(follow)
                    return
                }
                following = true
                sourceComponent = view.pageFor(shell ? shell.tab : 1, shell ? shell.addOnsSection : "")
                following = false
            }
            Component.onCompleted: follow()

            // A page made after the first arrives: it fades in and rises 6 points (the Write page
            // only fades), at once under Reduce Motion and under tests.
            readonly property bool still: Appearance.reduceMotion || Appearance.underTests
            readonly property bool rising: !shell || shell.tabName !== "write"
            property bool firstShown: false
            transform: Translate { id: rise; objectName: "page-rise" }
            onLoaded: {
                if (!firstShown || still) {
                    firstShown = true
                    arrival.stop()
                    page.opacity = 1
                    rise.y = 0
                    return
                }
                if (shell && shell.pageArrives) shell.pageArrives()
                arrival.restart()
            }
            Connections {
                target: shell
                ignoreUnknownSignals: true
                function onTabChanged() { page.follow() }
                function onAddOnsSectionChanged() { page.follow() }
            }
        }
        ParallelAnimation {
            id: arrival
            NumberAnimation { target: page; property: "opacity"; from: 0; to: 1; duration: 250 * Appearance.motionPace; easing: Motion.easing(Motion.Appear) }
            NumberAnimation { target: rise; property: "y"; from: page.rising ? 6 : 0; to: 0; duration: 250 * Appearance.motionPace; easing: Motion.easing(Motion.Appear) }
        }
    }

    SettingsSaveBanner { id: saveBanner }

    ErrorAlert {
        errorText: shell ? shell.errorMessage : ""
        onDismissed: shell.dismissError()
    }

    Component {
        id: notBuiltComponent
        Item {
            objectName: "empty-page"
            EmptyState {
                objectName: "empty-state"
                anchors.centerIn: parent
                width: 420
                symbol: "tray"
                title: shell ? shell.tabTitles[shell.tab] : ""
                message: "This page isn\u2019t in this version yet."
            }
        }
    }
}
