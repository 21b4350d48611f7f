import QtQuick
import QtQuick.Controls.Basic as Controls
import AmberMoxel.Kit

// The signature's editor: a rich text field with two styles, bold (Ctrl+B) and links (Ctrl+K, or
// a click on a link, opens the link form under the words). What is pasted keeps only its bold
// words and its links to web and mail addresses. `signature` (a SignatureDocument) holds the
// stored Markdown and the toolbar's state. Every line is `lineHeight` tall. The page may pass
// Tab (`tabAction`), Escape (`cancelAction`) and the end of editing (`endAction`, not while the
// link form has the focus); without them Tab and Escape do what a text field does.
Item {
    id: area
    property QtObject signature: null
    property string title: "Signature"
    property string placeholder
    property real lineHeight: 20
    property var tabAction: null
    property var cancelAction: null
    property var endAction: null
    readonly property alias editor: edit
    implicitWidth: 320
    implicitHeight: Math.max(lineHeight, edit.contentHeight)

    function openLink() {
        if (!signature) return
        const range = signature.linkRange(edit.selectionStart, edit.selectionEnd)
        const address = signature.linkAddress(range.start)
        const words = signature.textIn(range.start, range.end)
        linkPopup.range = range
        linkPopup.words = words
        linkPopup.editing = address.length > 0
        linkPopup.address = address.length > 0 ? signature.shown(address) : signature.address(words).length > 0 ? words : ""
        linkPopup.open()
    }

    TextEdit {
        id: edit
        objectName: "signature-text"
        width: area.width
        textFormat: TextEdit.RichText
        wrapMode: TextEdit.Wrap
        selectByMouse: true
        persistentSelection: true
        font: Kit.systemFont(14)
        color: Colours.ink
        selectionColor: Colours.copperTint(0.3, Colours.look)
        selectedTextColor: Colours.ink
        Accessible.name: area.title
        Component.onCompleted: if (area.signature) area.signature.attach(edit.textDocument)
        Connections {
            target: area
            function onSignatureChanged() { if (area.signature) area.signature.attach(edit.textDocument) }
        }
        onCursorPositionChanged: if (area.signature) area.signature.follow(selectionStart, selectionEnd)
        onSelectionStartChanged: if (area.signature) area.signature.follow(selectionStart, selectionEnd)
        onSelectionEndChanged: if (area.signature) area.signature.follow(selectionStart, selectionEnd)
        onLinkActivated: area.openLink()
        onActiveFocusChanged: if (!activeFocus && !linkPopup.visible && area.endAction) area.endAction()
        // Escape is the page's to take when it passes one, before the window's own Escape.
        Keys.onShortcutOverride: function(event) {
            event.accepted = event.key === Qt.Key_Escape && area.cancelAction !== null
                && (event.modifiers & (Qt.ControlModifier | Qt.ShiftModifier | Qt.AltModifier | Qt.MetaModifier)) === 0
        }
        Keys.onPressed: function(event) {
            const bare = (event.modifiers & (Qt.ControlModifier | Qt.ShiftModifier | Qt.AltModifier | Qt.MetaModifier)) === 0
            if (bare && event.key === Qt.Key_Tab && area.tabAction) {
                area.tabAction()
                event.accepted = true
                return
            }
            if (bare && event.key === Qt.Key_Escape && area.cancelAction) {
                area.cancelAction()
                event.accepted = true
                return
            }
            if (!area.signature) return
            const ctrlOnly = (event.modifiers & (Qt.ControlModifier | Qt.ShiftModifier | Qt.AltModifier | Qt.MetaModifier)) === Qt.ControlModifier
            if (ctrlOnly && event.key === Qt.Key_B) {
                area.signature.toggleBold(edit.selectionStart, edit.selectionEnd)
                event.accepted = true
            } else if (ctrlOnly && event.key === Qt.Key_K) {
                area.openLink()
                event.accepted = true
            } else if (event.matches(StandardKey.Paste)) {
                edit.cursorPosition = area.signature.pasteClipboard(edit.selectionStart, edit.selectionEnd)
                event.accepted = true
            }
        }
        Text {
            visible: edit.length === 0 && area.placeholder.length > 0
            text: area.placeholder
            font: edit.font
            color: Colours.ink4
            textFormat: Text.PlainText
        }
    }

    Binding {
        target: area.signature
        property: "lineHeight"
        value: area.lineHeight
        when: area.signature !== null
    }
    // Linked words are copper in every look.
    Binding {
        target: area.signature
        property: "linkColour"
        value: Colours.copperText
        when: area.signature !== null
    }

    Controls.Popup {
        id: linkPopup
        objectName: "link-popup"
        property var range: ({start: 0, end: 0})
        property string words
        property string address
        property bool editing: false
        y: edit.positionToRectangle(range.start).y + edit.positionToRectangle(range.start).height + 6
        x: edit.positionToRectangle(range.start).x
        padding: 0
        // The form takes the keyboard as it opens (its address field first), so typing, Return
        // and Escape go to it.
        focus: true
        closePolicy: Controls.Popup.CloseOnEscape | Controls.Popup.CloseOnPressOutside
        background: PaperSurface { cornerRadius: 10; fill: Colours.paper2; edge: Colours.hairlineAt(0.14, Colours.look) }
        // It settles in under the words as it opens: at once under Reduce Motion.
        readonly property real settling: Appearance.reduceMotion ? 0 : Motion.seconds(Motion.Move) * 1000 * Appearance.motionPace
        transformOrigin: Controls.Popup.Top
        enter: Transition {
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: linkPopup.settling; easing: Motion.easing(Motion.Move) }
            NumberAnimation { property: "scale"; from: 0.97; to: 1; duration: linkPopup.settling; easing: Motion.easing(Motion.Move) }
        }
        onClosed: edit.forceActiveFocus()
        contentItem: LinkForm {
            objectName: "link-form"
            words: linkPopup.words
            address: linkPopup.address
            editing: linkPopup.editing
            makeAddress: function(typed) { return area.signature ? area.signature.address(typed) : "" }
            shownAddress: function(made) { return area.signature ? area.signature.shown(made) : made }
            onApply: function(words, address) {
                linkPopup.close()
                edit.cursorPosition = area.signature.setLink(linkPopup.range.start, linkPopup.range.end, words, address)
            }
            onRemove: {
                linkPopup.close()
                const caret = area.signature.setLink(linkPopup.range.start, linkPopup.range.end, linkPopup.words, "")
                if (caret >= 0) edit.cursorPosition = caret
            }
            onCancel: linkPopup.close()
        }
    }
}
