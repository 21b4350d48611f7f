import QtQuick
import AmberMoxel.Kit

// The small form that adds, changes or removes a link: the words and the address (a web
// address, an email or a phone number), a warning while the address is none of these, and
// "Remove Link" (when changing one), "Cancel" and "Add Link" or "Done".
Column {
    id: form
    property string words
    property string address
    property bool editing: false
    // Makes an address of what was typed ("" when it is none).
    property var makeAddress: function(typed) { return typed }
    property var shownAddress: function(made) { return made }
    readonly property string made: makeAddress(addressField.text)
    signal apply(string words, string address)
    signal remove()
    signal cancel()
    width: 320
    padding: 16
    spacing: 10

    function done() {
        if (made.length === 0) return
        const trimmed = wordsField.text.trim()
        apply(trimmed.length > 0 ? trimmed : shownAddress(made), made)
    }

    Text {
        text: form.editing ? "Change link" : "Add a link"
        font: Kit.systemFont(13, Font.DemiBold)
        color: Colours.ink
        textFormat: Text.PlainText
    }
    Column {
        spacing: 4
        width: form.width - 32
        Text { text: "Words"; font: Kit.systemFont(11.5); color: Colours.ink2; textFormat: Text.PlainText }
        PaperField {
            id: wordsField
            objectName: "link-words"
            width: parent.width
            title: "Words"
            prompt: "What it says, such as Book a call"
            text: form.words
            input.onAccepted: form.done()
        }
    }
    Column {
        spacing: 4
        width: form.width - 32
        Text { text: "Address"; font: Kit.systemFont(11.5); color: Colours.ink2; textFormat: Text.PlainText }
        PaperField {
            id: addressField
            objectName: "link-address"
            width: parent.width
            title: "Address"
            prompt: "A web address, an email or a phone number"
            text: form.address
            input.onAccepted: form.done()
            Component.onCompleted: input.forceActiveFocus()
        }
        Row {
            objectName: "link-warning"
            visible: addressField.text.replace(/^[ \t]+|[ \t]+$/g, "").length > 0 && form.made.length === 0
            topPadding: 2
            spacing: 6
            width: parent.width
            SymbolIcon { name: "exclamationmark.triangle"; pointSize: 11; color: Colours.warning }
            Text {
                width: parent.width - 17
                wrapMode: Text.Wrap
                text: "That isn\u2019t a web address, an email or a phone number."
                font: Kit.systemFont(12)
                color: Colours.ink2
                textFormat: Text.PlainText
            }
        }
    }
    Item {
        width: form.width - 32
        height: 34
        BrandButton {
            objectName: "link-remove"
            visible: form.editing
            text: "Remove Link"
            kind: 1
            anchors.left: parent.left
            anchors.bottom: parent.bottom
            onClicked: form.remove()
        }
        Row {
            spacing: 8
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            BrandButton { objectName: "link-cancel"; text: "Cancel"; kind: 1; onClicked: form.cancel() }
            BrandButton {
                objectName: "link-done"
                text: form.editing ? "Done" : "Add Link"
                enabled: form.made.length > 0
                onClicked: form.done()
            }
        }
    }
    Keys.onEscapePressed: form.cancel()
}
