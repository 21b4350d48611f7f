import QtQuick
import AmberMoxel.Ghost
import AmberMoxel.Kit
import "../../SettingsTab/qml"
import "../../Ghost/qml" as GhostViews

// One detail of the Your details page: its name over its value (or what it asks for), read
// until it is clicked anywhere, then written in its capsule; the field that inserts it in a
// template shows at the right while the row is pointed at or written. The pointer over a row
// tints it and lifts its prompt; both change with the swap motion (at once under Reduce
// Motion). The styled signature is always its editor, with the formatting buttons and,
// while it has a bold word or a link, the apps that get it pasted styled.
Item {
    id: root
    required property int index
    required property string key
    required property string name
    required property string token
    required property string text
    required property string prompt
    required property string placeholder
    required property bool multiline
    required property bool rich
    // The page's model: it guesses the rest of the value from the user's card, and keeps which
    // row is written.
    property QtObject details: null
    property QtObject signature: null
    property QtObject signatureApps: null
    property bool first: false
    property bool last: false
    // Made for a detail that came while the page showed: it fades in from 6 points above its
    // place with the appear motion (at once under Reduce Motion).
    property bool arrives: false
    signal keepSignature(var textDocument)
    signal edited(string key, string text)
    objectName: "detail-row-" + key
    implicitHeight: content.implicitHeight

    // The editor of the value: a one-line field, or the area of a value of several lines.
    readonly property Item input: multiline ? area.editor : edit
    readonly property bool editing: rich ? signatureArea.editor.activeFocus : input.activeFocus
    readonly property bool over: pointer.containsMouse || rowHover.hovered
    readonly property bool given: input.text.length > 0
    // The first name templates use while none is written: the name's first word.
    readonly property string standIn: key === "first" && details ? details.firstName : ""

    // Opened from elsewhere (the route names this detail, Tab in the row before): its editor
    // takes the focus.
    function open() {
        if (rich) signatureArea.editor.forceActiveFocus()
        else begin()
    }
    function begin() {
        input.forceActiveFocus()
        input.cursorPosition = input.length
    }
    onEditingChanged: {
        if (!details) return
        if (editing) details.begin(key)
        else details.end(key)
    }
    Connections {
        target: root.details
        function onOpenRow(key) { if (key === root.key) root.open() }
    }
    property real drop: 0
    Component.onCompleted: if (arrives && !Appearance.reduceMotion) arrival.start()
    ParallelAnimation {
        id: arrival
        objectName: "row-arrival"
        NumberAnimation { target: root; property: "opacity"; from: 0; to: 1; duration: Motion.seconds(Motion.Appear) * 1000 * Appearance.motionPace; easing: Motion.easing(Motion.Appear) }
        NumberAnimation { target: root; property: "drop"; from: -6; to: 0; duration: Motion.seconds(Motion.Appear) * 1000 * Appearance.motionPace; easing: Motion.easing(Motion.Appear) }
    }

    RowTint {
        first: root.first
        last: root.last
        shown: root.over && !root.editing && !root.rich
        HoverHandler { id: rowHover }
    }

    Column {
        id: content
        y: root.drop
        width: parent.width
        spacing: 3

        // The label line: the name, and the template field while pointed at or written.
        Item {
            width: parent.width
            height: 16.675
            Text {
                objectName: "row-name"
                // While read, the row is one element (its value's); written, its parts are read.
                Accessible.ignored: !root.editing
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - (tokenText.visible ? tokenText.implicitWidth + 8 : 0)
                text: root.name
                font: Kit.systemFont(11.5)
                color: Colours.ink2
                elide: Text.ElideRight
                textFormat: Text.PlainText
            }
            Text {
                id: tokenText
                objectName: "row-token"
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                opacity: root.over || root.editing ? 1 : 0
                visible: opacity > 0
                Behavior on opacity { MotionAnimation { motion: Motion.Swap } }
                text: root.token
                font: Kit.tracked(Kit.monoFont(11), -0.11)
                color: Colours.ink2
                textFormat: Text.PlainText
                Accessible.ignored: true
            }
        }

        // The styled signature: bold and links, the formatting buttons, and the apps that get it styled.
        Column {
            objectName: "signature-editor"
            visible: root.rich
            width: parent.width
            spacing: 5
            SignatureArea {
                id: signatureArea
                width: parent.width
                title: root.name
                placeholder: root.prompt
                lineHeight: 19.6
                signature: root.rich ? root.signature : null
                // Tab goes on to the next field; Escape leaves the editor (every edit is
                // already kept), as does losing the focus.
                tabAction: function() {
                    if (!root.details || !root.details.next(root.key)) editor.focus = false
                }
                cancelAction: function() { editor.focus = false }
                endAction: function() { if (editor.activeFocus) editor.focus = false }
                Component.onCompleted: if (root.rich) root.keepSignature(editor.textDocument)
            }
            Row {
                spacing: 6
                BrandButton {
                    objectName: "signature-bold"
                    text: "Bold"
                    symbol: "bold"
                    // Copper while the selection is bold.
                    symbolColor: root.signature !== null && root.signature.bold ? Colours.copperText : Colours.ink
                    // Read as selected while the selection is bold.
                    Accessible.selectable: true
                    Accessible.selected: root.signature !== null && root.signature.bold
                    kind: 1
                    size: 3
                    onClicked: if (root.signature) root.signature.toggleBold(signatureArea.editor.selectionStart, signatureArea.editor.selectionEnd)
                    HoverHandler { id: boldHover }
                    ToolTipText { shown: boldHover.hovered; text: "Make the selected words bold (Ctrl+B)" }
                }
                BrandButton {
                    objectName: "signature-link"
                    text: root.signature && root.signature.inLink ? "Change Link" : "Link"
                    symbol: "link"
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
            // Which apps get it styled: only while it has a bold word or a link, under a rule.
            Rectangle {
                objectName: "signature-apps-rule"
                visible: appsRow.visible
                width: parent.width
                height: 1
                color: Colours.hairlineAt(0.08, Colours.look)
            }
            SignatureAppsRow {
                id: appsRow
                visible: root.signature !== null && root.signature.styled
                width: parent.width
                apps: root.rich ? root.signatureApps : null
            }
        }

        Item {
            id: field
            visible: !root.rich
            width: parent.width
            // The row reads as its value (or what it asks for) until clicked; while written,
            // the value sits in its capsule, 9 points in from its sides.
            height: !visible ? 0 : root.editing ? Math.max(28, (root.multiline ? area.implicitHeight : edit.contentHeight) + 8.4)
                                                : root.multiline ? Math.max(19.6, reading.contentHeight) : 19.6
            Text {
                id: reading
                objectName: "row-value"
                visible: !root.editing
                width: parent.width
                height: root.multiline ? implicitHeight : 19.6
                verticalAlignment: Text.AlignVCenter
                text: root.given ? root.input.text : root.standIn.length > 0 ? root.standIn : root.prompt
                font: edit.font
                lineHeight: root.multiline ? 19.6 : 1
                lineHeightMode: root.multiline ? Text.FixedHeight : Text.ProportionalHeight
                color: root.given || root.standIn.length > 0 ? Colours.ink : root.over ? Colours.ink2 : Colours.ink3
                Behavior on color { MotionColorAnimation { motion: Motion.Swap } }
                wrapMode: root.multiline ? Text.Wrap : Text.NoWrap
                maximumLineCount: root.multiline ? 1000 : 1
                elide: Text.ElideRight
                textFormat: Text.PlainText
                Accessible.role: Accessible.Button
                Accessible.name: root.name
                Accessible.description: (root.given ? root.input.text : root.standIn.length > 0 ? root.standIn : "Not given") + ". Edit it here"
                Accessible.onPressAction: root.begin()
            }
            EditCapsule {
                objectName: "edit-capsule"
                anchors.fill: parent
                shown: root.editing
                field: root.input
            }
            // A value of several lines: the guessing area, every line 19.6 points high; the card
            // guesses the rest of the value 0.6 s after the last key; Tab takes a guess shown,
            // else goes on to the next detail; Escape puts a guess away, else ends the editing.
            GhostViews.GhostTextArea {
                id: area
                visible: root.multiline
                x: root.editing ? 9 : 0
                y: root.editing ? 4.2 : 0
                width: parent.width - 2 * x
                opacity: root.editing ? 1 : 0
                editorName: root.multiline ? "input" : "area-input"
                font: edit.font
                color: Colours.ink
                areaModel: GhostTextAreaModel {
                    title: root.name
                    text: root.text
                    placeholder: root.placeholder.length > 0 ? root.placeholder : root.prompt
                    lineHeight: 19.6
                    allowsLineBreaks: true
                    guess: function (typed) { return root.details ? root.details.guessFor(root.key, typed) : "" }
                    tab: function () {
                        if (!root.details || !root.details.next(root.key)) area.editor.focus = false
                        return true
                    }
                    cancel: function () { area.editor.focus = false }
                    // Every change typed is saved, as in a one-line value.
                    onTextChanged: if (area.editor.activeFocus) root.edited(root.key, text)
                }
                // Out of the readers' way until the row is clicked.
                editorIgnored: !root.editing
                selectionColor: Colours.copperTint(0.3, Colours.look)
                selectedTextColor: Colours.ink
            }
            TextEdit {
                id: edit
                objectName: root.multiline ? "" : "input"
                visible: !root.multiline
                x: root.editing ? 9 : 0
                y: root.editing ? 4.2 : 0
                width: parent.width - 2 * x
                // Out of sight (and of the readers) until the row is clicked.
                opacity: root.editing ? 1 : 0
                Accessible.ignored: !root.editing
                text: root.text
                wrapMode: TextEdit.Wrap
                font: Kit.systemFont(14)
                color: Colours.ink
                selectionColor: Colours.copperTint(0.3, Colours.look)
                selectedTextColor: Colours.ink
                textFormat: TextEdit.PlainText
                Accessible.name: root.name
                // The rest of the card's value after what is typed, while the caret is at the
                // end and Escape has not put it away.
                property bool guessDismissed: false
                readonly property string guess: activeFocus && !guessDismissed && root.details && cursorPosition === length
                                                ? root.details.guessFor(root.key, text) : ""
                onActiveFocusChanged: guessDismissed = false
                Keys.onReturnPressed: event => {
                    if (root.multiline) event.accepted = false
                    else edit.focus = false
                }
                // Tab takes a guess shown, else goes on to the next detail (none past the last).
                Keys.onTabPressed: event => {
                    event.accepted = true
                    if (edit.guess.length > 0) edit.insert(edit.length, edit.guess)
                    else if (!root.details || !root.details.next(root.key)) edit.focus = false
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
                // Every change typed is saved, one back to the row's first text too (the page
                // lets a change to what is stored already go).
                onTextChanged: {
                    guessDismissed = false
                    if (activeFocus) root.edited(root.key, text)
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
                // In a one-line value, Tab takes the guess: its key cap after it, as the other
                // editors show it.
                TabHintKeyItem {
                    objectName: "row-guess-key"
                    visible: parent.visible && !root.multiline && valid && (typeof app === "undefined" || app.tabHint)
                    x: parent.implicitWidth + 6
                    anchors.verticalCenter: parent.verticalCenter
                    label: "tab"
                    textSize: edit.font.pointSize > 0 ? edit.font.pointSize : 14
                }
            }
            Text {
                x: edit.x
                y: edit.y
                visible: root.editing && !root.multiline && edit.text.length === 0
                text: root.placeholder.length > 0 ? root.placeholder : root.standIn.length > 0 ? root.standIn : root.prompt
                font: edit.font
                color: Colours.ink4
                textFormat: Text.PlainText
            }
        }
    }

    // The whole row, its place in the panel included, takes the click that opens it.
    MouseArea {
        id: pointer
        visible: !root.rich && !root.editing
        anchors.fill: parent
        anchors.leftMargin: -16
        anchors.rightMargin: -16
        anchors.topMargin: -10
        anchors.bottomMargin: -10
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: root.begin()
    }
}
