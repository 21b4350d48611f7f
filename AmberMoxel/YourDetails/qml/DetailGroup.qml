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
    // The page's model: it guesses the rest of a row from the user's card while it is typed.
    property QtObject details: null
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
            id: detailRow
            objectName: "detail-row-" + modelData.key
            width: root.width - 32
            spacing: 4
            // Opened from elsewhere (the route names this detail): its editor takes the focus.
            function open() {
                if (modelData.rich === true) signatureArea.editor.forceActiveFocus()
                else edit.forceActiveFocus()
            }
            Connections {
                target: root.details
                function onOpenRow(key) { if (key === modelData.key) detailRow.open() }
            }
            HoverHandler { id: rowHover }
            Row {
                spacing: 8
                Text {
                    text: modelData.name
                    font: Kit.systemFont(13, Font.DemiBold)
                    color: Colours.ink
                    textFormat: Text.PlainText
                }
                // The field that inserts the detail in a template, while the row is pointed at or written.
                Text {
                    objectName: "row-token"
                    opacity: rowHover.hovered || field.editing || signatureArea.editor.activeFocus ? 1 : 0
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
                        if (!root.details || !root.details.next(modelData.key)) editor.focus = false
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
                        HoverHandler { id: boldHover }
                        ToolTipText { shown: boldHover.hovered; text: "Make the selected words bold (Ctrl+B)" }
                    }
                    BrandButton {
                        objectName: "signature-link"
                        text: root.signature && root.signature.inLink ? "Change Link" : "Link"
                        kind: 1
                        size: 3
                        onClicked: signatureArea.openLink()
                        HoverHandler { id: linkHover }
                        ToolTipText {
                            objectName: "signature-link-help"
                            shown: linkHover.hovered
                            text: root.signature && root.signature.inLink ? "Change or remove this link (Ctrl+K)"
                                                                          : "Link the selected words to a web address, an email or a phone number (Ctrl+K)"
                        }
                    }
                }
                SignatureAppsRow {
                    width: parent.width
                    apps: modelData.rich === true ? root.signatureApps : null
                }
            }
            Item {
                id: field
                visible: modelData.rich !== true
                width: parent.width
                // The row reads as its value (or what it asks for) until clicked; while written,
                // the value sits in its capsule, 9 points in from its sides.
                readonly property bool editing: edit.activeFocus
                readonly property bool given: edit.text.length > 0
                // The first name templates use while none is written: the name's first word.
                readonly property string standIn: modelData.key === "first" && root.details ? root.details.firstName : ""
                height: !visible ? 0 : editing ? Math.max(28, edit.contentHeight + 8) : Math.max(22, reading.contentHeight + 4)
                function begin() {
                    edit.forceActiveFocus()
                    edit.cursorPosition = edit.length
                }
                Text {
                    id: reading
                    objectName: "row-value"
                    visible: !field.editing
                    width: parent.width
                    text: field.given ? edit.text : field.standIn.length > 0 ? field.standIn : modelData.prompt
                    font: edit.font
                    color: field.given || field.standIn.length > 0 ? Colours.ink : pointer.containsMouse ? Colours.ink2 : Colours.ink3
                    wrapMode: modelData.multiline ? Text.Wrap : Text.NoWrap
                    maximumLineCount: modelData.multiline ? 1000 : 1
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.Button
                    Accessible.name: modelData.name
                    Accessible.description: (field.given ? edit.text : field.standIn.length > 0 ? field.standIn : "Not given") + ". Edit it here"
                    Accessible.onPressAction: field.begin()
                }
                MouseArea {
                    id: pointer
                    visible: !field.editing
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: field.begin()
                }
                EditCapsule {
                    objectName: "edit-capsule"
                    anchors.fill: parent
                    shown: field.editing
                }
                TextEdit {
                    id: edit
                    objectName: "input"
                    x: field.editing ? 9 : 0
                    y: field.editing ? 4 : 0
                    width: parent.width - 2 * x
                    // Out of sight (and of the readers) until the row is clicked.
                    opacity: field.editing ? 1 : 0
                    Accessible.ignored: !field.editing
                    text: modelData.text
                    wrapMode: TextEdit.Wrap
                    font: Kit.systemFont(13)
                    color: Colours.ink
                    selectionColor: Colours.copperTint(0.3, Colours.look)
                    selectedTextColor: Colours.ink
                    textFormat: TextEdit.PlainText
                    Accessible.name: modelData.name
                    // The rest of the card's value after what is typed, while the caret is at the
                    // end and Escape has not put it away.
                    property bool guessDismissed: false
                    readonly property string guess: activeFocus && !guessDismissed && root.details && cursorPosition === length
                                                    ? root.details.guessFor(modelData.key, text) : ""
                    onActiveFocusChanged: guessDismissed = false
                    Keys.onReturnPressed: event => {
                        if (modelData.multiline) event.accepted = false
                        else edit.focus = false
                    }
                    // Tab takes a guess shown, else goes on to the next detail (none past the last).
                    Keys.onTabPressed: event => {
                        event.accepted = true
                        if (edit.guess.length > 0) edit.insert(edit.length, edit.guess)
                        else if (!root.details || !root.details.next(modelData.key)) edit.focus = false
                    }
                    // Escape puts a guess away, else ends the editing (what was typed is kept);
                    // it is the row's before the window's own Escape.
                    Keys.onShortcutOverride: event => {
                        event.accepted = event.key === Qt.Key_Escape
                            && (event.modifiers & (Qt.ControlModifier | Qt.ShiftModifier | Qt.AltModifier | Qt.MetaModifier)) === 0
                    }
                    Keys.onEscapePressed: event => {
                        event.accepted = true
                        if (edit.guess.length > 0) edit.guessDismissed = true
                        else edit.focus = false
                    }
                    onTextChanged: {
                        guessDismissed = false
                        if (activeFocus && text !== modelData.text) root.edited(modelData.key, text)
                    }
                }
                Text {
                    objectName: "row-guess"
                    visible: edit.guess.length > 0
                    x: edit.x + edit.cursorRectangle.x + 1
                    y: edit.y + edit.cursorRectangle.y
                    text: edit.guess
                    font: edit.font
                    color: Colours.ink4
                    textFormat: Text.PlainText
                }
                Text {
                    x: edit.x
                    y: edit.y
                    visible: field.editing && edit.text.length === 0
                    text: field.standIn.length > 0 ? field.standIn : modelData.prompt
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
        Text {
            text: "New detail"
            font: Kit.systemFont(11.5)
            color: Colours.ink2
            textFormat: Text.PlainText
        }
        Row {
            spacing: 8
            width: parent.width
            // The name, in the capsule of a field being written.
            Item {
                id: newName
                objectName: "new-detail-name"
                property alias text: nameInput.text
                readonly property alias input: nameInput
                width: parent.width - addButton.width - 8
                height: 28
                EditCapsule { anchors.fill: parent; shown: true }
                TextInput {
                    id: nameInput
                    objectName: "input"
                    x: 9
                    width: parent.width - 18
                    height: parent.height
                    verticalAlignment: TextInput.AlignVCenter
                    font: Kit.systemFont(13)
                    color: Colours.ink
                    selectionColor: Colours.copperTint(0.3, Colours.look)
                    selectedTextColor: Colours.ink
                    clip: true
                    Accessible.name: "New detail\u2019s name"
                    // Return and Tab name the detail; Escape drops the name (before the window's
                    // own Escape).
                    Keys.onTabPressed: event => {
                        event.accepted = true
                        addButton.submit()
                    }
                    Keys.onShortcutOverride: event => {
                        event.accepted = event.key === Qt.Key_Escape
                            && (event.modifiers & (Qt.ControlModifier | Qt.ShiftModifier | Qt.AltModifier | Qt.MetaModifier)) === 0
                    }
                    Keys.onEscapePressed: event => {
                        event.accepted = true
                        nameInput.text = ""
                        nameInput.focus = false
                    }
                    Text {
                        visible: nameInput.text.length === 0
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Name it, such as LinkedIn"
                        font: nameInput.font
                        color: Colours.ink4
                        textFormat: Text.PlainText
                    }
                }
            }
            BrandButton {
                id: addButton
                objectName: "add-detail-button"
                text: "Add"
                kind: 1
                size: 2
                enabled: newName.text.trim().length > 0
                onClicked: submit()
                function submit() {
                    if (newName.text.trim().length === 0) return
                    root.adding(newName.text)
                    if (root.nameProblem.length === 0) newName.text = ""
                }
            }
            // Return names the detail, as the button does.
            Connections {
                target: newName.input
                function onAccepted() { addButton.submit() }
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
