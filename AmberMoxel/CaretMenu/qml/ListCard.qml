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
    Accessible.description: list && chosen >= 0 && chosen < count ? list.sigil + list.rows[chosen].name : ""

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
            currentIndex: root.chosen >= 0 && root.chosen < root.count ? root.chosen : -1
            highlightFollowsCurrentItem: true
            highlightMoveDuration: 180
            highlightMoveVelocity: -1
            highlightRangeMode: ListView.NoHighlightRange
            highlight: Rectangle {
                width: rowList.width
                height: root.rowHeight
                radius: 7
                color: Colours.copper
            }
            onCurrentIndexChanged: if (currentIndex >= 0) positionViewAtIndex(currentIndex, ListView.Contain)
            onCountChanged: if (currentIndex >= 0) positionViewAtIndex(currentIndex, ListView.Contain)

            delegate: Item {
                id: row
                required property var modelData
                required property int index
                readonly property bool isChosen: index === root.chosen
                width: rowList.width
                height: root.rowHeight
                Accessible.role: Accessible.ListItem
                Accessible.name: modelData.spoken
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
                            Accessible.ignored: true
                        }
                        SymbolIcon {
                            visible: !root.emojiList && row.modelData.state >= 0
                            anchors.verticalCenter: parent.verticalCenter
                            name: row.modelData.state === 1 ? "checkmark" : "xmark"
                            pointSize: 10
                            color: row.isChosen ? Colours.onFill : row.modelData.state === 1 ? Colours.success : Colours.ink4
                            Accessible.ignored: true
                        }
                    }
                    Item {
                        width: Math.max(root.nameWidth, chip.implicitWidth + (syntax.text.length > 0 ? 8 + syntax.implicitWidth : 0))
                        height: parent.height
                        TriggerChip {
                            id: chip
                            anchors.verticalCenter: parent.verticalCenter
                            prefix: row.modelData.prefix
                            name: row.modelData.name
                            size: 1
                            Accessible.ignored: true
                        }
                        Text {
                            id: syntax
                            anchors.verticalCenter: parent.verticalCenter
                            x: chip.implicitWidth + 8
                            visible: text.length > 0
                            text: row.modelData.syntax
                            font.family: "monospace"
                            font.pointSize: 12
                            color: row.isChosen ? Colours.faded(Colours.onFill, 0.8) : Colours.ink4
                        }
                    }
                    Text {
                        visible: text.length > 0
                        anchors.verticalCenter: parent.verticalCenter
                        leftPadding: 12
                        width: rowList.width - 20 - root.leadWidth - Math.max(root.nameWidth, chip.implicitWidth)
                        elide: Text.ElideRight
                        text: row.modelData.words
                        font.pointSize: 13.5
                        color: row.isChosen ? Colours.onFill : root.emojiList ? Colours.ink2 : Colours.ink
                    }
                }
                HoverHandler { id: hover; cursorShape: Qt.PointingHandCursor }
                TapHandler { onTapped: list.select(row.index) }
            }
        }
        // The key bar: the accept key with its verb, the arrows to browse (when there is room) and
        // Escape to close.
        Row {
            id: keys
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 9
            spacing: 16
            readonly property bool roomForArrows: root.cardWidth >= 380
            Row {
                spacing: 6
                KeyCombo { label: list ? list.hintKey : "Tab"; anchors.verticalCenter: parent.verticalCenter }
                Text { text: list ? list.hintVerb : ""; font.pointSize: 12; color: Colours.ink2; anchors.verticalCenter: parent.verticalCenter }
            }
            Row {
                visible: keys.roomForArrows
                spacing: 6
                KeyCap { key: "↑"; anchors.verticalCenter: parent.verticalCenter }
                KeyCap { key: "↓"; anchors.verticalCenter: parent.verticalCenter }
                Text { text: "browse"; font.pointSize: 12; color: Colours.ink2; anchors.verticalCenter: parent.verticalCenter }
            }
            Row {
                spacing: 6
                KeyCap { key: "esc"; anchors.verticalCenter: parent.verticalCenter }
                Text { text: "close"; font.pointSize: 12; color: Colours.ink2; anchors.verticalCenter: parent.verticalCenter }
            }
        }
    }
}
