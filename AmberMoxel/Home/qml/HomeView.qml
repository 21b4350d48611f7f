import QtQuick
import QtQuick.Controls as Controls
import AmberMoxel.Kit
import AmberMoxel.Mascot
import "../../Write/qml" as WriteViews
import "../../MainView/qml" as MainViews
import "../../CompanyPage/qml" as CompanyViews
import "../../Dialogs/qml" as DialogViews

// The Home page on one scrolling sheet: the top band (the day, the headline, where typed text
// goes, the next step and the finder, beside the mascot and the model that answers), a hairline,
// then three sections: Try it, Your templates, and the company's team packs or the apps met.
Flickable {
    id: root
    property var pageModel: null
    readonly property var m: pageModel
    // The company's team counts (none on a computer no company set up).
    readonly property var counts: typeof teamCounts !== "undefined" ? teamCounts : null
    objectName: "home-view"
    contentWidth: width
    contentHeight: band.height + 24 + 1 + 25 + sections.height + 40
    boundsBehavior: contentHeight > height ? Flickable.DragAndOvershootBounds : Flickable.StopAtBounds
    clip: true
    Controls.ScrollBar.vertical: Controls.ScrollBar { objectName: "home-scroll-bar" }

    // A change of readiness fades the band's headline, sentence and mascot column in to the new
    // state with the swap motion, and the next step's room grows or shrinks with it; at once
    // under Reduce Motion.
    readonly property string status: m && m.app ? m.app.moxelStatus : ""
    property string statusShown: ""
    readonly property bool swapping: swap.running
    onStatusChanged: {
        const was = statusShown
        statusShown = status
        if (was !== "" && status !== "" && !Appearance.reduceMotion) swap.restart()
    }
    NumberAnimation {
        id: swap
        targets: [headline, privacy, mascot]
        property: "opacity"
        from: 0
        to: 1
        duration: Motion.seconds(Motion.Swap) * 1000 * Appearance.motionPace
        easing: Motion.easing(Motion.Swap)
    }

    // What the page says to screen readers (the finder's counts).
    DialogViews.LiveLabel { announcer: root.m && root.m.app ? root.m.app.announcer : null }

    // The sections, under the band (whose finder card spreads over them).
    Item {
        id: pageColumn
        x: 56
        y: 28
        width: root.width - 112

        Row {
            id: band
            objectName: "home-band"
            z: 1
            width: parent.width
            spacing: 40

            Column {
                id: textColumn
                width: band.width - 280 - band.spacing
                Item {
                    width: parent.width
                    height: 15.95
                    Eyebrow {
                        objectName: "home-eyebrow"
                        anchors.verticalCenter: parent.verticalCenter
                        text: root.m ? root.m.eyebrow : ""
                        dot: 0
                    }
                }
                Item { width: 1; height: 14 }
                Headline {
                    id: headline
                    objectName: "home-headline"
                    width: parent.width
                    size: 56
                    lines: [{ text: root.m ? root.m.headlineTitle : "", color: Colours.ink },
                            { text: root.m ? root.m.headlineDetail : "", color: Colours.copper }]
                }
                Item { width: 1; height: 16 }
                Text {
                    id: privacy
                    objectName: "home-privacy"
                    visible: text !== ""
                    width: Math.min(parent.width, 560)
                    text: root.m ? root.m.privacy : ""
                    font: Kit.systemFont(17.5)
                    color: Colours.ink2
                    lineHeight: 27.125
                    lineHeightMode: Text.FixedHeight
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                // Once, on a computer a named company set up: the note that it counts uses of
                // its team templates.
                Item {
                    objectName: "home-team-counts"
                    visible: root.counts !== null && root.counts.noteDue
                    width: Math.min(parent.width, 560)
                    height: visible ? 14 + note.height : 0
                    CompanyViews.TeamCountsNote {
                        id: note
                        y: 14
                        width: parent.width
                        counts: root.counts
                        showing: false
                    }
                }
                Item {
                    id: next
                    readonly property bool shown: root.m !== null && root.m.nextLabel !== ""
                    width: nextButton.implicitWidth
                    height: shown ? 16 + nextButton.implicitHeight : 0
                    opacity: shown ? 1 : 0
                    Behavior on opacity { MotionAnimation { motion: Motion.Appear } }
                    Behavior on height { MotionAnimation { motion: Motion.Swap } }
                    BrandButton {
                        id: nextButton
                        objectName: "next-step"
                        y: 16
                        visible: next.shown
                        text: root.m ? root.m.nextLabel : ""
                        kind: 0
                        size: 0
                        onClicked: root.m.followNext()
                    }
                }
                Item {
                    width: 1
                    height: next.shown ? 22 : 16
                    Behavior on height { MotionAnimation { motion: Motion.Swap } }
                }
                HomeFinder {
                    objectName: "home-find"
                    width: parent.width
                    pageModel: root.m
                }
            }

            Column {
                id: mascot
                objectName: "home-mascot"
                width: 280
                topPadding: 14
                spacing: 16
                MoxelFigure {
                    objectName: "home-moxel"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: implicitWidth
                    height: implicitHeight
                    place: "home"
                    label: "Moxel"
                    mood: root.m ? root.m.mood : "ready"
                    wearing: root.m && root.m.app ? root.m.app.iconChoice.wearing : "AppIcon"
                }
                ModelLoadingBanner {
                    objectName: "home-loading"
                    visible: root.m !== null && root.m.chip === "loading"
                    anchors.horizontalCenter: parent.horizontalCenter
                    name: root.m ? root.m.modelName : ""
                }
                Item {
                    id: chip
                    objectName: "model-chip"
                    visible: root.m !== null && root.m.chip === "ready"
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: chipRow.implicitWidth + 28
                    height: 32
                    Accessible.role: Accessible.Button
                    Accessible.name: root.m ? root.m.chipLabel : ""
                    Accessible.onPressAction: root.m.chooseModel()
                    PaperSurface {
                        capsule: true
                        fill: Colours.paper
                        edge: Colours.hairlineAt(0.1, Colours.look)
                        shadowAlpha: 0
                    }
                    Row {
                        id: chipRow
                        anchors.centerIn: parent
                        spacing: 8
                        Rectangle {
                            objectName: "model-chip-dot"
                            anchors.verticalCenter: parent.verticalCenter
                            width: 7; height: 7; radius: 3.5
                            color: root.m && root.m.paused ? Colours.warning : Colours.successDot
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: root.m ? root.m.modelName : ""
                            font: Kit.systemFont(13, Font.Medium)
                            color: Colours.ink
                            maximumLineCount: 1
                            textFormat: Text.PlainText
                            Accessible.ignored: true
                        }
                        Text {
                            objectName: "latency"
                            anchors.verticalCenter: parent.verticalCenter
                            visible: text !== ""
                            text: root.m ? root.m.latency : ""
                            font: Kit.systemFont(13, Font.Medium)
                            color: Colours.ink3
                            textFormat: Text.PlainText
                            Accessible.ignored: true
                        }
                    }
                    Hand { }
                    ToolTipText { text: "Choose the model that writes your suggestions"; shown: chipHover.hovered }
                    HoverHandler { id: chipHover }
                    ActionArea { objectName: "model-chip-action"; cornerRadius: 16; onActivated: root.m.chooseModel() }
                }
            }
        }

        Rectangle {
            id: hairline
            y: band.height + 24
            width: parent.width
            height: 1
            color: Colours.hairlineAt(0.12, Colours.look)
        }

        Row {
            id: sections
            objectName: "home-sections"
            y: hairline.y + 1 + 25
            width: parent.width
            spacing: 48
            // Try it takes what its placeholder needs on one line; the other two share the rest.
            readonly property real tryWidth: Math.max((width - 2 * spacing) / 3, 360)
            readonly property real column: (width - 2 * spacing - tryWidth) / 2

            HomeSection {
                objectName: "try-it-section"
                width: sections.tryWidth
                title: "Try it"
                Item {
                    id: tryIt
                    objectName: "try-it-box"
                    width: parent.width
                    height: tryField.implicitHeight + 28
                    PaperSurface {
                        cornerRadius: 16
                        fill: Colours.paper
                        edge: Colours.edgeAt(0.07, Colours.look)
                        shadowY: 8; shadowBlur: 22; shadowAlpha: 0.07
                    }
                    TryItField {
                        id: tryField
                        x: 18; y: 14
                        width: tryIt.width - 36
                        app: root.m ? root.m.app : null
                        text: root.m ? root.m.trying : ""
                        placeholder: "Start a sentence, and Moxel finishes it."
                        label: "Try it"
                        onEdited: function (text) { if (root.m) root.m.trying = text }
                    }
                    HoverHandler { cursorShape: Qt.IBeamCursor }
                    TapHandler { onTapped: tryField.editor.forceActiveFocus() }
                }
                Row {
                    objectName: "try-it-keys"
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 6
                    Accessible.role: Accessible.StaticText
                    Accessible.name: (root.m ? Kit.keyWords(root.m.wordKey, true) : "") + " next word, "
                                     + (root.m ? Kit.keyWords(root.m.allKey, true) : "") + " all of it"
                    KeyCombo { anchors.verticalCenter: parent.verticalCenter; label: root.m ? root.m.wordKey : ""; spacing: 5; Accessible.ignored: true }
                    Text { anchors.verticalCenter: parent.verticalCenter; text: "next word"; rightPadding: 10; font: Kit.systemFont(12.5); color: Colours.ink2; Accessible.ignored: true }
                    KeyCombo { anchors.verticalCenter: parent.verticalCenter; label: root.m ? root.m.allKey : ""; spacing: 5; Accessible.ignored: true }
                    Text { anchors.verticalCenter: parent.verticalCenter; text: "all of it"; font: Kit.systemFont(12.5); color: Colours.ink2; Accessible.ignored: true }
                }
                WriteViews.MarginLink {
                    objectName: "write-more"
                    title: "Write more in Write"
                    size: 13.5
                    onClicked: root.m.writeMore()
                }
            }

            HomeSection {
                objectName: "templates-section"
                width: sections.column
                title: "Your templates"
                HomeRows {
                    id: favourites
                    objectName: "favourites"
                    visible: root.m !== null && root.m.favourites.length > 0
                    width: parent.width
                    entries: root.m ? root.m.favourites : []
                    key: "id"
                    Repeater {
                        model: favourites.model
                        HomeRow {
                            id: favourite
                            readonly property var modelData: favourites.entry(key)
                            Accessible.role: Accessible.Button
                            Accessible.name: modelData.label
                            Accessible.onPressAction: root.m.openTemplate(modelData.id)
                            Row {
                                width: favourite.width
                                height: Math.max(implicitHeight, favourite.height - 12)
                                spacing: 10
                                TriggerChip {
                                    anchors.verticalCenter: parent.verticalCenter
                                    prefix: root.m ? root.m.templatePrefix : ""
                                    name: favourite.modelData.trigger
                                    size: 1
                                    minimumWidth: 104
                                    width: 104
                                    Accessible.ignored: true
                                }
                                Row {
                                    id: named
                                    anchors.verticalCenter: parent.verticalCenter
                                    width: parent.width - 114 - (uses.visible ? uses.implicitWidth + 10 : 0)
                                    Text {
                                        objectName: "favourite-label"
                                        anchors.verticalCenter: parent.verticalCenter
                                        width: Math.min(implicitWidth, named.width - (home.visible ? home.implicitWidth : 0))
                                        text: favourite.modelData.label
                                        font: Kit.systemFont(13.5)
                                        color: Colours.ink
                                        elide: Text.ElideRight
                                        maximumLineCount: 1
                                        textFormat: Text.PlainText
                                        Accessible.ignored: true
                                    }
                                    Text {
                                        id: home
                                        objectName: "favourite-home"
                                        anchors.verticalCenter: parent.verticalCenter
                                        visible: favourite.modelData.home !== ""
                                        text: "  " + favourite.modelData.home
                                        font: Kit.systemFont(11)
                                        color: Colours.ink3
                                        maximumLineCount: 1
                                        textFormat: Text.PlainText
                                        Accessible.ignored: true
                                    }
                                }
                                RollingCount {
                                    id: uses
                                    objectName: "favourite-uses"
                                    anchors.verticalCenter: parent.verticalCenter
                                    visible: favourite.modelData.uses > 0
                                    value: favourite.modelData.uses || 0
                                    font: Kit.systemFont(12)
                                    color: Colours.ink3
                                    Accessible.ignored: true
                                }
                            }
                            Hand { }
                            ToolTipText { text: favourite.modelData.tooltip; shown: favouriteHover.hovered }
                            HoverHandler { id: favouriteHover }
                            ActionArea { objectName: "favourite-action"; onActivated: root.m.openTemplate(favourite.modelData.id) }
                        }
                    }
                }
                Text {
                    objectName: "no-favourites"
                    visible: root.m !== null && root.m.favourites.length === 0
                    width: parent.width
                    text: root.m ? root.m.noFavourites : ""
                    font: Kit.systemFont(13.5)
                    color: Colours.ink2
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                }
                Row {
                    spacing: 14
                    BrandButton {
                        objectName: "new-template"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: root.m !== null && root.m.ownAllowed
                        text: "New template"
                        kind: 0
                        size: 1
                        onClicked: root.m.newTemplate()
                    }
                    WriteViews.MarginLink {
                        objectName: "all-templates"
                        anchors.verticalCenter: parent.verticalCenter
                        title: root.m ? root.m.allTitle : ""
                        size: 13.5
                        onClicked: root.m.allTemplates()
                    }
                }
            }

            // The company's team packs where a named company set this computer up.
            HomeSection {
                objectName: "company-section"
                visible: root.m !== null && root.m.company !== ""
                width: sections.column
                heading: Component {
                    Row {
                        height: 30
                        spacing: 10
                        Accessible.role: Accessible.Heading
                        Accessible.name: root.m ? root.m.company : ""
                        MainViews.CompanyMark {
                            anchors.verticalCenter: parent.verticalCenter
                            name: root.m ? root.m.company : ""
                            size: 30
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: root.m ? root.m.company : ""
                            font: Kit.tracked(Kit.serif(23, Font.Medium), -0.23)
                            color: Colours.ink
                            maximumLineCount: 1
                            textFormat: Text.PlainText
                            Accessible.ignored: true
                        }
                    }
                }
                Column {
                    width: parent.width
                    spacing: 9
                    Text {
                        objectName: "team-summary"
                        width: parent.width
                        text: root.m ? root.m.teamSummary : ""
                        font: Kit.systemFont(13.5)
                        color: Colours.inkBody
                        lineHeight: 20.925
                        lineHeightMode: Text.FixedHeight
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                    }
                    WriteViews.MarginLink {
                        objectName: "see-team"
                        visible: root.m !== null && root.m.hasTeam
                        title: "See team templates"
                        size: 13.5
                        onClicked: root.m.seeTeam()
                    }
                    WriteViews.MarginLink {
                        objectName: "share-team"
                        visible: root.m !== null && root.m.canShare
                        title: "Share one of yours with the team"
                        size: 13.5
                        onClicked: root.m.share()
                    }
                    Row {
                        spacing: 8
                        HandLink {
                            objectName: "admin-page"
                            anchors.verticalCenter: parent.verticalCenter
                            text: "Admin page"
                            size: 13.5
                            destination: root.m ? root.m.adminPage : ""
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: "for " + (root.m ? root.m.company : "") + "\u2019s admins"
                            font: Kit.systemFont(12)
                            color: Colours.ink3
                            textFormat: Text.PlainText
                        }
                    }
                }
            }

            // Otherwise the applications met.
            HomeSection {
                objectName: "apps-section"
                visible: root.m !== null && root.m.company === ""
                width: sections.column
                title: "Where Moxel works"
                HomeRows {
                    id: appRows
                    objectName: "app-rows"
                    visible: root.m !== null && root.m.apps.length > 0
                    width: parent.width
                    entries: root.m ? root.m.apps : []
                    key: "name"
                    Repeater {
                        model: appRows.model
                        HomeRow {
                            id: app
                            readonly property var modelData: appRows.entry(key)
                            Accessible.role: Accessible.StaticText
                            Accessible.name: modelData.name + ", " + (modelData.on ? "On" : "Off")
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                width: parent.width - state.implicitWidth - 8
                                text: app.modelData.name
                                font: Kit.systemFont(13.5)
                                color: Colours.ink
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                textFormat: Text.PlainText
                                Accessible.ignored: true
                            }
                            Text {
                                id: state
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                text: app.modelData.on ? "On" : "Off"
                                font: Kit.systemFont(12)
                                color: app.modelData.on ? Colours.success : Colours.ink3
                                Accessible.ignored: true
                            }
                        }
                    }
                }
                Text {
                    objectName: "no-apps"
                    visible: root.m !== null && root.m.apps.length === 0
                    width: parent.width
                    text: "Apps show here once you switch to them, and Moxel suggests in each unless you turn it off."
                    font: Kit.systemFont(13.5)
                    color: Colours.ink2
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                }
                WriteViews.MarginLink {
                    objectName: "choose-apps"
                    title: "Choose apps"
                    size: 13.5
                    onClicked: root.m.chooseApps()
                }
            }
        }
    }
}
