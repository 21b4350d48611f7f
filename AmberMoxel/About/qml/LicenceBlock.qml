import QtQuick
import AmberMoxel.Kit

// One block of a notices text: a heading, a paragraph of display lines, a list item at its
// level, or a verbatim passage in a monospaced box. Text is drawn literally (links inactive)
// and can be selected; body text keeps 3 points between its wrapped lines.
Item {
    id: root
    property var block: ({})
    readonly property string kind: block && block.kind ? block.kind : ""
    implicitHeight: shown.implicitHeight

    // Body text keeps 3 points between its wrapped lines.
    function spaced(edit: TextEdit) {
        if (typeof licences !== "undefined" && licences) licences.spaceLines(edit.textDocument, 3)
    }

    Loader {
        id: shown
        width: root.width
        sourceComponent: root.kind === "heading" ? heading
                       : root.kind === "item" ? item
                       : root.kind === "verbatim" ? verbatim : paragraph
    }

    Component {
        id: heading
        TextEdit {
            objectName: "licence-heading"
            topPadding: 8
            readOnly: true
            selectByMouse: true
            textFormat: TextEdit.PlainText
            wrapMode: TextEdit.Wrap
            text: root.block.text
            font: Kit.serif(19)
            color: Colours.ink
            Accessible.role: Accessible.Heading
            Accessible.name: text
        }
    }
    Component {
        id: paragraph
        Column {
            objectName: "licence-paragraph"
            spacing: 3
            Repeater {
                model: root.block.lines || []
                delegate: TextEdit {
                    required property string modelData
                    width: root.width
                    readOnly: true
                    selectByMouse: true
                    textFormat: TextEdit.PlainText
                    wrapMode: TextEdit.Wrap
                    text: modelData
                    font: Kit.systemFont(13)
                    color: Colours.inkBody
                    Component.onCompleted: root.spaced(this)
                    onTextChanged: root.spaced(this)
                }
            }
        }
    }
    Component {
        id: item
        Item {
            objectName: "licence-item"
            implicitHeight: itemText.implicitHeight
            Text {
                x: 20 * root.block.level
                text: "\u2022"
                font: Kit.systemFont(13)
                color: Colours.ink4
                Accessible.ignored: true
            }
            TextEdit {
                id: itemText
                x: 20 * root.block.level + 16
                width: root.width - x
                readOnly: true
                selectByMouse: true
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.Wrap
                text: root.block.text
                font: Kit.systemFont(13)
                color: Colours.inkBody
                Component.onCompleted: root.spaced(this)
                onTextChanged: root.spaced(this)
            }
        }
    }
    Component {
        id: verbatim
        Rectangle {
            objectName: "licence-verbatim"
            implicitHeight: code.implicitHeight + 28
            radius: 10
            color: Colours.paper2
            TextEdit {
                id: code
                x: 14
                y: 14
                width: parent.width - 28
                readOnly: true
                selectByMouse: true
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.Wrap
                text: root.block.text
                font: Kit.monoFont(11)
                color: Colours.inkBody
            }
        }
    }
}
