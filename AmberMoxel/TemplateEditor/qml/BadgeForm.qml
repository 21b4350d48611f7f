import QtQuick
import AmberMoxel.Kit

// The form of one badge, shown beside it: a blank or choice (switch, name or choices), the
// mark of an optional part (the words it is typed for, its problems) or new words for a choice
// (the choice they follow). Every change goes to the editor at once; Done closes the form.
Column {
    id: form
    objectName: "badge-form"
    property var editor: null
    readonly property var state: editor ? editor.formState : ({})
    readonly property string kind: state.kind || ""
    width: 300
    padding: 16
    spacing: 12

    Segmented {
        objectName: "form-kind"
        visible: form.kind === "blank" || form.kind === "choice"
        compact: true
        options: [{ value: "blank", title: "Blank" }, { value: "choice", title: "Choice" }]
        selection: form.kind
        onPicked: (value) => { form.editor.setFormKind(value); field.input.forceActiveFocus() }
    }
    PopUpMenu {
        objectName: "form-follow"
        visible: form.kind === "words" && (form.state.follows || []).length > 0
        label: "Follow"
        fills: true
        width: form.width - 32
        entries: form.state.follows || []
        selection: form.state.following
        // A new choice's words box takes the keys as it comes back.
        onPicked: (value) => {
            form.editor.setFormFollows(value)
            if (value === 0) Qt.callLater(form.takeFocus)
        }
    }
    PaperField {
        id: field
        objectName: "form-field"
        visible: form.kind !== "end" && !(form.kind === "words" && form.state.following !== 0)
        width: form.width - 32
        title: form.state.title || ""
        prompt: form.state.prompt || ""
        text: form.state.text || ""
        input.onTextEdited: form.editor.setFormText(field.text)
        input.onAccepted: form.editor.closeForm()
    }
    Text {
        objectName: "form-detail"
        width: form.width - 32
        visible: text !== ""
        text: form.state.detail || ""
        wrapMode: Text.Wrap
        font: Kit.systemFont(11.5)
        color: Colours.ink3
        textFormat: Text.PlainText
    }
    Text {
        objectName: "form-uses"
        width: form.width - 32
        visible: text !== ""
        text: form.state.uses || ""
        wrapMode: Text.Wrap
        font: Kit.systemFont(11.5)
        color: Colours.ink3
        textFormat: Text.PlainText
    }
    Text {
        width: form.width - 32
        visible: text !== ""
        text: form.state.note || ""
        wrapMode: Text.Wrap
        font: Kit.systemFont(11.5)
        color: Colours.ink3
        textFormat: Text.PlainText
    }
    Repeater {
        model: form.state.problems || []
        delegate: Row {
            required property string modelData
            spacing: 5
            SymbolIcon { name: "exclamationmark.triangle"; pointSize: 11; color: Colours.warning }
            Text {
                width: form.width - 32 - 16
                text: parent.modelData
                wrapMode: Text.Wrap
                font: Kit.systemFont(12)
                color: Colours.warning
                textFormat: Text.PlainText
            }
        }
    }
    Item {
        width: form.width - 32
        height: done.height
        BrandButton {
            objectName: "form-remove"
            visible: (form.state.remove || "") !== ""
            text: form.state.remove || ""
            kind: 1
            onClicked: form.editor.removeFormBadge()
        }
        BrandButton {
            id: done
            objectName: "form-done"
            anchors.right: parent.right
            text: "Done"
            onClicked: form.editor.closeForm()
        }
    }
    // The text field takes the focus as the form appears.
    function takeFocus() { if (field.visible) field.input.forceActiveFocus() }
}
