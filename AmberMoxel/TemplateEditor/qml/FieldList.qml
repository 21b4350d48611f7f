import QtQuick
import AmberMoxel.Kit

// The card of the list at the caret: its label and at most five rows around the highlighted
// one, each a blank sort or field with what it types now, or a way to write the field.
Column {
    id: card
    objectName: "field-list-card"
    property var editor: null
    property var list: ({ open: false })
    readonly property int first: list.open ? Math.max(0, Math.min(list.index - 4, list.rows.length - 5)) : 0
    spacing: 2

    Text {
        objectName: "field-list-label"
        leftPadding: 8
        text: card.list.label || ""
        font: Kit.systemFont(11)
        color: Colours.ink3
        textFormat: Text.PlainText
    }
    Repeater {
        model: card.list.open ? card.list.rows.slice(card.first, card.first + 5) : []
        delegate: Rectangle {
            id: row
            required property var modelData
            required property int index
            readonly property int rowIndex: card.first + index
            readonly property bool chosen: rowIndex === card.list.index
            objectName: "field-row " + rowIndex
            width: 288
            height: 34
            radius: 6
            color: chosen ? Colours.copperTint(0.18, Colours.look) : "transparent"
            Row {
                x: 8
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                SymbolIcon {
                    visible: (row.modelData.symbol || "") !== ""
                    name: row.modelData.symbol || "person"
                    pointSize: 12
                    color: Colours.copper
                    anchors.verticalCenter: parent.verticalCenter
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: row.modelData.title !== "" ? row.modelData.title : row.modelData.words
                    font: Kit.systemFont(13)
                    color: Colours.ink
                    textFormat: Text.PlainText
                }
            }
            Text {
                anchors.right: parent.right
                anchors.rightMargin: 8
                anchors.verticalCenter: parent.verticalCenter
                width: Math.min(implicitWidth, 120)
                elide: Text.ElideRight
                text: row.modelData.now
                font: Kit.systemFont(11.5)
                color: Colours.ink3
                textFormat: Text.PlainText
            }
            MouseArea {
                anchors.fill: parent
                onClicked: if (card.editor) card.editor.chooseField(row.rowIndex)
            }
        }
    }
}
