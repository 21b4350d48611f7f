import QtQuick
import AmberMoxel.Kit

// A category being named in the sidebar: a field ("Name it") with a copper edge that takes the
// keyboard at once, and under it the problem with the typed name (or the note that the template
// moves into it). The whole row takes the pointer as a text box does. Return keeps a good name;
// Escape, or leaving the field with nothing to keep, ends without one. The field holds at most
// 41 characters, so the length rule can still show.
Column {
    id: naming
    property var view: null
    property string renaming: ""
    property bool finished: false
    spacing: 3
    readonly property string note: view ? view.namingNote(field.text) : ""

    function keep() {
        if (naming.finished) return
        if (naming.view.keepNaming(field.text)) naming.finished = true
    }
    function end() {
        if (naming.finished) return
        naming.finished = true
        naming.view.endNaming()
    }

    Rectangle {
        width: naming.width
        height: 30
        radius: 9
        color: Colours.control
        border.color: Colours.copper
        border.width: Math.max(Math.round(1.5 * Screen.devicePixelRatio), 1) / Screen.devicePixelRatio
        // The whole row is the text box: an I-beam over it, and a press beside the text (on the
        // folder, in the padding) puts the caret at the end of the name.
        MouseArea {
            objectName: "category-name-box"
            anchors.fill: parent
            cursorShape: Qt.IBeamCursor
            onPressed: {
                field.forceActiveFocus()
                field.cursorPosition = field.length
            }
        }
        Row {
            x: 8
            width: parent.width - 16
            height: parent.height
            spacing: 8
            SymbolIcon { anchors.verticalCenter: parent.verticalCenter; width: 16; height: 16; name: "folder"; pointSize: 13; color: Colours.copper }
            TextInput {
                id: field
                objectName: "category-name"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 24
                text: naming.renaming
                maximumLength: 41
                font: Kit.systemFont(13.5)
                color: Colours.ink
                clip: true
                focus: true
                Component.onCompleted: field.forceActiveFocus()
                Keys.onReturnPressed: naming.keep()
                Keys.onEnterPressed: naming.keep()
                Keys.onEscapePressed: naming.end()
                onActiveFocusChanged: {
                    // The window going to the back takes the focus only for a while: the naming waits.
                    if (field.activeFocus || naming.finished || !field.Window.active) return
                    if (naming.view.namingKeptOnLeaving(field.text)) naming.keep()
                    else naming.end()
                }
                Accessible.role: Accessible.EditableText
                Accessible.name: naming.renaming !== "" ? "Category's new name" : "New category's name"
                Text {
                    visible: field.text === ""
                    text: "Name it"
                    font: field.font
                    color: Colours.ink4
                    textFormat: Text.PlainText
                }
            }
        }
    }
    Text {
        objectName: "category-note"
        visible: text !== ""
        x: 8
        width: naming.width - 16
        bottomPadding: 4
        wrapMode: Text.Wrap
        text: naming.note
        font: Kit.systemFont(11.5)
        color: field.text !== "" && text !== "The template moves into it." ? Colours.warning : Colours.ink3
        textFormat: Text.PlainText
    }
}
