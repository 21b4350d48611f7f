import QtQuick
import AmberMoxel.Kit
import "../../MainView/qml"
import "../../ExtensionPage/qml"
import "../../ModelPage/qml"

// The Add-ons tab: exactly one page, chosen by the frame's model (an open extension's page, else
// the page of the section, else the overview). The model section is the Model page on a section
// page, inset 22 points left and right, 8 at the top and 18 at the bottom, whose back link
// returns to the overview. Each new page rises 6 points while fading in, and the page it replaces
// fades out where it stood (both at once under Reduce Motion). On each appearance the library is
// read afresh and a pending library link is opened.
Item {
    id: root
    objectName: "addons-view"
    readonly property QtObject pageModel: typeof addOns !== "undefined" ? addOns : null
    readonly property string page: pageModel ? pageModel.page : "overview"

    WhenSeen {
        id: seen
        onAppeared: if (root.pageModel) root.pageModel.appeared()
    }

    Component {
        id: overview
        AddOnsPage { pageModel: root.pageModel }
    }
    Component {
        id: extension
        ExtensionPage { pageModel: root.pageModel }
    }
    Component {
        id: gallery
        ExtensionsPage { onBack: if (root.pageModel) root.pageModel.back() }
    }
    Component {
        id: modelSection
        Item {
            SectionPage {
                objectName: "model-section-page"
                anchors { fill: parent; leftMargin: 22; rightMargin: 22; topMargin: 8; bottomMargin: 18 }
                section: "model"
                onBack: if (root.pageModel) root.pageModel.back()
                PaneScroll {
                    objectName: "model-page-scroll"
                    anchors.fill: parent
                    ModelPage {
                        objectName: "model-page"
                        width: parent ? parent.width : 760
                    }
                }
            }
        }
    }
    Component {
        id: section
        SectionPage {
            section: root.page
            onBack: if (root.pageModel) root.pageModel.back()
        }
    }

    Loader {
        id: shown
        objectName: "addons-page"
        // Follows the page once the old one's picture is taken.
        property string showing
        Component.onCompleted: showing = root.page
        width: parent.width
        height: parent.height
        sourceComponent: showing === "" ? undefined : showing === "overview" ? overview : showing === "extension" ? extension
                         : showing === "extensions" ? gallery : showing === "model" ? modelSection : section
        onLoaded: enter.restart()
    }
    // The page that was on screen, as it last looked, fading out where it stood over the new one.
    Image {
        id: leaving
        objectName: "addons-leaving-page"
        z: 1
        visible: false
        width: shown.width
        height: shown.height
        Accessible.ignored: true
    }
    readonly property bool fades: !Appearance.reduceMotion
    property bool taking: false
    // A new page: the old one's picture taken first (a frame later), so that it can fade out.
    onPageChanged: {
        if (!root.fades || root.taking || !shown.item || !shown.item.visible || !root.Window.window) {
            if (!root.taking) shown.showing = root.page
            return
        }
        root.taking = shown.item.grabToImage(picture => {
            if (!root.taking) return
            root.taking = false
            leaving.source = picture.url
            leaving.opacity = 1
            leaving.visible = true
            shown.showing = root.page
            leave.restart()
        })
        if (!root.taking) shown.showing = root.page
        else late.restart()
    }
    // A window that draws no frame sends no picture: the page changes without it.
    Timer {
        id: late
        interval: 200
        onTriggered: if (root.taking) {
            root.taking = false
            shown.showing = root.page
        }
    }
    SequentialAnimation {
        id: leave
        NumberAnimation {
            target: leaving
            property: "opacity"
            to: 0
            duration: Motion.seconds(Motion.Appear) * 1000 * Appearance.motionPace
            easing: Motion.easing(Motion.Appear)
        }
        ScriptAction { script: { leaving.visible = false; leaving.source = "" } }
    }
    ParallelAnimation {
        id: enter
        NumberAnimation {
            target: shown
            property: "y"
            from: 6
            to: 0
            duration: Appearance.reduceMotion ? 0 : Motion.seconds(Motion.Appear) * 1000 * Appearance.motionPace
            easing: Motion.easing(Motion.Appear)
        }
        NumberAnimation {
            target: shown
            property: "opacity"
            from: 0
            to: 1
            duration: Appearance.reduceMotion ? 0 : Motion.seconds(Motion.Appear) * 1000 * Appearance.motionPace
            easing: Motion.easing(Motion.Appear)
        }
    }
}
