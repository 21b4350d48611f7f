import QtQuick
import AmberMoxel.Kit
import AmberMoxel.Write

// The scratchpad: the practice editor as a serif writing surface on paper, 38.88 points from one
// line to the next, kept in step with the page's copy of the draft both ways.
Flickable {
    id: root
    property var pageModel: null
    readonly property alias editor: edit
    readonly property alias textView: practice
    // 30 points above the first line, plus half the leading of the line grid.
    readonly property real topInset: 30 + Math.max(0, 38.88 - metrics.height) * 0.5

    contentWidth: width
    contentHeight: Math.max(height, edit.contentHeight + topInset + 20)
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    interactive: false

    FontMetrics { id: metrics; font: edit.font }

    TextEdit {
        id: edit
        objectName: "scratchpad"
        width: root.width
        height: Math.max(root.height, contentHeight + root.topInset)
        topPadding: root.topInset
        font: Kit.serif(24)
        color: Colours.ink
        selectionColor: Colours.editRing
        selectedTextColor: Colours.ink
        wrapMode: TextEdit.Wrap
        textFormat: TextEdit.PlainText
        selectByMouse: true
        persistentSelection: false
        cursorDelegate: Item {}
        Accessible.name: "Scratchpad"
        Accessible.role: Accessible.EditableText
        Component.onCompleted: if (root.pageModel) {
            text = root.pageModel.draft
            practice.clearMarks()
            practice.spaceParagraphs()
            cursorPosition = length
        }

        PracticeTextView {
            id: practice
            objectName: "practice-view"
            anchors.fill: parent
            editor: edit
            placeholder: "Start writing\u2026"
            caretWidth: 2
            model: root.pageModel ? root.pageModel.app : null
            marks: root.pageModel ? root.pageModel.marks : null
            scratchpad: true
            onEdited: function (text) { if (root.pageModel) root.pageModel.draft = text }
        }

        onCursorRectangleChanged: {
            // Keeps the caret's line in view while typing.
            var bottom = cursorRectangle.y + cursorRectangle.height + 12
            if (bottom > root.contentY + root.height) root.contentY = bottom - root.height
            else if (cursorRectangle.y < root.contentY) root.contentY = Math.max(0, cursorRectangle.y - 12)
        }
    }

    Connections {
        target: root.pageModel
        function onDraftChanged() { practice.replaceText(root.pageModel.draft) }
    }

    WheelHandler {
        onWheel: function (event) {
            root.contentY = Math.max(0, Math.min(root.contentHeight - root.height, root.contentY - event.angleDelta.y / 2))
        }
    }
}
