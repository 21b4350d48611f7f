import QtQuick
import AmberMoxel.Kit
import AmberMoxel.Ghost
import "../../Ghost/qml" as GhostViews
import "../../Overlay/qml"

// The action menu on selected text: the "Actions" heading with what the actions apply to, the
// search line with the typed query and its grey guess, the rows (up to eight in view, with group
// headings, a copper highlight on the chosen row) and the key bar. Drawn from the panel
// `actions`; it only shows and reports clicks: the keys stay with the application in front.
Item {
    id: root
    readonly property real rowHeight: 30
    readonly property int count: actions ? actions.rows.length : 0
    readonly property int chosen: actions ? actions.index : -1
    readonly property bool hasChoice: chosen >= 0 && chosen < count
    readonly property bool drilled: actions ? actions.crumb.length > 0 : false

    Accessible.role: Accessible.Grouping
    Accessible.name: "Actions"

    // The search line's colours follow the desktop's look.
    Binding {
        target: GhostPalette
        property: "dark"
        value: Appearance.dark
    }

    Repeater {
        model: 4
        Rectangle {
            required property int index
            x: 30 - index * 3
            y: 12 + 6 * (index + 1) - index * 3
            width: 292 + index * 6
            height: root.height - 52 + index * 6
            radius: 14 + index * 3
            color: Colours.shadow(0.05 / (1 + index * 0.5), Colours.look)
        }
    }
    CardFace {
        id: surface
        x: 30
        y: 12
        width: 292
        height: root.height - 52
        radius: 14
        clip: true

        Column {
            width: parent.width

            // The heading line.
            Item {
                width: parent.width
                height: 40
                Eyebrow {
                    x: 14
                    y: 12
                    text: "Actions"
                    dot: 0
                }
                Text {
                    objectName: "scope"
                    anchors.right: parent.right
                    anchors.rightMargin: 14
                    y: 12
                    text: actions ? actions.scope : ""
                    font.pointSize: 11.5
                    color: Colours.ink4
                    maximumLineCount: 1
                    textFormat: Text.PlainText
                }
            }

            // The search line: what was typed, the guess Tab would add, or the placeholder.
            Item {
                width: parent.width
                height: 36
                Rectangle {
                    x: 8
                    width: parent.width - 16
                    height: 30
                    radius: 10
                    color: Colours.control
                    border.width: 1
                    border.color: Colours.hairline
                    Row {
                        x: 11
                        width: parent.width - 22
                        height: parent.height
                        spacing: 7
                        SymbolIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: "magnifyingglass"
                            pointSize: 12
                            color: Colours.ink3
                            Accessible.ignored: true
                        }
                        Text {
                            visible: root.drilled
                            anchors.verticalCenter: parent.verticalCenter
                            text: actions ? actions.crumb : ""
                            font: Kit.systemFont(13, Font.Normal)
                            color: Colours.ink3
                            textFormat: Text.PlainText
                        }
                        SymbolIcon {
                            visible: root.drilled
                            anchors.verticalCenter: parent.verticalCenter
                            name: "chevron.right"
                            pointSize: 9
                            color: Colours.ink4
                            Accessible.ignored: true
                        }
                        // What was typed, the copper caret, and the guess Tab would add
                        // with its Tab key cap, or the placeholder.
                        GhostViews.GhostLine {
                            objectName: "search"
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - x
                            typed: actions ? actions.query : ""
                            guess: actions ? actions.guess : undefined
                            placeholder: "Find an action"
                            size: 13
                            showsTab: true
                        }
                    }
                    HoverHandler { cursorShape: Qt.IBeamCursor }
                }
            }

            Flickable {
                id: list
                objectName: "rows"
                x: 6
                width: parent.width - 12
                height: actions ? actions.listHeight : root.rowHeight
                contentHeight: content.height
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                interactive: contentHeight > height

                // Brings the chosen row into view with the least scroll.
                function reveal() {
                    if (!root.hasChoice) return
                    const row = actions.rows[root.chosen]
                    if (row.top < contentY) contentY = row.top
                    else if (row.top + root.rowHeight > contentY + height) contentY = row.top + root.rowHeight - height
                }
                Connections {
                    target: actions
                    function onDrawn() { list.reveal() }
                }

                Rectangle {
                    objectName: "highlight"
                    visible: root.hasChoice
                    width: list.width
                    height: root.rowHeight
                    radius: 7
                    color: Colours.copper
                    y: root.hasChoice ? actions.rows[root.chosen].top : 0
                    // It slides to a new choice with the panels' motion (at once under Reduce
                    // Motion), and stands at once on a card that is not showing yet.
                    Behavior on y {
                        enabled: root.Window.window !== null && root.Window.window.visible
                        MotionAnimation { motion: Motion.Panel }
                    }
                }

                Column {
                    id: content
                    width: list.width
                    Text {
                        visible: root.count === 0
                        height: root.rowHeight
                        leftPadding: 10
                        verticalAlignment: Text.AlignVCenter
                        text: "No match"
                        font.pointSize: 12
                        color: Colours.ink3
                    }
                    Repeater {
                        model: actions ? actions.rows : []
                        Column {
                            id: entry
                            required property var modelData
                            required property int index
                            readonly property bool isChosen: index === root.chosen
                            // The label's colours follow the choice with the panels' motion.
                            property color ink: isChosen ? Colours.onFill : Colours.ink
                            property color secondary: isChosen ? Colours.faded(Colours.onFill, 0.8) : Colours.ink4
                            Behavior on ink {
                                enabled: root.Window.window !== null && root.Window.window.visible
                                MotionColorAnimation { motion: Motion.Panel }
                            }
                            Behavior on secondary {
                                enabled: root.Window.window !== null && root.Window.window.visible
                                MotionColorAnimation { motion: Motion.Panel }
                            }
                            width: content.width
                            Item {
                                visible: entry.modelData.group.length > 0
                                width: parent.width
                                height: visible ? 24 : 0
                                Text {
                                    x: 10
                                    anchors.bottom: parent.bottom
                                    bottomPadding: 3
                                    text: entry.modelData.group.toUpperCase()
                                    font: Kit.tracked(Kit.systemFont(11, Font.DemiBold), 0.6)
                                    color: Colours.ink4
                                    textFormat: Text.PlainText
                                    Accessible.role: Accessible.Heading
                                    Accessible.name: entry.modelData.group
                                }
                            }
                            Item {
                                width: parent.width
                                height: root.rowHeight
                                Accessible.role: Accessible.Button
                                Accessible.name: entry.modelData.title
                                Accessible.description: entry.modelData.spokenAside
                                Accessible.selected: entry.isChosen
                                Rectangle {
                                    anchors.fill: parent
                                    radius: 7
                                    color: hover.hovered && !entry.isChosen ? Colours.inkTint(0.06, Colours.look) : "transparent"
                                }
                                Row {
                                    x: 10
                                    width: parent.width - 20
                                    height: parent.height
                                    spacing: 9
                                    SymbolIcon {
                                        anchors.verticalCenter: parent.verticalCenter
                                        width: 16
                                        name: entry.modelData.symbol
                                        pointSize: 13
                                        color: entry.ink
                                        Accessible.ignored: true
                                    }
                                    Text {
                                        id: title
                                        objectName: "title"
                                        anchors.verticalCenter: parent.verticalCenter
                                        width: Math.min(implicitWidth, parent.width - 25 - aside.width - number.width - 18)
                                        elide: Text.ElideRight
                                        text: entry.modelData.title
                                        font.pointSize: 13.5
                                        color: entry.ink
                                        textFormat: Text.PlainText
                                    }
                                    SymbolIcon {
                                        visible: entry.modelData.drills
                                        anchors.verticalCenter: parent.verticalCenter
                                        name: "chevron.right"
                                        pointSize: 10
                                        color: entry.ink
                                        Accessible.ignored: true
                                    }
                                }
                                Row {
                                    anchors.right: parent.right
                                    anchors.rightMargin: 10
                                    height: parent.height
                                    spacing: 8
                                    Text {
                                        id: aside
                                        objectName: "aside"
                                        visible: text.length > 0
                                        anchors.verticalCenter: parent.verticalCenter
                                        width: Math.min(implicitWidth, 130)
                                        elide: Text.ElideRight
                                        text: entry.isChosen ? entry.modelData.chosenAside : entry.modelData.aside
                                        font.pointSize: 12
                                        color: entry.secondary
                                        textFormat: Text.PlainText
                                    }
                                    Text {
                                        id: number
                                        visible: entry.modelData.number > 0
                                        anchors.verticalCenter: parent.verticalCenter
                                        width: Math.max(8, implicitWidth)
                                        horizontalAlignment: Text.AlignRight
                                        text: entry.modelData.number > 0 ? String(entry.modelData.number) : ""
                                        font.pointSize: 12.5
                                        color: entry.secondary
                                    }
                                }
                                HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
                                TapHandler { onTapped: actions.select(entry.index) }
                            }
                        }
                    }
                }
            }
        }

        // The key bar.
        Row {
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 9
            spacing: 16
            Row {
                spacing: 6
                KeyCap { key: "↩"; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    text: actions && actions.drills ? "choose" : "apply"
                    font.pointSize: 12; color: Colours.ink2; anchors.verticalCenter: parent.verticalCenter
                }
            }
            Row {
                spacing: 6
                KeyCap { key: "esc"; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    text: root.drilled ? "back" : "close"
                    font.pointSize: 12; color: Colours.ink2; anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
    }
}
