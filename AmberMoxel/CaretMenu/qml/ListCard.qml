import QtQuick
import AmberMoxel.Kit
import "../../Overlay/qml"

// The caret list: up to five rows of a slash or emoji menu on a raised card, a copper highlight
// on the chosen row that slides as it moves, and a key bar naming the keys. Drawn from the panel
// `list` (rows, index, look, widths); it only shows and reports clicks: the keys stay with the
// field and the controller.
Item {
    id: root
    readonly property real rowHeight: 32
    readonly property int count: list ? list.rows.length : 0
    readonly property int shownRows: Math.max(1, Math.min(5, count))
    readonly property bool emojiList: list ? list.kind === "emoji" : false
    readonly property real cardWidth: list ? list.cardWidth : 292
    readonly property real leadWidth: list ? list.leadWidth : 0
    readonly property real nameWidth: list ? list.nameWidth : 0
    readonly property int chosen: list ? list.index : -1

    Accessible.role: Accessible.List
    Accessible.name: !list ? "" : list.kind === "emoji" ? "Emoji" : list.kind === "templates" ? "Templates" : "Commands"
    Accessible.description: list && chosen >= 0 && chosen < count ? list.rows[chosen].value : ""

    // The shadow and the surface, inside the panel's margins (30 at the sides, 12 above, 40 below).
    Repeater {
        model: 4
        Rectangle {
            required property int index
            x: 30 - index * 3
            y: 12 + 6 * (index + 1) - index * 3
            width: root.cardWidth + index * 6
            height: root.height - 52 + index * 6
            radius: 14 + index * 3
            color: Colours.shadow(0.05 / (1 + index * 0.5), Colours.look)
        }
    }
    CardFace {
        id: surface
        objectName: "cardFace"
        x: 30
        y: 12
        width: root.cardWidth
        height: root.height - 52
        radius: 14
        clip: true

        // Only the rows in view are made, however long the list.
        ListView {
            id: rowList
            objectName: "rows"
            x: 6
            y: 6
            width: parent.width - 12
            height: root.rowHeight * root.shownRows
            clip: true
            interactive: root.count > 5
            boundsBehavior: Flickable.StopAtBounds
            cacheBuffer: root.rowHeight * 2
            model: list ? list.rows : []
            // The highlight is the card's own (below), not the view's current item.
            currentIndex: -1
            highlightRangeMode: ListView.NoHighlightRange

            // The chosen row kept in view with the least scrolling: when the choice moves, when
            // the rows change and when the card is drawn.
            function keepInView() {
                if (root.chosen >= 0 && root.chosen < root.count) positionViewAtIndex(root.chosen, ListView.Contain)
            }
            Connections {
                target: list
                function onDrawn() { Qt.callLater(rowList.keepInView) }
            }
            Component.onCompleted: keepInView()

            // Under the chosen row, in the rows' own coordinates (it scrolls with them); it slides
            // to a new choice, and stands at once on a card that is not showing yet (an opening).
            Rectangle {
                id: highlight
                objectName: "highlight"
                visible: root.chosen >= 0 && root.chosen < root.count
                z: -1
                width: rowList.width
                height: root.rowHeight
                y: Math.max(0, root.chosen) * root.rowHeight
                radius: 7
                color: Colours.copper
                Behavior on y {
                    enabled: root.Window.window !== null && root.Window.window.visible
                    MotionAnimation { motion: Motion.Panel }
                }
            }

            delegate: Item {
                id: row
                required property var modelData
                required property int index
                readonly property bool isChosen: index === root.chosen
                width: rowList.width
                height: root.rowHeight
                Accessible.role: Accessible.ListItem
                objectName: "row"
                // The chip as the kit reads a trigger chip, then the words and the state.
                Accessible.name: Kit.triggerSpoken(modelData.prefix, modelData.name) + ", " + modelData.said
                Accessible.description: modelData.syntax
                Accessible.selected: isChosen

                Rectangle {
                    anchors.fill: parent
                    radius: 7
                    color: hover.hovered && !row.isChosen ? Colours.inkTint(0.06, Colours.look) : "transparent"
                }
                Row {
                    x: 10
                    height: parent.height
                    spacing: 0
                    Item {
                        visible: root.leadWidth > 0
                        width: root.leadWidth
                        height: parent.height
                        Text {
                            visible: root.emojiList
                            anchors.verticalCenter: parent.verticalCenter
                            width: 28
                            horizontalAlignment: Text.AlignHCenter
                            text: row.modelData.symbol
                            font.pixelSize: 20
                            textFormat: Text.PlainText
                            Accessible.ignored: true
                        }
                        SymbolIcon {
                            visible: !root.emojiList && row.modelData.state >= 0
                            anchors.verticalCenter: parent.verticalCenter
                            name: row.modelData.state === 1 ? "checkmark" : "xmark"
                            pointSize: 10
                            color: row.isChosen ? Colours.onFill : row.modelData.state === 1 ? Colours.success : Colours.ink4
                            Behavior on color { MotionColorAnimation { motion: Motion.Panel } }
                            Accessible.ignored: true
                        }
                    }
                    Item {
                        id: chipColumn
                        objectName: "chipColumn"
                        width: Math.max(root.nameWidth, chip.implicitWidth + (syntax.text.length > 0 ? 8 + syntax.implicitWidth : 0))
                        height: parent.height
                        TriggerChip {
                            id: chip
                            objectName: "chip"
                            anchors.verticalCenter: parent.verticalCenter
                            prefix: row.modelData.prefix
                            name: row.modelData.name
                            size: 1
                            Accessible.ignored: true
                        }
                        OpticalLabel {
                            id: syntax
                            objectName: "syntax"
                            anchors.verticalCenter: parent.verticalCenter
                            x: chip.implicitWidth + 8
                            visible: text.length > 0
                            text: row.modelData.syntax
                            mono: true
                            size: 12
                            aim: 0
                            color: row.isChosen ? Colours.faded(Colours.onFill, 0.8) : Colours.ink4
                            Behavior on color { MotionColorAnimation { motion: Motion.Panel } }
                        }
                    }
                    // The words take what the chip column leaves of the row, 10 in from its end.
                    Text {
                        id: words
                        objectName: "words"
                        visible: text.length > 0
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.verticalCenterOffset: Kit.opticalShift(0, Kit.xHalf(font), 13.5, implicitHeight,
                                                                       baselineOffset, baselineOffset)
                        leftPadding: 12
                        width: Math.max(0, rowList.width - 20 - (root.leadWidth > 0 ? root.leadWidth : 0) - chipColumn.width)
                        elide: Text.ElideRight
                        maximumLineCount: 1
                        textFormat: Text.PlainText
                        text: row.modelData.words
                        font: Kit.systemFont(13.5)
                        color: row.isChosen ? Colours.onFill : root.emojiList ? Colours.ink2 : Colours.ink
                        Behavior on color { MotionColorAnimation { motion: Motion.Panel } }
                    }
                }
                HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
                TapHandler { onTapped: list.select(row.index) }
            }
        }
        // The key bar: the accept key with its verb, the arrows to browse when the whole bar fits
        // the card, and Escape to close.
        Row {
            id: keys
            objectName: "keyBar"
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 9
            spacing: 16
            // The browse group's width from its pieces: a hidden row lays out nothing.
            readonly property real browseWidth: up.implicitWidth + 6 + down.implicitWidth + 6 + browseLabel.implicitWidth
            readonly property bool roomForArrows:
                16 + acceptGroup.implicitWidth + 16 + browseWidth + 16 + escapeGroup.implicitWidth + 16 <= root.cardWidth
            Row {
                id: acceptGroup
                spacing: 6
                KeyCombo { label: list ? list.hintKey : "Tab"; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    text: list ? list.hintVerb : ""
                    font: Kit.systemFont(12)
                    textFormat: Text.PlainText
                    color: Colours.ink2
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            Row {
                id: browse
                objectName: "browse"
                visible: keys.roomForArrows
                spacing: 6
                KeyCap { id: up; key: "↑"; anchors.verticalCenter: parent.verticalCenter }
                KeyCap { id: down; key: "↓"; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    id: browseLabel
                    text: "browse"
                    font: Kit.systemFont(12)
                    textFormat: Text.PlainText
                    color: Colours.ink2
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
            Row {
                id: escapeGroup
                spacing: 6
                KeyCap { key: "esc"; anchors.verticalCenter: parent.verticalCenter }
                Text {
                    text: "close"
                    font: Kit.systemFont(12)
                    textFormat: Text.PlainText
                    color: Colours.ink2
                    anchors.verticalCenter: parent.verticalCenter
                }
            }
        }
    }
}
