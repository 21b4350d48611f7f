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
    visible: hasTry || rows.length > 0
    implicitHeight: visible ? Math.max(blanksColumn.visible ? blanksColumn.implicitHeight : 0,
                                       tryColumn.visible ? tryColumn.implicitHeight : 0) + 20 : 0
    height: implicitHeight

    Column {
        id: blanksColumn
        objectName: "page-blanks"
        visible: foot.rows.length > 0
        y: 20
        width: foot.hasTry ? parent.width - 262 - 28 : parent.width
        spacing: 8
        Flow {
            width: parent.width
            spacing: 10
            Text {
                text: "BLANKS"
                font: Kit.tracked(Kit.systemFont(10.5, Font.DemiBold), 0.95)
                color: Colours.ink3
                Accessible.role: Accessible.Heading
                Accessible.name: "Blanks"
            }
            Text { text: foot.note; font: Kit.systemFont(12); color: Colours.ink4; textFormat: Text.PlainText }
        }
        Repeater {
            model: foot.rows
            Item {
                id: blankRow
                required property var modelData
                width: blanksColumn.width
                height: Math.max(40, (foot.editable ? field.height : described.implicitHeight) + 16)
                Rectangle { width: parent.width; height: 1; color: Colours.hairlineAt(0.07, Colours.look) }
                Row {
                    spacing: 14
                    anchors.verticalCenter: parent.verticalCenter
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
                        visible: !foot.editable
                        anchors.verticalCenter: parent.verticalCenter
                        width: Math.max(80, blanksColumn.width - blankChip.width - 14)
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
                        width: Math.min(Math.max(80, blanksColumn.width - blankChip.width - 14), 460)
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
    }
    Column {
        id: tryColumn
        visible: foot.hasTry
        y: 20
        x: parent.width - 262
        width: 262
        spacing: 10
        BrandButton {
            objectName: "try-template"
            kind: 0
            text: "Try " + foot.prefix + foot.trigger
            onClicked: foot.tried()
            Accessible.description: foot.caption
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
