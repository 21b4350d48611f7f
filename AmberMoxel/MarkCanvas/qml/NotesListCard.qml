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
        height: list.height + bar.height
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

                Rectangle {
                    anchors.fill: parent
                    radius: 8
                    visible: rowItem.chosen
                    color: Colours.copper
                }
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

        Row {
            id: bar
            objectName: "keyBar"
            anchors.top: list.bottom
            x: 16
            height: 40
            spacing: 8
            KeyCap { key: "return"; anchors.verticalCenter: parent.verticalCenter }
            Text {
                objectName: "returnLabel"
                text: card.returnLabel
                font.pixelSize: 12
                color: Colours.ink2
                anchors.verticalCenter: parent.verticalCenter
                textFormat: Text.PlainText
            }
            KeyCap { key: "↑"; anchors.verticalCenter: parent.verticalCenter }
            KeyCap { key: "↓"; anchors.verticalCenter: parent.verticalCenter }
            Text { text: "browse"; font.pixelSize: 12; color: Colours.ink2; anchors.verticalCenter: parent.verticalCenter; textFormat: Text.PlainText }
            KeyCap { key: "esc"; anchors.verticalCenter: parent.verticalCenter }
            Text { text: "close"; font.pixelSize: 12; color: Colours.ink2; anchors.verticalCenter: parent.verticalCenter; textFormat: Text.PlainText }
        }
    }
}
