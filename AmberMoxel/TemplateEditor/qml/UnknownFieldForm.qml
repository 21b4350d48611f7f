import QtQuick
import AmberMoxel.Kit

// The form of a badge whose name is no field Moxel knows: it is typed as written; the field it
// probably meant, a new blank in its place, or plain text.
Column {
    id: form
    objectName: "unknown-form"
    property var editor: null
    readonly property var state: editor ? editor.formState : ({})
    readonly property var meant: state.meant
    width: 320
    padding: 16
    spacing: 10

    Text {
        objectName: "unknown-title"
        width: form.width - 32
        wrapMode: Text.Wrap
        textFormat: Text.StyledText
        text: "<b>Moxel doesn\u2019t know</b> <tt>" + (form.state.written || "").replace(/&/g, "&amp;").replace(/</g, "&lt;") + "</tt>"
        font: Kit.systemFont(13)
        color: Colours.ink
    }
    Text {
        width: form.width - 32
        wrapMode: Text.Wrap
        text: "It\u2019s typed just as it\u2019s written. Make it a blank to fill in each time you use the template, or keep it as text."
        font: Kit.systemFont(12.5)
        color: Colours.ink3
        textFormat: Text.PlainText
    }
    Row {
        objectName: "unknown-meant"
        visible: form.meant !== undefined
        spacing: 6
        Text { anchors.verticalCenter: parent.verticalCenter; text: "Did you mean"; font: Kit.systemFont(12.5); color: Colours.ink2; textFormat: Text.PlainText }
        FieldChip {
            objectName: "unknown-use"
            anchors.verticalCenter: parent.verticalCenter
            words: form.meant ? form.meant.label : ""
            symbol: form.meant ? form.meant.symbol : ""
            Accessible.role: Accessible.Button
            Accessible.name: form.meant ? "Use " + form.meant.label : ""
            MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: form.editor.fixUnknown("use", form.meant.name) }
            HoverHandler { id: useHover }
            ToolTipText {
                objectName: "unknown-use-tip"
                shown: useHover.hovered
                text: form.meant ? "Use " + form.meant.label : ""
            }
        }
        Text { anchors.verticalCenter: parent.verticalCenter; text: "?"; font: Kit.systemFont(12.5); color: Colours.ink2; textFormat: Text.PlainText }
    }
    Item {
        width: form.width - 32
        height: blank.height + 2
        BrandButton {
            objectName: "unknown-keep"
            y: 2
            text: "Keep as text"
            kind: 1
            onClicked: form.editor.fixUnknown("text")
        }
        BrandButton {
            id: blank
            objectName: "unknown-blank"
            y: 2
            anchors.right: parent.right
            text: "Make it a blank"
            onClicked: form.editor.fixUnknown("blank")
        }
    }
    Keys.onReturnPressed: form.editor.fixUnknown("blank")
    Keys.onEnterPressed: form.editor.fixUnknown("blank")
    function takeFocus() { form.forceActiveFocus() }
}
