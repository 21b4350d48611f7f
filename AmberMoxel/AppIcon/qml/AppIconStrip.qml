import QtQuick
import AmberMoxel.Kit
import AmberMoxel.Mascot

// Every pick as the mascot wearing it, by family, in a strip that scrolls sideways: the
// collections' chapter bar above it follows the scroll position, the arrows at its ends page by
// about a visible width, a click on a tile picks it. Reads `pane` (an AppIconPane).
Column {
    id: root
    objectName: "app-icon-strip"
    property QtObject pane: null
    spacing: 6
    readonly property var families: pane ? pane.families : []
    property string shown: ""
    property bool atStart: true
    property bool atEnd: false

    // Where the strip is: from the content's leading edge (its 30-point end included), and the
    // whole content's width.
    readonly property real scrolled: list.contentX + list.leftMargin
    readonly property real full: pane ? pane.contentWidth : 0

    // Read from the list itself: called from its change signals, which may come before the
    // bindings over the same values are brought up to date.
    function settle() {
        if (!pane) return
        const x = list.contentX + list.leftMargin
        const chapter = pane.chapterAt(x, list.width, full)
        if (chapter !== shown) shown = chapter
        const start = x <= 1
        const end = x + list.width >= full - 1
        if (start !== atStart) atStart = start
        if (end !== atEnd) atEnd = end
    }
    function scrollTo(index) {
        if (!pane || index < 0) return
        const target = pane.positionOf(index, list.width, full) - list.leftMargin
        if (Appearance.reduceMotion) {
            glide.stop()
            list.contentX = target
        } else {
            glide.to = target
            glide.restart()
        }
    }
    NumberAnimation {
        id: glide
        target: list
        property: "contentX"
        duration: 550
        easing.type: Easing.BezierSpline
        easing.bezierCurve: [0.215, 0.61, 0.355, 1, 1, 1]
    }

    // The chapter bar.
    Item {
        id: bar
        objectName: "chapter-bar"
        width: root.width
        height: labels.height + 4
        Accessible.role: Accessible.Grouping
        Accessible.name: "Collections"
        readonly property var widths: {
            const out = []
            for (let i = 0; i < measures.count; ++i) out.push(measures.itemAt(i) ? measures.itemAt(i).advance : 0)
            return out
        }
        Repeater {
            id: measures
            model: root.pane ? root.pane.chapters : []
            Text {
                required property var modelData
                readonly property real advance: implicitWidth
                visible: false
                text: modelData.collection
                font: Kit.systemFont(13, Font.Medium)
            }
        }
        Row {
            id: labels
            spacing: root.pane ? root.pane.chapterGap(bar.widths, bar.width) : 24
            Repeater {
                id: chapterLabels
                model: root.pane ? root.pane.chapters : []
                Item {
                    id: chapter
                    required property var modelData
                    readonly property bool marked: root.shown === modelData.collection
                    objectName: "chapter-" + modelData.collection
                    width: label.implicitWidth
                    height: label.implicitHeight + 12
                    Accessible.role: Accessible.Button
                    Accessible.name: modelData.collection
                    Accessible.selected: marked
                    Accessible.onPressAction: root.scrollTo(chapter.modelData.index)
                    Text {
                        id: label
                        y: 6
                        text: chapter.modelData.collection
                        font: Kit.systemFont(13, Font.Medium)
                        color: chapter.marked ? Colours.ink : Colours.ink2
                        Behavior on color { MotionColorAnimation { motion: Motion.Move } }
                    }
                    TapHandler { onTapped: root.scrollTo(chapter.modelData.index) }
                    HoverHandler { cursorShape: Qt.PointingHandCursor }
                }
            }
        }
        Rectangle { anchors.bottom: parent.bottom; width: parent.width; height: 1; color: Colours.hairlineAt(0.1, Colours.look) }
        // The marked chapter's underline: one line that slides to the newly marked label with the
        // move motion; none until a chapter is marked, and it appears where it belongs.
        Rectangle {
            id: underline
            objectName: "underline"
            readonly property Item mark: {
                for (let i = 0; i < chapterLabels.count; ++i) {
                    const label = chapterLabels.itemAt(i)
                    if (label && label.marked) return label
                }
                return null
            }
            property bool placed: false
            onMarkChanged: if (mark && !placed) placing.start()
            Timer { id: placing; interval: 0; onTriggered: underline.placed = true }
            visible: mark !== null
            x: mark ? labels.x + mark.x : 0
            width: mark ? mark.width : 0
            anchors.bottom: parent.bottom
            height: 2
            color: Colours.copper
            Behavior on x { enabled: underline.placed; MotionAnimation { motion: Motion.Move } }
            Behavior on width { enabled: underline.placed; MotionAnimation { motion: Motion.Move } }
        }
    }

    // The strip.
    Item {
        width: root.width
        height: 10 + 150 + 14 + 18 + 18
        ListView {
            id: list
            objectName: "strip"
            anchors.fill: parent
            orientation: ListView.Horizontal
            leftMargin: 17 + 13
            rightMargin: 17 + 13
            spacing: 26
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            model: root.families
            onContentXChanged: root.settle()
            onWidthChanged: centre()
            Component.onCompleted: centre()
            // The worn family centred once the strip has its width.
            property bool centred: false
            function centre() {
                if (!centred && root.pane && width > 0) {
                    centred = true
                    contentX = Math.max(0, Math.min(root.pane.wearingFamily * 278 + 30 + 126 - width / 2, root.full - width)) - leftMargin
                }
                root.settle()
            }
            delegate: Column {
                id: family
                required property var modelData
                width: 252
                spacing: 14
                y: 10
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: 8
                    Repeater {
                        model: family.modelData.picks
                        Item {
                            id: tile
                            required property var modelData
                            readonly property bool on: root.pane !== null && root.pane.wearing === modelData.id
                            objectName: "tile-" + modelData.id
                            width: 122
                            height: 150
                            Accessible.role: Accessible.Button
                            Accessible.name: modelData.label
                            Accessible.selected: on
                            Accessible.onPressAction: root.pane.pick(tile.modelData.id)
                            ToolTipText { text: tile.modelData.label; shown: hover.hovered }
                            // Pressed, the tile gives a little.
                            scale: tap.pressed ? 0.985 : 1
                            Behavior on scale { MotionAnimation { motion: Motion.Press } }
                            // The worn pick stands raised on paper, lifted and ringed; the change
                            // moves between tiles with the move motion.
                            PaperSurface {
                                objectName: "tile-raised-" + tile.modelData.id
                                cornerRadius: 16
                                fill: Colours.paper
                                edge: "transparent"
                                shadowY: 5
                                shadowBlur: 18
                                shadowAlpha: 0.14
                                opacity: tile.on ? 1 : 0
                                Behavior on opacity { MotionAnimation { motion: Motion.Move } }
                            }
                            Rectangle {
                                anchors.fill: parent
                                radius: 16
                                color: tile.on ? Colours.copperTint(0.1, Colours.look) : Colours.inkTint(0.035, Colours.look)
                                Behavior on color { MotionColorAnimation { motion: Motion.Move } }
                            }
                            MoxelMark {
                                objectName: "tile-mascot-" + tile.modelData.id
                                anchors.centerIn: parent
                                anchors.verticalCenterOffset: tile.on ? -6 : 0
                                Behavior on anchors.verticalCenterOffset { MotionAnimation { motion: Motion.Move } }
                                height: 84
                                wearing: tile.modelData.id
                            }
                            Rectangle {
                                objectName: "tile-ring-" + tile.modelData.id
                                anchors.fill: parent
                                radius: 16
                                color: "transparent"
                                border.width: 1.5
                                border.color: Colours.copper
                                opacity: tile.on ? 1 : 0
                                Behavior on opacity { MotionAnimation { motion: Motion.Move } }
                            }
                            HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
                            TapHandler { id: tap; onTapped: root.pane.pick(tile.modelData.id) }
                        }
                    }
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: family.modelData.shortName
                    font: Kit.systemFont(13)
                    color: Colours.inkNote
                    Accessible.ignored: true
                }
            }
        }
        // The fades at both ends.
        Rectangle {
            width: 30; height: parent.height
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: Colours.paper2 }
                GradientStop { position: 1; color: Colours.faded(Colours.paper2, 0) }
            }
        }
        Rectangle {
            anchors.right: parent.right
            width: 30; height: parent.height
            gradient: Gradient {
                orientation: Gradient.Horizontal
                GradientStop { position: 0; color: Colours.faded(Colours.paper2, 0) }
                GradientStop { position: 1; color: Colours.paper2 }
            }
        }
        Repeater {
            model: [-1, 1]
            Item {
                id: arrow
                required property int modelData
                readonly property bool hidden: modelData < 0 ? root.atStart : root.atEnd
                objectName: modelData < 0 ? "earlier-icons" : "more-icons"
                width: 34
                height: 34
                x: modelData < 0 ? -4 : parent.width - 34 + 4
                y: (parent.height - 34) / 2 - 19
                opacity: hidden ? 0 : 1
                enabled: !hidden
                Behavior on opacity { MotionAnimation { motion: Motion.Appear } }
                scale: arrowTap.pressed ? 0.97 : 1
                Behavior on scale { MotionAnimation { motion: Motion.Press } }
                Accessible.role: Accessible.Button
                Accessible.name: modelData < 0 ? "Earlier icons" : "More icons"
                Accessible.onPressAction: if (!arrow.hidden) arrow.page()
                function page() { root.scrollTo(root.pane.pageTo(root.scrolled, list.width, root.full, arrow.modelData)) }
                RaisedSurface { cornerRadius: 17; edge: Colours.edgeAt(0.1, Colours.look); shadowY: 1; shadowBlur: 3; shadowAlpha: 0.1 }
                SymbolIcon {
                    anchors.centerIn: parent
                    name: arrow.modelData < 0 ? "chevron.left" : "chevron.right"
                    pointSize: 13
                    weight: Font.DemiBold
                    color: Colours.ink2
                }
                TapHandler { id: arrowTap; onTapped: arrow.page() }
                HoverHandler { cursorShape: arrow.hidden ? Qt.ArrowCursor : Qt.PointingHandCursor }
            }
        }
    }
}
