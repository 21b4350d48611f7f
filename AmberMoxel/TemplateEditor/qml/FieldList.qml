import QtQuick
import AmberMoxel.Kit

// The card of the list at the caret: at most five rows around the chosen one, each a blank
// sort's or field's chip with what the field types now, or a way to write the field, and the
// keys that work it. As wide as its key bar needs, never under 300; 32 a row (one to five)
// and 52 more.
Rectangle {
    id: card
    objectName: "field-list-card"
    property var editor: null
    property var list: ({ open: false })
    readonly property var rows: list.open ? list.rows : []
    readonly property int first: Math.max(0, Math.min((list.index || 0) - 4, rows.length - 5))
    readonly property string label: list.label || ""
    implicitWidth: Math.ceil(Math.max(300, keys.implicitWidth + 16 + 16))
    implicitHeight: 32 * Math.max(1, Math.min(rows.length, 5)) + 52
    radius: 10
    color: Colours.raisedSolid
    border.width: 1
    border.color: Colours.edgeAt(0.09, Colours.look)
    Accessible.role: Accessible.List
    Accessible.name: label

    Column {
        y: 6
        x: 6
        width: card.width - 12
        Repeater {
            model: card.rows.slice(card.first, card.first + 5)
            delegate: Rectangle {
                id: row
                required property var modelData
                required property int index
                readonly property int rowIndex: card.first + index
                readonly property bool chosen: rowIndex === card.list.index
                readonly property bool isField: (modelData.kind || "") !== ""
                objectName: "field-row " + rowIndex
                width: parent.width
                height: 32
                radius: 7
                color: chosen ? Colours.copper : over.hovered ? Colours.inkTint(0.06, Colours.look) : "transparent"
                // The highlight moves from row to row with the panel's motion (at once with less motion).
                Behavior on color { MotionColorAnimation { motion: Motion.Panel } }
                Accessible.role: Accessible.ListItem
                Accessible.name: [modelData.title, modelData.words].filter(w => w && w !== "").join(" ")
                Accessible.selected: chosen
                HoverHandler { id: over }
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: if (card.editor) card.editor.chooseField(row.rowIndex)
                }
                Row {
                    x: 10
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 10
                    FieldChip {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: row.modelData.title !== ""
                        words: row.modelData.title
                        symbol: row.modelData.symbol || ""
                        dashed: row.modelData.dashed === true
                        chosen: row.chosen
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        visible: row.modelData.words !== ""
                        text: row.modelData.words
                        font: Kit.systemFont(13.5)
                        color: row.chosen ? Colours.onFill : Colours.ink
                        textFormat: Text.PlainText
                    }
                }
                FieldNowText {
                    objectName: "now " + row.rowIndex
                    anchors.right: parent.right
                    anchors.rightMargin: 10
                    anchors.verticalCenter: parent.verticalCenter
                    visible: row.isField
                    kind: row.modelData.kind || "types"
                    text: row.modelData.now
                    chosen: row.chosen
                    maximumWidth: 150
                }
            }
        }
    }
    // The keys that work the list, under it.
    Row {
        id: keys
        objectName: "field-list-keys"
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.bottom: parent.bottom
        height: 46
        spacing: 6
        KeyCap { key: "tab"; anchors.verticalCenter: parent.verticalCenter }
        Text { text: "insert"; font: Kit.systemFont(12); color: Colours.ink2; anchors.verticalCenter: parent.verticalCenter; textFormat: Text.PlainText }
        Item { width: 6; height: 1 }
        KeyCap { key: "\u2191"; anchors.verticalCenter: parent.verticalCenter }
        KeyCap { key: "\u2193"; anchors.verticalCenter: parent.verticalCenter }
        Text { text: "browse"; font: Kit.systemFont(12); color: Colours.ink2; anchors.verticalCenter: parent.verticalCenter; textFormat: Text.PlainText }
        Item { width: 6; height: 1 }
        KeyCap { key: "esc"; anchors.verticalCenter: parent.verticalCenter }
        Text { text: "close"; font: Kit.systemFont(12); color: Colours.ink2; anchors.verticalCenter: parent.verticalCenter; textFormat: Text.PlainText }
    }
}
