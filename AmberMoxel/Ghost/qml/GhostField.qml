import QtQuick
import AmberMoxel.Ghost

// A single-line field with an inline guess: scrolls sideways, its line centred vertically.
// The page gives it a GhostFieldModel with the text, the guess function and the key callbacks.
Item {
    id: field
    property GhostFieldModel fieldModel: null
    property font font: Qt.font({ pixelSize: 13 })
    readonly property alias textView: ghost
    readonly property alias editor: edit
    // One line of the font: its ascent, descent and the leading between lines.
    readonly property real lineHeight: Math.ceil(metrics.height + metrics.leading)

    implicitWidth: 200
    implicitHeight: fieldModel && fieldModel.height > 0 ? fieldModel.height : lineHeight

    FontMetrics { id: metrics; font: field.font }

    Flickable {
        id: scroller
        anchors.fill: parent
        clip: true
        interactive: false
        contentWidth: Math.max(width, edit.contentWidth + 2)
        contentHeight: height

        TextEdit {
            id: edit
            width: scroller.contentWidth
            height: scroller.height
            topPadding: Math.max((height - field.lineHeight) * 0.5, 0)
            font: field.font
            color: GhostPalette.ink
            wrapMode: TextEdit.NoWrap
            textFormat: TextEdit.PlainText
            selectByMouse: true
            persistentSelection: false
            focus: true
            cursorDelegate: Item {}
            Accessible.name: field.fieldModel ? field.fieldModel.title : ""
            // Keep the caret in sight.
            onCursorRectangleChanged: {
                if (cursorRectangle.x < scroller.contentX)
                    scroller.contentX = cursorRectangle.x
                else if (cursorRectangle.x + 2 > scroller.contentX + scroller.width)
                    scroller.contentX = cursorRectangle.x + 2 - scroller.width
            }

            GhostTextView {
                id: ghost
                anchors.fill: parent
                editor: edit
                isSingleLine: true
            }
        }
    }

    Component.onCompleted: {
        if (fieldModel) {
            fieldModel.attach(ghost)
            if (fieldModel.focusOnAppear)
                Qt.callLater(function () { edit.forceActiveFocus() })
        }
    }
}
