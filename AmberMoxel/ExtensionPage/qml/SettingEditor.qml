import QtQuick
import AmberMoxel.Kit

// The control of one extension option, chosen by its type: a text field of up to four lines, a
// whole-number field with a stepper, a pop-up of the choices, a checkbox, choice chips, or the
// list editor; an `info` option has no control. It keeps no value: it shows `row` and hands every
// change to the options model, which stores it and hands the stored value back.
Loader {
    id: root
    property var row: ({})
    property QtObject options: null
    readonly property string type: row.type || ""
    sourceComponent: type === "text" ? textEditor
                   : type === "number" ? numberEditor
                   : type === "choice" ? choiceEditor
                   : type === "toggle" ? toggleEditor
                   : type === "choices" ? choicesEditor
                   : type === "list" ? listEditor
                   : null

    Component {
        id: textEditor
        PaperFieldBox {
            objectName: "text-editor"
            width: root.width
            multiline: true
            readonly property real lineHeight: textMetrics.height
            height: Math.max(28, Math.min(textField.contentHeight, 4 * lineHeight) + 10)
            FontMetrics { id: textMetrics; font: Kit.systemFont(13) }
            Flickable {
                id: textFlick
                x: 9
                y: 5
                width: parent.width - 18
                height: parent.height - 10
                contentWidth: width
                contentHeight: textField.contentHeight
                boundsBehavior: Flickable.StopAtBounds
                clip: true
                TextEdit {
                    id: textField
                    objectName: "input"
                    width: textFlick.width
                    wrapMode: TextEdit.Wrap
                    textFormat: TextEdit.PlainText
                    font: Kit.systemFont(13)
                    color: Colours.ink
                    selectionColor: Colours.copperTint(0.3, Colours.look)
                    selectedTextColor: Colours.ink
                    Accessible.name: root.row.title || ""
                    Component.onCompleted: text = root.row.text || ""
                    onTextChanged: if (text !== (root.row.text || "") && root.options) root.options.setText(root.row.id, text)
                    onCursorRectangleChanged: {
                        if (cursorRectangle.y < textFlick.contentY) textFlick.contentY = cursorRectangle.y
                        else if (cursorRectangle.y + cursorRectangle.height > textFlick.contentY + textFlick.height)
                            textFlick.contentY = cursorRectangle.y + cursorRectangle.height - textFlick.height
                    }
                }
                Text {
                    visible: textField.text.length === 0
                    text: root.row.title || ""
                    font: textField.font
                    color: Colours.ink4
                    textFormat: Text.PlainText
                }
            }
            Connections {
                target: root
                function onRowChanged() {
                    if (!textField.activeFocus && textField.text !== (root.row.text || "")) textField.text = root.row.text || ""
                }
            }
        }
    }

    Component {
        id: numberEditor
        Row {
            objectName: "number-editor"
            spacing: 10
            PaperField {
                id: numberField
                objectName: "number-field"
                width: 110
                title: root.row.title || ""
                text: root.row.text || ""
                input.font: Kit.monoFont(13)
                input.onEditingFinished: if (root.options) root.options.commitNumber(root.row.id, input.text)
                input.validator: RegularExpressionValidator { regularExpression: /-?[0-9]*/ }
            }
            Column {
                objectName: "stepper"
                anchors.verticalCenter: parent.verticalCenter
                Accessible.role: Accessible.SpinBox
                Accessible.name: root.row.title || ""
                GlyphButton {
                    objectName: "step-up"
                    size: 14
                    symbol: "plus"
                    label: "Increase"
                    enabled: (root.row.number || 0) < 100000
                    onClicked: if (root.options) root.options.step(root.row.id, 1)
                }
                GlyphButton {
                    objectName: "step-down"
                    size: 14
                    symbol: "minus"
                    label: "Decrease"
                    enabled: (root.row.number || 0) > 0
                    onClicked: if (root.options) root.options.step(root.row.id, -1)
                }
            }
        }
    }

    Component {
        id: choiceEditor
        PopUpMenu {
            objectName: "choice-editor"
            width: root.width
            label: root.row.title || ""
            fills: true
            entries: (root.row.options || []).map(function(option) { return { value: option, title: option } })
            selection: root.row.text || ""
            onPicked: function(value) { if (root.options) root.options.setText(root.row.id, value) }
        }
    }

    Component {
        id: toggleEditor
        Item {
            id: toggle
            objectName: "toggle-editor"
            readonly property bool on: root.row.on === true
            width: root.width
            height: Math.max(22, toggleTitle.implicitHeight)
            activeFocusOnTab: true
            Accessible.role: Accessible.CheckBox
            Accessible.name: root.row.title || ""
            Accessible.checkable: true
            Accessible.checked: on
            Accessible.onPressAction: flip()
            Keys.onSpacePressed: flip()
            function flip() { if (root.options) root.options.setFlag(root.row.id, !on) }
            Rectangle {
                id: box
                y: 3
                width: 16
                height: 16
                radius: 4
                color: toggle.on ? Colours.copper : Colours.control
                border.width: toggle.on ? 0 : 1
                border.color: Colours.hairlineAt(0.3, Colours.look)
                SymbolIcon { visible: toggle.on; anchors.centerIn: parent; name: "checkmark"; pointSize: 10; weight: 700; color: Colours.onFill }
            }
            Text {
                id: toggleTitle
                x: 24
                width: toggle.width - 24
                text: root.row.title || ""
                font: Kit.systemFont(13.5, Font.DemiBold)
                color: Colours.ink
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
            KeyboardRing { visible: toggle.activeFocus; cornerRadius: 4 }
            Hand { }
            TapHandler { onTapped: toggle.flip() }
        }
    }

    Component {
        id: choicesEditor
        ChoiceChips {
            objectName: "choices-editor"
            width: root.width
            chips: root.row.chips || []
            wide: root.row.wide === true
            custom: root.row.custom === true
            onToggled: function(chip) { if (root.options) root.options.toggleChip(root.row.id, chip) }
            onEntered: function(text) { if (root.options) root.options.addChoices(root.row.id, text) }
        }
    }

    Component {
        id: listEditor
        ListEditor {
            objectName: "list-editor"
            width: root.width
            columns: root.row.columns || []
            rows: root.row.rows || []
            code: root.row.code === true
            noun: root.row.noun || "row"
            full: root.row.full === true
            colouring: root.options
            onCellEdited: function(index, column, text) { if (root.options) root.options.setCell(root.row.id, index, column, text) }
            onAdded: if (root.options) root.options.addRow(root.row.id)
            onRemoved: function(index) { if (root.options) root.options.removeRow(root.row.id, index) }
        }
    }
}
