import QtQuick
import AmberMoxel.Kit

// The foot of a template's page, shared by the reading page and the template editor. On its left
// the numbered blanks under "Blanks" and the note on how they get filled, a row for each: the
// blank's chip (the list symbol for a blank with options) and what goes in it — the page's
// description or, while `editable`, the editor's field for the blank's hint (`hintField`). On
// its right the button that tries the template, with its caption. With no blanks and no shortcut it shows
// nothing and takes no room.
Item {
    id: foot
    // One entry per numbered blank, in order: `name`, `options` (whether it lists any) and `hint`;
    // for the editor also `number`, `title` (the field's name for readers) and `prompt`.
    property var rows: []
    property bool editable: false
    // The field for a blank's hint while `editable`: an item with a `row` property.
    property Component hintField: null
    property string note
    property string prefix
    property string trigger
    property string caption
    signal tried()
    readonly property bool hasTry: trigger !== ""
    // The width of the grid's first column: the widest chip.
    property real chipColumn: 0
    visible: hasTry || rows.length > 0
    // Both columns stand on the foot's bottom.
    readonly property real columnsHeight: Math.max(blanksColumn.visible ? blanksColumn.implicitHeight : 0,
                                                   tryColumn.visible ? tryColumn.implicitHeight : 0)
    implicitHeight: visible ? columnsHeight + 20 : 0
    height: implicitHeight

    function measureChips() {
        let widest = 0
        for (let i = 0; i < blankRows.count; ++i) {
            const row = blankRows.itemAt(i)
            if (row) widest = Math.max(widest, row.chipWidth)
        }
        chipColumn = widest
    }

    Column {
        id: blanksColumn
        objectName: "page-blanks"
        visible: foot.rows.length > 0
        y: 20 + foot.columnsHeight - implicitHeight
        width: foot.hasTry ? parent.width - 262 - 28 : parent.width
        spacing: 8
        // "Blanks" and the note side by side on their first baselines when both fit, else the
        // note under the heading.
        Item {
            id: headingLine
            objectName: "blanks-heading"
            readonly property bool sideBySide: heading.implicitWidth + 10 + note.implicitWidth <= width
            width: parent.width
            implicitHeight: sideBySide ? Math.max(heading.y + heading.height, note.y + note.height)
                                       : note.y + note.height
            Text {
                id: heading
                text: "BLANKS"
                font: Kit.tracked(Kit.systemFont(10.5, Font.DemiBold), 0.95)
                color: Colours.ink3
                Accessible.role: Accessible.Heading
                Accessible.name: "Blanks"
                y: headingLine.sideBySide ? Math.max(0, note.baselineOffset - baselineOffset) : 0
            }
            Text {
                id: note
                objectName: "blanks-note"
                x: headingLine.sideBySide ? heading.implicitWidth + 10 : 0
                y: headingLine.sideBySide ? Math.max(0, heading.baselineOffset - baselineOffset) : heading.height + 2
                width: headingLine.sideBySide ? implicitWidth : headingLine.width
                text: foot.note
                font: Kit.systemFont(12)
                color: Colours.ink4
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
        }
        Repeater {
            id: blankRows
            model: foot.rows
            onItemAdded: foot.measureChips()
            onItemRemoved: Qt.callLater(foot.measureChips)
            Item {
                id: blankRow
                required property var modelData
                readonly property real chipWidth: blankChip.implicitWidth
                onChipWidthChanged: foot.measureChips()
                width: blanksColumn.width
                height: Math.max(40, (foot.editable ? field.height : described.implicitHeight) + 16)
                Rectangle { width: parent.width; height: 1; color: Colours.hairlineAt(0.07, Colours.look) }
                BlankChip {
                    id: blankChip
                    objectName: "blank-chip"
                    anchors.verticalCenter: parent.verticalCenter
                    text: blankRow.modelData.name
                    symbol: blankRow.modelData.options ? "list.bullet" : ""
                    style: 1
                }
                Text {
                    id: described
                    objectName: "blank-described"
                    visible: !foot.editable
                    anchors.verticalCenter: parent.verticalCenter
                    x: foot.chipColumn + 14
                    width: Math.max(80, blankRow.width - x)
                    text: blankRow.modelData.hint || ""
                    font: Kit.systemFont(12.5)
                    color: Colours.inkNote
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                }
                // The editor's field for the blank's hint, made by the page that edits it
                // (`hintField`, given the row as `row` and its room as `width`).
                Loader {
                    id: field
                    active: foot.editable && foot.hintField !== null
                    visible: active
                    anchors.verticalCenter: parent.verticalCenter
                    x: foot.chipColumn + 14
                    width: Math.max(80, blankRow.width - x)
                    height: item ? item.implicitHeight : 0
                    sourceComponent: foot.hintField
                    onLoaded: {
                        item.row = Qt.binding(function () { return blankRow.modelData })
                        item.width = Qt.binding(function () { return field.width })
                    }
                }
            }
        }
    }
    Column {
        id: tryColumn
        visible: foot.hasTry
        y: 20 + foot.columnsHeight - implicitHeight
        x: parent.width - 262
        width: 262
        spacing: 10
        // "Try" and the shortcut's chip, 8 apart, on the ink button.
        BrandButton {
            id: tryButton
            objectName: "try-template"
            kind: 0
            width: tryLabel.implicitWidth + 2 * insets[0]
            height: Math.max(minimum, tryLabel.implicitHeight)
            onClicked: foot.tried()
            Accessible.name: "Try " + foot.prefix + foot.trigger
            Accessible.description: foot.caption
            Row {
                id: tryLabel
                anchors.centerIn: parent
                spacing: 8
                scale: tryButton.pressed ? 0.97 : 1
                Behavior on scale { MotionAnimation { motion: Motion.Press } }
                Text {
                    text: "Try"
                    font: Kit.systemFont(13, Font.DemiBold)
                    color: tryButton.labelColor
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    Accessible.ignored: true
                }
                TriggerChip {
                    objectName: "try-chip"
                    prefix: foot.prefix
                    name: foot.trigger
                    size: 1
                    anchors.verticalCenter: parent.verticalCenter
                    Accessible.ignored: true
                }
            }
        }
        Text {
            objectName: "try-caption"
            width: parent.width
            text: foot.caption
            font: Kit.systemFont(13)
            color: Colours.ink2
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            Accessible.ignored: true
        }
    }
}
