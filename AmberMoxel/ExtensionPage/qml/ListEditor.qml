import QtQuick
import AmberMoxel.Kit

// A table the user fills in: one row of fields per row, a button removing each row and one
// adding an empty row at the end (up to 100). Short texts in one-line fields, longer ones in a
// growing field, code in the code editor; cells of a list with code stand one below another.
// The editor keeps no rows: each change goes out as an edit of one cell, an added or a removed row.
Column {
    id: root
    property var columns: []
    property var rows: []
    property bool code: false
    property string noun: "row"
    property bool full: false
    property QtObject colouring: null
    signal cellEdited(int row, string column, string text)
    signal added()
    signal removed(int row)
    spacing: 20

    Repeater {
        model: root.rows.length
        Row {
            id: line
            required property int index
            objectName: "row-" + index
            width: root.width
            spacing: 12
            readonly property var cells: root.rows[index] || ({})
            readonly property real cellsWidth: width - 12 - remove.width
            Grid {
                id: cells
                width: line.cellsWidth
                columns: root.code ? 1 : Math.max(1, root.columns.length)
                spacing: root.code ? 10 : 12
                Repeater {
                    model: root.columns.length
                    Loader {
                        id: cell
                        required property int index
                        readonly property var modelData: root.columns[index] || ({})
                        readonly property string value: line.cells[modelData.id] || ""
                        readonly property real share: root.code ? cells.width
                            : root.columns.length >= 2 && index === 0 ? Math.min(120, (cells.width - 12) / 2)
                            : (cells.width - (root.columns.length >= 2 ? 12 * (root.columns.length - 1) + Math.min(120, (cells.width - 12) / 2) : 0))
                              / Math.max(1, root.columns.length - (root.columns.length >= 2 ? 1 : 0))
                        width: share
                        sourceComponent: modelData.code ? codeCell : modelData.multiline ? growingCell : fieldCell
                        Component {
                            id: codeCell
                            CodeEditor {
                                width: cell.width
                                height: Math.max(200, implicitHeight)
                                text: cell.value
                                label: cell.modelData.title
                                placeholder: cell.modelData.placeholder
                                colouring: root.colouring
                                onEdited: function(text) { root.cellEdited(line.index, cell.modelData.id, text) }
                            }
                        }
                        Component {
                            id: growingCell
                            CodeEditor {
                                plain: true
                                width: cell.width
                                height: implicitHeight
                                text: cell.value
                                label: cell.modelData.title
                                placeholder: cell.modelData.hasPlaceholder ? cell.modelData.placeholder : cell.modelData.title
                                onEdited: function(text) { root.cellEdited(line.index, cell.modelData.id, text) }
                            }
                        }
                        Component {
                            id: fieldCell
                            PaperField {
                                width: cell.width
                                title: cell.modelData.hasPlaceholder ? cell.modelData.placeholder : cell.modelData.title
                                prompt: title
                                text: cell.value
                                input.onTextEdited: root.cellEdited(line.index, cell.modelData.id, input.text)
                            }
                        }
                    }
                }
            }
            // Its tooltip names what it does; a screen reader hears which row, counted from 1.
            IconButton {
                id: remove
                objectName: "remove"
                y: 3
                symbol: "minus"
                help: "Remove row"
                label: "Remove row " + (line.index + 1)
                onClicked: root.removed(line.index)
            }
        }
    }
    Text {
        objectName: "nothing-yet"
        visible: root.rows.length === 0
        width: root.width
        text: "Nothing yet."
        font: Kit.systemFont(12)
        color: Colours.ink3
        wrapMode: Text.Wrap
        textFormat: Text.PlainText
    }
    BrandButton {
        objectName: "add-row"
        text: "Add " + root.noun
        symbol: "plus"
        kind: 1
        size: 2
        enabled: !root.full
        Accessible.name: "Add a " + root.noun
        onClicked: root.added()
    }
}
