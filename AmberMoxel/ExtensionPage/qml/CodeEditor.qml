import QtQuick
import AmberMoxel.Kit

// A small editor of code or of plain lines. Code: 11-point monospaced text coloured as JavaScript
// (the options model colours the document), at least 200 points tall in the list's rounded field.
// Plain: 13-point text growing from one line to ten, then scrolling. Every edit is handed out
// through `edited`; a changed `text` from outside replaces the whole text.
Item {
    id: root
    objectName: "code-editor"
    property string text
    property bool plain: false
    property string placeholder
    property string label
    property QtObject colouring: null
    signal edited(string text)
    readonly property real lineHeight: plainMetrics.height
    readonly property real plainLimit: lineHeight * 9 + 28
    implicitWidth: 200
    implicitHeight: plain ? Math.min(Math.max(28, edit.contentHeight + 2 * edit.topPadding), plainLimit) : 200
    clip: true
    FontMetrics { id: plainMetrics; font: Kit.systemFont(13) }

    // The field's fill behind the text and its hairline inside the edge, over it: the editor
    // clips what it holds, so nothing of it may lie outside its bounds.
    Rectangle { radius: root.plain ? 8 : 10; anchors.fill: parent; color: Colours.control; z: -1 }
    Rectangle {
        objectName: "edge"
        anchors.fill: parent
        z: 1
        radius: root.plain ? 8 : 10
        color: "transparent"
        border.width: 1
        border.color: Colours.hairlineAt(0.14, Colours.look)
    }
    Flickable {
        id: flick
        anchors.fill: parent
        contentWidth: width
        contentHeight: edit.implicitHeight
        boundsBehavior: Flickable.StopAtBounds
        interactive: contentHeight > height
        TextEdit {
            id: edit
            objectName: "code"
            width: flick.width
            leftPadding: 9
            rightPadding: 9
            topPadding: root.plain ? Math.max(0, (28 - root.lineHeight) / 2) : 6
            bottomPadding: topPadding
            wrapMode: TextEdit.Wrap
            textFormat: TextEdit.PlainText
            font: root.plain ? Kit.systemFont(13) : Kit.monoFont(11)
            color: Colours.ink
            selectionColor: Colours.copperTint(0.3, Colours.look)
            selectedTextColor: Colours.ink
            Accessible.name: root.label
            Component.onCompleted: {
                text = root.text
                if (!root.plain && root.colouring) root.colouring.colourCode(edit.textDocument)
            }
            onTextChanged: if (text !== root.text) root.edited(text)
            onCursorRectangleChanged: {
                if (cursorRectangle.y < flick.contentY) flick.contentY = cursorRectangle.y
                else if (cursorRectangle.y + cursorRectangle.height > flick.contentY + flick.height)
                    flick.contentY = cursorRectangle.y + cursorRectangle.height - flick.height
            }
        }
    }
    Text {
        visible: edit.text.length === 0 && root.placeholder.length > 0
        x: root.plain ? 14 : 14
        y: root.plain ? (28 - height) / 2 : 10
        text: root.placeholder
        font: root.plain ? Kit.systemFont(13) : Kit.monoFont(11)
        color: Colours.ink4
        textFormat: Text.PlainText
    }
    onTextChanged: if (edit.text !== text) edit.text = text
}
