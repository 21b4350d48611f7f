import QtQuick
import AmberMoxel.Kit

// The form of a named field's badge: the field with where its value comes from and what it
// types now, its problems with their fixes, how it is written, which day or time, what is typed
// when it is not set, other words to offer and the check; or, while changing the field, the
// list of fields to swap it for. A foot shows the token as written. Every change applies at once.
Column {
    id: form
    objectName: "field-form"
    property var editor: null
    readonly property var state: editor ? editor.formState : ({})
    readonly property real inner: width - 32
    width: 340

    component Heading: Text {
        property string title
        text: title.toUpperCase()
        font: Kit.systemFont(10.5, Font.DemiBold)
        color: Colours.ink4
        bottomPadding: 2
        textFormat: Text.PlainText
        Accessible.role: Accessible.Heading
    }
    component Radio: Item {
        id: radioRow
        property string title
        property bool on: false
        property string preview
        signal chosen()
        objectName: "field-radio " + title
        width: form.inner
        height: 24
        Rectangle {
            id: dot
            anchors.verticalCenter: parent.verticalCenter
            width: 14; height: 14; radius: 7
            color: radioRow.on ? Colours.copper : "transparent"
            border.color: radioRow.on ? Colours.copper : Colours.ink4
            Rectangle { anchors.centerIn: parent; width: 5; height: 5; radius: 2.5; color: Colours.onFill; visible: radioRow.on }
        }
        Text {
            anchors.left: dot.right
            anchors.leftMargin: 6
            anchors.verticalCenter: parent.verticalCenter
            text: radioRow.title
            font: Kit.systemFont(13)
            color: Colours.ink
            textFormat: Text.PlainText
        }
        Text {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, 130)
            elide: Text.ElideRight
            text: radioRow.preview
            font: Kit.serif(14.5)
            color: Colours.ink3
            textFormat: Text.PlainText
        }
        MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: radioRow.chosen() }
        Accessible.role: Accessible.RadioButton
        Accessible.name: title
        Accessible.checked: on
    }

    Column {
        objectName: "field-options"
        visible: !form.state.picking
        x: 16
        topPadding: 14
        bottomPadding: 12
        spacing: 14
        Column {
            spacing: 7
            FieldChip {
                objectName: "field-chip"
                words: form.state.chip || ""
                aside: form.state.aside || ""
                symbol: form.state.symbol || ""
            }
            // Where the value comes from and what it types now; a detail of the writer's that is
            // not set says so, with "Set…" to set it in Your details.
            Row {
                spacing: 4
                Text {
                    objectName: "field-from"
                    width: Math.min(implicitWidth, form.inner - (notSet.visible ? notSetDot.implicitWidth + notSet.implicitWidth + 8 : 0))
                    elide: Text.ElideMiddle
                    text: (form.state.from || "") + ((form.state.now || "") !== "" ? " " + form.state.now : "")
                    font: Kit.systemFont(12)
                    color: Colours.ink3
                    textFormat: Text.PlainText
                }
                Text {
                    id: notSetDot
                    visible: form.state.notSet === true
                    text: "\u00b7"
                    font: Kit.systemFont(12)
                    color: Colours.ink4
                    textFormat: Text.PlainText
                }
                FieldNowText {
                    id: notSet
                    visible: form.state.notSet === true
                    kind: "notSet"
                    pointSize: 12
                    settable: (form.state.setDetail || "") !== ""
                    setName: "field-set-detail"
                    onSetTapped: form.editor.fieldAction("setDetail", form.state.setDetail)
                }
            }
        }
        Repeater {
            model: form.state.problems || []
            delegate: Column {
                id: problem
                required property var modelData
                spacing: 6
                Row {
                    spacing: 5
                    SymbolIcon { name: "exclamationmark.triangle"; pointSize: 11; color: Colours.warning }
                    Text {
                        width: form.inner - 16
                        text: problem.modelData.text
                        wrapMode: Text.Wrap
                        font: Kit.systemFont(12.5)
                        color: Colours.ink2
                        textFormat: Text.PlainText
                    }
                }
                CopperLink {
                    objectName: "field-fix " + problem.modelData.index
                    visible: problem.modelData.fix !== ""
                    text: problem.modelData.fix
                    onClicked: form.editor.fieldAction("fix", problem.modelData.index)
                }
            }
        }
        Column {
            objectName: "field-written"
            visible: (form.state.written || []).length > 0
            spacing: 2
            Heading { title: "Written as" }
            Repeater {
                model: form.state.written || []
                delegate: Radio {
                    required property var modelData
                    title: modelData.title
                    on: modelData.on
                    preview: modelData.preview
                    onChosen: if (modelData.action !== "") form.editor.fieldAction(modelData.action, modelData.value)
                }
            }
            Row {
                visible: (form.state.letters || "") !== ""
                topPadding: 4
                spacing: 6
                Text { text: "Letters"; font: Kit.systemFont(12.5); color: Colours.ink3; anchors.verticalCenter: parent.verticalCenter; textFormat: Text.PlainText }
                PopUpMenu {
                    objectName: "field-letters"
                    label: "Letters, " + (form.state.letters || "")
                    entries: [{ value: "", title: "As written" }, { value: "upper", title: "In capitals" }, { value: "lower", title: "In small letters" }]
                    selection: form.state.lettersValue || ""
                    onPicked: (value) => form.editor.fieldAction("letters", value)
                }
            }
        }
        Column {
            objectName: "field-day"
            visible: form.state.day !== undefined
            spacing: 2
            Heading { title: form.state.day ? form.state.day.heading : "" }
            Row {
                topPadding: 2
                spacing: 10
                PaperField {
                    objectName: "field-when"
                    width: 190
                    title: form.state.day ? form.state.day.heading : ""
                    prompt: form.state.day ? form.state.day.prompt : ""
                    text: form.state.day ? form.state.day.text : ""
                    input.onTextEdited: form.editor.fieldAction("when", text)
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: form.state.day ? form.state.day.preview : ""
                    font: Kit.serif(14.5)
                    color: Colours.ink3
                    textFormat: Text.PlainText
                }
            }
        }
        Column {
            objectName: "field-unset"
            readonly property var unset: form.state.unset
            visible: unset !== undefined
            spacing: 2
            Heading { title: "If it isn\u2019t set" }
            Text {
                visible: parent.unset !== undefined && parent.unset.note !== undefined
                text: parent.unset && parent.unset.note ? parent.unset.note : ""
                font: Kit.systemFont(12.5)
                color: Colours.ink3
                textFormat: Text.PlainText
            }
            Radio {
                visible: parent.unset !== undefined && parent.unset.ask !== undefined
                title: parent.unset && parent.unset.ask ? parent.unset.ask : ""
                on: parent.unset !== undefined && parent.unset.state === "ask"
                onChosen: form.editor.fieldAction("ask")
            }
            Row {
                visible: parent.unset !== undefined && parent.unset.note === undefined
                spacing: 8
                height: 34
                Radio {
                    width: 70
                    anchors.verticalCenter: parent.verticalCenter
                    title: "Type"
                    on: parent.parent.unset !== undefined && parent.parent.unset.state === "words"
                    onChosen: {
                        form.editor.fieldAction("type")
                        if (form.state.unset && form.state.unset.focusWords) wordsBox.input.forceActiveFocus()
                    }
                }
                PaperField {
                    id: wordsBox
                    objectName: "field-words"
                    anchors.verticalCenter: parent.verticalCenter
                    width: 190
                    title: "Words to type"
                    prompt: parent.parent.unset && parent.parent.unset.prompt ? parent.parent.unset.prompt : ""
                    text: parent.parent.unset && parent.parent.unset.words ? parent.parent.unset.words : ""
                    input.onTextEdited: form.editor.fieldAction("words", text)
                }
            }
            Radio {
                visible: parent.unset !== undefined && parent.unset.note === undefined
                title: "Type nothing"
                on: parent.unset !== undefined && parent.unset.state === "nothing"
                onChosen: form.editor.fieldAction("nothing")
            }
        }
        Column {
            spacing: 8
            Column {
                visible: form.state.choices !== undefined
                spacing: 4
                PaperField {
                    objectName: "field-choices"
                    width: form.inner
                    title: "Choices"
                    prompt: "Other words to offer, with commas between"
                    text: form.state.choices || ""
                    input.onTextEdited: form.editor.fieldAction("choices", text)
                }
                Text {
                    visible: text !== ""
                    text: form.state.choicesNote || ""
                    font: Kit.systemFont(12)
                    color: Colours.ink3
                    textFormat: Text.PlainText
                }
            }
            Row {
                objectName: "field-check"
                spacing: 6
                Rectangle {
                    width: 14; height: 14; radius: 3
                    anchors.verticalCenter: parent.verticalCenter
                    color: form.state.check ? Colours.copper : "transparent"
                    border.color: form.state.check ? Colours.copper : Colours.ink4
                    SymbolIcon { anchors.centerIn: parent; visible: form.state.check === true; name: "checkmark"; pointSize: 8; color: Colours.onFill }
                }
                Text { text: "Check it in the card first"; font: Kit.systemFont(13); color: Colours.ink; textFormat: Text.PlainText }
                TapHandler { onTapped: form.editor.fieldAction("check", !form.state.check) }
                Accessible.role: Accessible.CheckBox
                Accessible.name: "Check it in the card first"
                Accessible.checked: form.state.check === true
            }
        }
    }
    // The fields to swap this one for.
    Column {
        objectName: "field-changing"
        visible: form.state.picking === true
        x: 12
        topPadding: 12
        bottomPadding: 8
        spacing: 6
        // The search row: a magnifying glass and the search on a quiet tint, one text box.
        TextBox {
            objectName: "field-search"
            width: form.width - 24
            height: 28
            Rectangle {
                width: parent.width
                height: 28
                radius: 7
                color: Colours.inkTint(0.06, Colours.look)
                Row {
                    x: 9
                    width: parent.width - 18
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 7
                    SymbolIcon { anchors.verticalCenter: parent.verticalCenter; name: "magnifyingglass"; pointSize: 12; color: Colours.ink4 }
                    TextInput {
                        id: fieldSearch
                        objectName: "field-search-input"
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - 26
                        font: Kit.systemFont(13)
                        color: Colours.ink
                        clip: true
                        text: form.state.query || ""
                        Accessible.role: Accessible.EditableText
                        Accessible.name: "Search fields"
                        onTextEdited: form.editor.fieldAction("query", text)
                        Text {
                            visible: fieldSearch.text === ""
                            text: "Search fields"
                            font: fieldSearch.font
                            color: Colours.ink4
                            textFormat: Text.PlainText
                        }
                    }
                }
            }
        }
        Flickable {
            width: form.width - 24
            height: 260
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            contentHeight: list.height
            Column {
                id: list
                width: parent.width
                Repeater {
                    model: form.state.fields || []
                    delegate: Item {
                        id: fieldRow
                        required property var modelData
                        objectName: "field-pick " + modelData.name
                        width: list.width
                        height: 32
                        FieldChip {
                            anchors.verticalCenter: parent.verticalCenter
                            words: fieldRow.modelData.label
                            symbol: fieldRow.modelData.symbol || ""
                        }
                        FieldNowText {
                            anchors.right: parent.right
                            anchors.verticalCenter: parent.verticalCenter
                            kind: fieldRow.modelData.nowKind || "types"
                            text: fieldRow.modelData.now
                            maximumWidth: 140
                        }
                        MouseArea { anchors.fill: parent; cursorShape: Qt.PointingHandCursor; onClicked: form.editor.fieldAction("pick", fieldRow.modelData.name) }
                    }
                }
            }
        }
    }
    Rectangle {
        objectName: "field-foot"
        width: form.width
        height: 38
        color: Colours.paper2
        Rectangle { width: parent.width; height: 1; color: Colours.hairline }
        // The token as it will be written (`text`), shown cut in the middle when long, and
        // selectable: a copy of a selection over the cut takes the token's hidden middle too.
        Item {
            id: footToken
            objectName: "field-source"
            readonly property string text: form.state.source || ""
            x: 16
            anchors.verticalCenter: parent.verticalCenter
            width: parent.width - 32 - links.width - 12
            height: footSource.implicitHeight
            TextEdit {
                id: footSource
                objectName: "field-source-shown"
                width: parent.width
                text: footMetrics.elidedText(footToken.text, Qt.ElideMiddle, width)
                font: Kit.monoFont(11.5)
                color: Colours.ink3
                selectionColor: Colours.copperTint(0.3, Colours.look)
                selectedTextColor: Colours.ink
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.NoWrap
                readOnly: true
                selectByMouse: true
                Accessible.role: Accessible.StaticText
                Accessible.name: "Written as " + footToken.text
                Keys.onPressed: (event) => {
                    if (!event.matches(StandardKey.Copy)) return
                    event.accepted = true
                    if (form.editor) form.editor.copyFoot(footToken.text, footSource.text, footSource.selectionStart, footSource.selectionEnd)
                }
                FontMetrics { id: footMetrics; font: footSource.font }
            }
        }
        Row {
            id: links
            anchors.right: parent.right
            anchors.rightMargin: 16
            anchors.verticalCenter: parent.verticalCenter
            spacing: 12
            CopperLink {
                objectName: "field-change"
                text: form.state.picking ? "Back" : "Change field\u2026"
                size: 12.5
                onClicked: form.editor.fieldAction("picking")
            }
            CopperLink {
                objectName: "field-remove"
                text: "Remove"
                size: 12.5
                onClicked: form.editor.fieldAction("remove")
            }
        }
    }
    function takeFocus() {}
}
