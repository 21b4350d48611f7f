import QtQuick
import AmberMoxel.Kit
import AmberMoxel.Write

// The small writing field in which suggestions are tried without leaving the window: the
// practice editor in the serif at 17.5 points on a 27.125-point line grid, two to five lines
// high as the text (and the grey guess at its end) grows.
Item {
    id: root
    property var app: null
    property string text
    property string placeholder
    property string label
    readonly property real lineHeight: 27.125
    readonly property alias editor: edit
    readonly property alias textView: practice
    readonly property int lines: Math.max(2, Math.min(5, Math.ceil(Math.max(edit.contentHeight, practice.guessBottom) / lineHeight - 0.01)))
    signal edited(string text)
    // Edits count once the editor holds the host's text and until the field goes: the editor
    // being made or taken down on a tab switch is no edit of the writer's.
    property bool holding: false
    Component.onDestruction: holding = false

    implicitWidth: 300
    implicitHeight: lines * lineHeight

    // Past five lines the field scrolls: the caret's line (and a guess after it) is kept in sight.
    Flickable {
        id: scroller
        objectName: "try-it-scroll"
        anchors.fill: parent
        clip: true
        contentWidth: width
        contentHeight: edit.height
        boundsBehavior: Flickable.StopAtBounds
        flickableDirection: Flickable.VerticalFlick
        // Dragging selects text, as in any field; the wheel scrolls.
        interactive: false
        WheelHandler {
            target: null
            onWheel: function (event) {
                const lines = event.pixelDelta.y !== 0 ? event.pixelDelta.y : event.angleDelta.y / 120 * root.lineHeight
                scroller.contentY = Math.max(0, Math.min(scroller.contentHeight - scroller.height, scroller.contentY - lines))
            }
        }
        function keepInSight(top, bottom) {
            if (top < contentY) contentY = Math.max(0, top)
            else if (bottom > contentY + height) contentY = Math.min(bottom - height, contentHeight - height)
        }

        TextEdit {
            id: edit
            objectName: "try-it-editor"
            width: scroller.width
            height: Math.max(scroller.height, Math.ceil(Math.max(contentHeight, practice.guessBottom) / root.lineHeight - 0.01) * root.lineHeight)
            // The top of the caret's whole line on the grid.
            function caretLineTop() {
                return Math.floor((cursorRectangle.y + cursorRectangle.height / 2) / root.lineHeight) * root.lineHeight
            }
            onCursorRectangleChanged: scroller.keepInSight(caretLineTop(), caretLineTop() + root.lineHeight)
            font: Kit.serif(17.5)
            color: Colours.ink
            selectionColor: Colours.editRing
            selectedTextColor: Colours.ink
            wrapMode: TextEdit.Wrap
            textFormat: TextEdit.PlainText
            selectByMouse: true
            activeFocusOnTab: true
            cursorDelegate: Item {}
            Accessible.name: root.label
            Accessible.role: Accessible.EditableText
            Component.onCompleted: {
                text = root.text
                practice.spaceParagraphs()
                root.holding = true
            }

            PracticeTextView {
                id: practice
                objectName: "try-it"
                anchors.fill: parent
                editor: edit
                placeholder: root.placeholder
                caretWidth: 2
                tabMovesFocus: true
                model: root.app
                pitch: root.lineHeight
                blankPitch: root.lineHeight
                onEdited: function (text) { if (root.holding) root.edited(text) }
                onGuessChanged: if (edit.cursorPosition === edit.length && guessBottom > 0)
                                          scroller.keepInSight(edit.caretLineTop(), guessBottom)
            }
        }
    }

    onTextChanged: practice.replaceText(text)
}
