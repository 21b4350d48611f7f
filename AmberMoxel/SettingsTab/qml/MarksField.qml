import QtQuick
import AmberMoxel.Kit

// The chip to type an emoji trigger in: the typed marks show in a trigger chip, over which an
// invisible field gives the caret and the selection. It takes at most three characters and no
// line break, takes the focus once shown, and reports one end of editing only: Return (when the
// row takes the marks it sets `done`), Escape, or the focus leaving (Tab, Shift-Tab, a click
// elsewhere). A warning edge shows while the draft is refused.
Item {
    id: root
    property string text
    property bool refused: false
    property bool done: false
    signal edited(string value)
    signal returned(var field)
    signal escaped()
    signal blurred()
    implicitWidth: chip.implicitWidth
    implicitHeight: 22
    Accessible.ignored: true

    TriggerChip {
        id: chip
        prefix: root.text
        minimumWidth: 41
        size: 1
        Accessible.ignored: true
    }
    TextInput {
        id: input
        objectName: "emoji-trigger-field"
        anchors.fill: chip
        leftPadding: 8
        verticalAlignment: TextInput.AlignVCenter
        text: root.text
        // The chip's face and spacing, so that the caret and the selection lie on its marks.
        font: {
            const face = Kit.monoFont(12, Font.Black)
            face.letterSpacing = 0.88
            return face
        }
        color: "transparent"
        selectedTextColor: "transparent"
        selectionColor: Colours.faded(Colours.triggerPrefix, 0.35)
        cursorDelegate: Rectangle { width: 1.5; color: Colours.triggerPrefix; visible: input.cursorVisible }
        selectByMouse: true
        activeFocusOnTab: true
        Accessible.role: Accessible.EditableText
        Accessible.name: "Emoji trigger, other marks"
        Accessible.description: "Type one to three marks, then press Return. Escape cancels."
        property string kept: root.text
        onTextEdited: {
            if (!keyboardCard || keyboardCard.marksFieldTakes(text, text)) {
                kept = text
                root.edited(text)
            } else {
                const at = Math.max(0, cursorPosition - (text.length - kept.length))
                text = kept
                cursorPosition = Math.min(at, kept.length)
                // Putting the text back must not cut the field loose from `text`.
                text = Qt.binding(function() { return root.text })
            }
        }
        Keys.onReturnPressed: if (!root.done) root.returned(root)
        Keys.onEnterPressed: if (!root.done) root.returned(root)
        Keys.onShortcutOverride: function(event) { event.accepted = event.key === Qt.Key_Escape }
        Keys.onEscapePressed: {
            if (root.done) return
            root.done = true
            root.escaped()
        }
        // Tab and Shift-Tab go on to the next or the previous control; leaving ends the editing.
        Keys.onTabPressed: root.leave(true)
        Keys.onBacktabPressed: root.leave(false)
        onActiveFocusChanged: {
            if (activeFocus || root.done) return
            root.done = true
            root.blurred()
        }
    }
    Rectangle {
        anchors.fill: chip
        radius: 6
        color: "transparent"
        border.width: 1
        border.color: Colours.warning
        opacity: root.refused ? 1 : 0
    }
    function leave(forward) {
        const next = input.nextItemInFocusChain(forward)
        if (next && next !== input) next.forceActiveFocus(forward ? Qt.TabFocusReason : Qt.BacktabFocusReason)
        else input.focus = false
    }
    Component.onCompleted: Qt.callLater(function() { if (!input.activeFocus) input.forceActiveFocus() })
}
