import QtQuick
import AmberMoxel.Kit

// The form that writes the template's shortcut: the prefix before a field that keeps only what
// a shortcut may hold, then the store's verdict or how the shortcut is used, and Done.
Column {
    id: form
    objectName: "shortcut-form"
    property var editor: null
    signal done()
    width: 300
    padding: 16
    spacing: 10

    function takeFocus() { input.forceActiveFocus() }

    Text {
        text: "Shortcut"
        font: Kit.systemFont(13, Font.DemiBold)
        color: Colours.ink
        textFormat: Text.PlainText
    }
    // The whole field row is the text box: the I-beam over it, and a click anywhere on it puts
    // the caret in the field.
    Rectangle {
        objectName: "shortcut-box"
        width: form.width - 32
        height: 32
        radius: 9
        color: Colours.control
        border.color: Colours.hairlineAt(0.12, Colours.look)
        Hand { shape: 1 }
        MouseArea {
            anchors.fill: parent
            onPressed: input.forceActiveFocus(Qt.MouseFocusReason)
        }
        Row {
            x: 10
            spacing: 2
            anchors.verticalCenter: parent.verticalCenter
            Text {
                objectName: "shortcut-prefix"
                anchors.verticalCenter: parent.verticalCenter
                text: form.editor ? form.editor.prefix : ""
                font: Kit.monoFont(14, Font.ExtraBold)
                color: Colours.copper
                textFormat: Text.PlainText
            }
            TextInput {
                id: input
                objectName: "shortcut-input"
                width: form.width - 32 - 40
                anchors.verticalCenter: parent.verticalCenter
                text: form.editor ? form.editor.trigger : ""
                font: Kit.monoFont(14, Font.DemiBold)
                color: Colours.ink
                selectionColor: Colours.copperTint(0.3, Colours.look)
                selectedTextColor: Colours.ink
                clip: true
                Accessible.name: "Shortcut"
                onTextEdited: {
                    if (!form.editor) return
                    form.editor.trigger = input.text
                    if (input.text !== form.editor.trigger) input.text = form.editor.trigger
                }
                onAccepted: form.done()
                Text {
                    visible: input.text.length === 0
                    text: "name"
                    font: input.font
                    color: Colours.ink4
                    textFormat: Text.PlainText
                }
            }
        }
    }
    Text {
        objectName: "shortcut-message"
        width: form.width - 32
        text: form.editor ? form.editor.shortcutMessage : ""
        wrapMode: Text.Wrap
        font: Kit.systemFont(12)
        color: form.editor && form.editor.shortcutProblem ? Colours.warning : Colours.ink3
        textFormat: Text.PlainText
    }
    Item {
        width: form.width - 32
        height: done.height
        BrandButton {
            id: done
            objectName: "shortcut-done"
            anchors.right: parent.right
            text: "Done"
            onClicked: form.done()
        }
    }
}
