import QtQuick
import AmberMoxel.Kit
import "../../SettingsTab/qml"

// One titled group of the Your details page: a row per detail (its name, its field written as
// in a template, and its text, saved as it changes); the group of the user's own details ends
// with a row that names a new one.
PaperGroup {
    id: root
    property var group: ({})
    property string nameProblem
    // The signature row's editor and its apps (the page's SignatureDocument and SignatureAppsModel).
    property QtObject signature: null
    property QtObject signatureApps: null
    signal keepSignature(var textDocument)
    signal edited(string key, string text)
    signal adding(string name)
    objectName: "detail-group-" + (group.title || "")
    label: group.title || ""

    Repeater {
        // The rows are the repeater's siblings; the repeater itself takes no row.
        visible: false
        model: root.group.rows || []
        Column {
            objectName: "detail-row-" + modelData.key
            width: root.width - 32
            spacing: 4
            Row {
                spacing: 8
                Text {
                    text: modelData.name
                    font: Kit.systemFont(13, Font.DemiBold)
                    color: Colours.ink
                    textFormat: Text.PlainText
                }
                Text {
                    text: modelData.token
                    font: Kit.monoFont(11)
                    color: Colours.ink4
                    textFormat: Text.PlainText
                }
            }
            // The styled signature: bold and links, the formatting buttons, and the apps that get it styled.
            Column {
                objectName: "signature-editor"
                visible: modelData.rich === true
                width: parent.width
                spacing: 5
                SignatureArea {
                    id: signatureArea
                    width: parent.width
                    title: modelData.name
                    placeholder: modelData.prompt
                    lineHeight: 19.6
                    signature: modelData.rich === true ? root.signature : null
                    // Tab goes on to the next field; Escape leaves the editor (every edit is
                    // already kept), as does losing the focus.
                    tabAction: function() {
                        const next = editor.nextItemInFocusChain(true)
                        if (next && next !== editor) next.forceActiveFocus(Qt.TabFocusReason)
                        else editor.focus = false
                    }
                    cancelAction: function() { editor.focus = false }
                    endAction: function() { if (editor.activeFocus) editor.focus = false }
                    Component.onCompleted: if (modelData.rich === true) root.keepSignature(editor.textDocument)
                }
                Row {
                    spacing: 6
                    BrandButton {
                        objectName: "signature-bold"
                        text: "Bold"
                        kind: 1
                        size: 3
                        onClicked: if (root.signature) root.signature.toggleBold(signatureArea.editor.selectionStart, signatureArea.editor.selectionEnd)
                    }
                    BrandButton {
                        objectName: "signature-link"
                        text: root.signature && root.signature.inLink ? "Change Link" : "Link"
                        kind: 1
                        size: 3
                        onClicked: signatureArea.openLink()
                    }
                }
                SignatureAppsRow {
                    width: parent.width
                    apps: modelData.rich === true ? root.signatureApps : null
                }
            }
            Item {
                visible: modelData.rich !== true
                width: parent.width
                height: visible ? Math.max(22, edit.contentHeight + 4) : 0
                TextEdit {
                    id: edit
                    objectName: "input"
                    width: parent.width
                    text: modelData.text
                    wrapMode: TextEdit.Wrap
                    font: Kit.systemFont(13)
                    color: Colours.ink
                    selectionColor: Colours.copperTint(0.3, Colours.look)
                    selectedTextColor: Colours.ink
                    textFormat: TextEdit.PlainText
                    Accessible.name: modelData.name
                    Keys.onReturnPressed: event => {
                        if (modelData.multiline) event.accepted = false
                        else edit.focus = false
                    }
                    onTextChanged: if (activeFocus && text !== modelData.text) root.edited(modelData.key, text)
                }
                Text {
                    visible: edit.text.length === 0
                    text: modelData.placeholder.length > 0 ? modelData.placeholder : modelData.prompt
                    font: edit.font
                    color: Colours.ink4
                    textFormat: Text.PlainText
                }
            }
        }
    }
    Column {
        objectName: "add-detail"
        visible: root.group.own === true
        width: root.width - 32
        spacing: 4
        Row {
            spacing: 8
            width: parent.width
            PaperField {
                id: newName
                objectName: "new-detail-name"
                width: parent.width - addButton.width - 8
                title: "Name of a new detail"
                prompt: "Add a detail of your own"
            }
            BrandButton {
                id: addButton
                objectName: "add-detail-button"
                text: "Add"
                kind: 1
                size: 2
                enabled: newName.text.trim().length > 0
                onClicked: {
                    root.adding(newName.text)
                    if (root.nameProblem.length === 0) newName.text = ""
                }
            }
        }
        Text {
            objectName: "name-problem"
            visible: text.length > 0
            width: parent.width
            wrapMode: Text.Wrap
            text: root.nameProblem
            font: Kit.systemFont(12)
            color: Colours.warningText
            textFormat: Text.PlainText
        }
    }
}
