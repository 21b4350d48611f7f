import QtQuick
import AmberMoxel.Kit

// The notes list's card: up to five rows of the field's fixes and findings, the chosen one lit,
// and a bar of the keys that work here; room for its shadow around it (12 above, 30 on the
// sides, 40 below). A click on a row runs it.
Item {
    id: card
    // Each row: label (the kind's word), fixed, words, action, spoken.
    property var rows: []
    property int index: 0
    // Cut to its surface (no compositor): the surface is drawn solid.
    property bool shaped: false
    signal select(int row)

    readonly property int shownRows: Math.min(5, rows.length)
    readonly property string returnLabel: index >= 0 && index < rows.length ? rows[index].action.toLowerCase() : "close"

    implicitWidth: 30 + 420 + 30
    implicitHeight: 12 + face.height + 40

    Item {
        id: face
        objectName: "notesFace"
        x: 30
        y: 12
        width: 420
        // The rows with 6 above and below them, then the key bar.
        height: 6 + list.height + 6 + bar.height
        Accessible.role: Accessible.Grouping
        Accessible.name: "What Moxel fixed and marked"

        RaisedSurface {
            cornerRadius: 14
            solid: card.shaped
            edge: Colours.edgeAt(0.09, Colours.look)
            shadowY: 18
            shadowBlur: 46
            shadowAlpha: 0.22
        }

        ListView {
            id: list
            objectName: "noteRows"
            y: 6
            x: 6
            width: parent.width - 12
            height: card.shownRows * 32
            interactive: card.rows.length > 5
            clip: true
            model: card.rows
            currentIndex: card.index
            highlightMoveDuration: 0

            // Under the chosen row, in the rows' own coordinates (it scrolls with them); it slides
            // to a new choice, and stands at once on a card that is not showing yet (an opening).
            Rectangle {
                id: highlight
                objectName: "highlight"
                visible: card.index >= 0 && card.index < card.rows.length
                z: -1
                width: list.width
                height: 32
                y: Math.max(0, card.index) * 32
                radius: 7
                color: Colours.copper
                Behavior on y {
                    enabled: card.Window.window !== null && card.Window.window.visible
                    MotionAnimation { motion: Motion.Panel }
                }
            }

            delegate: Item {
                id: rowItem
                required property var modelData
                required property int index
                readonly property bool chosen: index === card.index
                objectName: "noteRow" + index
                width: ListView.view.width
                height: 32
                Accessible.role: Accessible.ListItem
                Accessible.name: modelData.spoken

                Text {
                    id: label
                    x: 10
                    width: 66
                    anchors.verticalCenter: parent.verticalCenter
                    text: rowItem.modelData.label
                    font.pixelSize: 10
                    font.weight: Font.DemiBold
                    font.letterSpacing: 0.8
                    color: rowItem.chosen ? Colours.faded(Colours.onFill, 0.85)
                                          : rowItem.modelData.fixed ? Colours.copperText : Colours.ink3
                    textFormat: Text.PlainText
                }
                Text {
                    anchors.left: label.right
                    anchors.leftMargin: 10
                    anchors.right: action.left
                    anchors.rightMargin: 8
                    anchors.verticalCenter: parent.verticalCenter
                    text: rowItem.modelData.words
                    font: Kit.systemFont(13.5)
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    color: rowItem.chosen ? Colours.onFill : Colours.ink
                    textFormat: Text.PlainText
                }
                Text {
                    id: action
                    anchors.right: parent.right
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    text: rowItem.modelData.action
                    font: Kit.systemFont(12.5)
                    color: rowItem.chosen ? Colours.faded(Colours.onFill, 0.8) : Colours.ink4
                    textFormat: Text.PlainText
                }
                TapHandler { onTapped: card.select(rowItem.index) }
            }
        }

        // The key bar: each key's caps then its word (8 between them, 18 between keys), 16 from
        // the leading edge, on the second paper under a hairline, its lower corners the card's.
        Item {
            id: bar
            objectName: "keyBar"
            y: list.y + list.height + 6
            width: parent.width
            height: 40
            Item {
                anchors.fill: parent
                clip: true
                Rectangle {
                    objectName: "keyBarPaper"
                    y: -14
                    width: parent.width
                    height: parent.height + 14
                    radius: 14
                    color: Colours.paper2
                }
            }
            Rectangle {
                objectName: "keyBarRule"
                width: parent.width
                height: 1
                color: Colours.hairline
            }
            Row {
                objectName: "keyHints"
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                Row {
                    spacing: 8
                    KeyCap { key: "return"; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        objectName: "returnLabel"
                        text: card.returnLabel
                        font: Kit.systemFont(12)
                        color: Colours.ink2
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: Text.PlainText
                    }
                }
                Row {
                    leftPadding: 10
                    spacing: 8
                    KeyCap { key: "↑"; anchors.verticalCenter: parent.verticalCenter }
                    KeyCap { key: "↓"; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        text: "browse"
                        font: Kit.systemFont(12)
                        color: Colours.ink2
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: Text.PlainText
                    }
                }
                Row {
                    leftPadding: 10
                    spacing: 8
                    KeyCap { key: "esc"; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        text: "close"
                        font: Kit.systemFont(12)
                        color: Colours.ink2
                        anchors.verticalCenter: parent.verticalCenter
                        textFormat: Text.PlainText
                    }
                }
            }
        }
    }
}
