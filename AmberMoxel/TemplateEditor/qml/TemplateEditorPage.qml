import QtQuick
import QtQuick.Window
import AmberMoxel.Kit
import QtQuick.Controls.Basic as Controls
import AmberMoxel.Ghost
import "../../Sharing/qml"
import "../../Ghost/qml" as GhostViews

// The page that writes one of the user's own templates, with no save button: the shortcut,
// the title and when to use it above the text, in which every blank, choice, optional part,
// caret mark and field stands as one badge, set in the page frame the reading page shares (the
// text and the room under it a text box, the blanks' hints in its foot). `editor` is the page's
// model; the draft is stored half a second after the last change and when the page goes.
PaperPage {
    id: paper
    objectName: "template-editor"
    property var editor: null
    // The width of the pane the page shares with the list of templates and the Fields shelf.
    property real paneWidth: width
    // The list is left out while the shelf is out and the page would get less than 640 beside
    // the shelf (200), the gap (18) and the list (300). `hidesList()` reads it as the switch and
    // the width stand this moment, for a view told of either before this has followed.
    function hidesList() { return editor !== null && editor.shelf && paneWidth - 200 - 18 - 300 < 640 }
    readonly property bool listHidden: hidesList()
    // The Templates window gives the page the template's own menu ("More for ;trigger"): while
    // `hasMore`, the page shows the button and asks for the menu at it.
    property bool hasMore: false
    // The shelf's coming and going moves, unless Reduce Motion is on or it runs under tests
    // (where a test that looks at the motion turns it on).
    property bool playsInTests: false
    readonly property bool lively: !Appearance.reduceMotion && (!Appearance.underTests || playsInTests)
    // Leaves the page for the cards.
    signal done()
    signal moreRequested(Item button)
    onEditorChanged: {
        if (!editor) return
        editor.attach(textView.textDocument)
        editor.setFocused(textView.activeFocus)
        Qt.callLater(paper.takeSharing)
        // A new template starts with its title: typing there at once also writes its shortcut.
        if (editor.isNew) Qt.callLater(() => { if (paper.editor && paper.editor.isNew) title.input.forceActiveFocus() })
    }
    // A popover that closes hands the keyboard back to where the writer was (the text, for a
    // badge's form), once the closing is over, unless a click outside it gave the keyboard elsewhere.
    function giveBack(item) {
        const focused = paper.Window.activeFocusItem
        if (!paper.visible || !item.visible) return
        if (focused && focused !== paper.Window.contentItem && focused.visible) return
        item.forceActiveFocus(Qt.PopupFocusReason)
    }
    // Opens the share popover when the route asks to share this very template.
    function takeSharing() {
        if (paper.editor && paper.editor.takeSharing()) sharePopup.openAt(paper.editor.openShare(), shareButton)
    }
    radius: 20

    Item {
        width: paper.width
        height: paper.height

        // The page frame the reading page shares, its slots written here; it leaves room for
        // the Fields shelf at its side.
        TemplatePageLayout {
            id: frame
            objectName: "editor-frame"
            editable: true
            width: parent.width - shelfView.shown * (shelfView.width + 20)
            height: parent.height
            header: Item {
                objectName: "editor-top"
                width: parent ? parent.width : 0
                height: Math.max(head.implicitHeight, actions.implicitHeight)
                Row {
                    id: head
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 12
                    // Brings the list back by putting the shelf away.
                    GlyphButton {
                        objectName: "editor-show-list"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: paper.listHidden
                        symbol: "sidebar.left"
                        label: "Show the list"
                        // Its tip is its help, not its name.
                        tipShown: false
                        Accessible.description: showListHelp.text
                        onClicked: if (paper.editor) paper.editor.shelf = false
                        HoverHandler { id: showListHover }
                        ToolTipText { id: showListHelp; shown: showListHover.hovered; text: "Show the list of templates. The Fields shelf goes away while it shows." }
                        Rectangle { anchors.fill: parent; radius: 7; color: "transparent"; border.width: 1; border.color: Colours.hairlineAt(0.16, Colours.look) }
                    }
                    CopperLink {
                        objectName: "editor-done"
                        text: "Show as cards"
                        onClicked: paper.done()
                    }
                    Eyebrow {
                        id: eyebrow
                        objectName: "editor-eyebrow"
                        anchors.verticalCenter: parent.verticalCenter
                        text: paper.editor && paper.editor.category !== "" ? "Yours \u00B7 " + paper.editor.category : "Yours"
                        dot: 0
                    }
                    // Whether the page is stored: a problem or "Not saved yet" fades in and out,
                    // "Saved" grows in from 95 % about its centre as it fades in and fades out; a
                    // state going away stays drawn while it fades. At once under Reduce Motion.
                    Item {
                        id: saveState
                        objectName: "save-state"
                        anchors.verticalCenter: parent.verticalCenter
                        readonly property string now: paper.editor ? paper.editor.state : ""
                        readonly property string nowText: paper.editor ? paper.editor.stateText : ""
                        property string held
                        property string heldText
                        Component.onCompleted: { held = now; heldText = nowText }
                        // The room up to the trailing controls; a longer sentence is cut short
                        // there and told whole when pointed at.
                        readonly property real room: Math.max(0, head.parent.width - actions.width - 8 - (eyebrow.x + eyebrow.width + head.spacing) - 4)
                        readonly property bool marked: held === "problem" || held === "saved"
                        readonly property real lead: marked ? stateIcon.width + stateRow.spacing : 0
                        width: stateRow.implicitWidth + 4
                        height: stateRow.implicitHeight
                        visible: held !== "" && room >= lead
                        onNowChanged: settle()
                        onNowTextChanged: settle()
                        function settle() {
                            if (now === held && nowText === heldText && !goOut.running) return
                            comeIn.stop()
                            goOut.stop()
                            const still = Appearance.reduceMotion
                            if (now === "") {
                                if (still) { held = ""; heldText = "" } else goOut.start()
                                return
                            }
                            held = now
                            heldText = nowText
                            stateRow.opacity = still ? 1 : 0
                            grow.xScale = !still && now === "saved" ? 0.95 : 1
                            if (!still) comeIn.start()
                        }
                        Row {
                            id: stateRow
                            objectName: "save-state-row"
                            readonly property real grown: grow.xScale
                            x: 4
                            spacing: 5
                            transform: Scale { id: grow; origin.x: stateRow.width / 2; origin.y: stateRow.height / 2; yScale: xScale }
                            SymbolIcon {
                                id: stateIcon
                                anchors.verticalCenter: parent.verticalCenter
                                visible: saveState.marked
                                name: saveState.held === "saved" ? "checkmark" : "exclamationmark.triangle"
                                pointSize: 11
                                color: stateText.color
                            }
                            Text {
                                id: stateText
                                objectName: "save-state-text"
                                text: saveState.heldText
                                // Too little room for a word: the symbol alone, its words on pointing.
                                visible: saveState.room - saveState.lead >= 24
                                width: visible ? Math.min(implicitWidth, saveState.room - saveState.lead) : 0
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                font: Kit.systemFont(12)
                                color: saveState.held === "problem" ? Colours.warning
                                     : saveState.held === "saved" ? Colours.success : Colours.ink4
                                textFormat: Text.PlainText
                            }
                        }
                        HoverHandler { id: stateHover }
                        ToolTipText { objectName: "save-state-whole"; shown: stateHover.hovered && (stateText.truncated || saveState.room - saveState.lead < 24); text: saveState.heldText }
                        ParallelAnimation {
                            id: comeIn
                            objectName: "save-state-in"
                            NumberAnimation { target: stateRow; property: "opacity"; to: 1; duration: Motion.seconds(Motion.Appear) * 1000 * Appearance.motionPace; easing: Motion.easing(Motion.Appear) }
                            NumberAnimation { target: grow; property: "xScale"; to: 1; duration: Motion.seconds(Motion.Appear) * 1000 * Appearance.motionPace; easing: Motion.easing(Motion.Appear) }
                        }
                        SequentialAnimation {
                            id: goOut
                            NumberAnimation { target: stateRow; property: "opacity"; to: 0; duration: Motion.seconds(Motion.Appear) * 1000 * Appearance.motionPace; easing: Motion.easing(Motion.Appear) }
                            ScriptAction { script: { saveState.held = ""; saveState.heldText = ""; stateRow.opacity = 1 } }
                        }
                    }
                }
                // The trailing controls.
                Row {
                    id: actions
                    objectName: "editor-actions"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 8
                    BrandButton {
                        id: insertButton
                        objectName: "editor-insert-button"
                        text: "Insert"
                        symbol: "plus"
                        kind: 1
                        onClicked: insertPopup.open()
                        HoverHandler { id: insertHover }
                        ToolTipText { shown: insertHover.hovered; text: "Insert a blank or a field. Or type ${ or @ as you write." }
                        Component {
                            id: insertSettles
                            Settles {
                                objectName: "field-insert-settles"
                                motion: Motion.Move
                                // A press on the popover's own ground stays in it, never reaching the page below.
                                MouseArea { anchors.fill: parent; z: -1 }
                                function takeFocus() { insertList.takeFocus() }
                                FieldInsertPopover {
                                    id: insertList
                                    editor: paper.editor
                                    onPicked: (id) => {
                                        insertPopup.close()
                                        if (!paper.editor) return
                                        paper.editor.insertPicked(id)
                                        textView.forceActiveFocus()
                                    }
                                    onSetDetail: (key) => {
                                        insertPopup.close()
                                        if (paper.editor) paper.editor.setDetail(key)
                                    }
                                }
                            }
                        }
                        Controls.Popup {
                            id: insertPopup
                            objectName: "field-insert-popup"
                            // Below the button, its arrow on its top edge pointing up at the button's middle.
                            x: Math.min(0, insertButton.width - width)
                            y: insertButton.height + 10
                            padding: 0
                            modal: false
                            closePolicy: Controls.Popup.CloseOnEscape | Controls.Popup.CloseOnPressOutside
                            background: Item {
                                RaisedSurface { cornerRadius: 12; solid: true; edge: Colours.edgeAt(0.09, Colours.look); shadowY: 8; shadowBlur: 24; shadowAlpha: 0.16 }
                                PopoverArrow {
                                    objectName: "field-insert-arrow"
                                    tip: Qt.point(Math.max(21, Math.min(insertButton.width / 2 - insertPopup.x, insertPopup.width - 21)), -8)
                                }
                            }
                            onOpened: Qt.callLater(() => { if (insertPopup.contentItem && insertPopup.contentItem.item) insertPopup.contentItem.item.takeFocus() })
                            onClosed: Qt.callLater(paper.giveBack, insertButton)
                            // Made afresh at every opening: the search starts empty with nothing chosen.
                            contentItem: Loader {
                                active: insertPopup.visible
                                // It settles into place as it opens.
                                sourceComponent: insertSettles
                            }
                        }
                    }
                    BrandButton {
                        id: shareButton
                        objectName: "editor-share"
                        visible: paper.editor !== null && paper.editor.shareable
                        text: "Share"
                        symbol: "square.and.arrow.up"
                        kind: 0
                        onClicked: sharePopup.openAt(paper.editor.openShare(), shareButton)
                        HoverHandler { id: shareHover }
                        ToolTipText { objectName: "editor-share-help"; shown: shareHover.hovered; text: paper.editor ? paper.editor.shareHelp : "" }
                    }
                    // The template's own actions, reachable while the list of templates is hidden.
                    GlyphButton {
                        id: moreButton
                        objectName: "editor-more"
                        anchors.verticalCenter: parent.verticalCenter
                        visible: paper.hasMore && paper.editor !== null && !paper.editor.isNew
                        symbol: "ellipsis"
                        label: "More for " + (paper.editor ? paper.editor.prefix + paper.editor.trigger : "")
                        onClicked: paper.moreRequested(moreButton)
                        // Its name is its help: the button's own tip shows it.
                        Rectangle { anchors.fill: parent; radius: 7; color: "transparent"; border.width: 1; border.color: Colours.hairlineAt(0.16, Colours.look) }
                    }
                }
            }
            facts: Column {
                width: parent ? parent.width : 0
                spacing: 10
                Text {
                    objectName: "editor-notice"
                    width: parent.width
                    visible: text !== ""
                    text: paper.editor ? paper.editor.notice : ""
                    wrapMode: Text.Wrap
                    font: Kit.systemFont(12.5)
                    color: Colours.warning
                    textFormat: Text.PlainText
                }
                Row {
                    objectName: "editor-facts"
                    spacing: 6
                    OpticalLabel { text: "Shortcut"; size: frame.factsSize; color: frame.factsColour; anchors.verticalCenter: parent.verticalCenter }
                    // The shortcut, as the user types it; a click opens its form.
                    Item {
                        id: shortcut
                        objectName: "editor-shortcut"
                        width: chip.implicitWidth + 8
                        height: chip.implicitHeight + 4
                        activeFocusOnTab: true
                        Accessible.role: Accessible.Button
                        // "Shortcut, semicolon invoice": the prefix in words, as the trigger chip reads it.
                        Accessible.name: "Shortcut, " + (paper.editor ? [Kit.prefixSpoken(paper.editor.prefix), paper.editor.trigger].filter(w => w !== "").join(" ") : "")
                        Accessible.description: "Change the shortcut"
                        Accessible.onPressAction: shortcutPopup.open()
                        Keys.onPressed: (event) => {
                            if ([Qt.Key_Space, Qt.Key_Return, Qt.Key_Enter].indexOf(event.key) < 0) return
                            shortcutPopup.open()
                            event.accepted = true
                        }
                        Rectangle {
                            anchors.fill: parent
                            radius: 6
                            color: press.pressed ? Colours.inkTint(0.08, Colours.look) : "transparent"
                        }
                        TriggerChip {
                            id: chip
                            anchors.centerIn: parent
                            prefix: paper.editor ? paper.editor.prefix : ""
                            name: paper.editor && paper.editor.trigger !== "" ? paper.editor.trigger : "name"
                            opacity: paper.editor && paper.editor.trigger !== "" ? 1 : 0.55
                        }
                        TapHandler { id: press; onTapped: shortcutPopup.open() }
                        Hand { }
                        HoverHandler { id: shortcutHover }
                        ToolTipText { objectName: "editor-shortcut-help"; shown: shortcutHover.hovered && !shortcutPopup.visible; text: "Change the shortcut" }
                        Component {
                            id: shortcutSettles
                            Settles {
                                objectName: "shortcut-settles"
                                motion: Motion.Move
                                // A press on the popover's own ground stays in it, never reaching the page below.
                                MouseArea { anchors.fill: parent; z: -1 }
                                function takeFocus() { shortcutForm.takeFocus() }
                                ShortcutForm {
                                    id: shortcutForm
                                    editor: paper.editor
                                    onDone: shortcutPopup.close()
                                }
                            }
                        }
                        Controls.Popup {
                            id: shortcutPopup
                            objectName: "shortcut-popup"
                            y: shortcut.height + 6
                            padding: 0
                            modal: false
                            closePolicy: Controls.Popup.CloseOnEscape | Controls.Popup.CloseOnPressOutside
                            background: RaisedSurface { cornerRadius: 12; solid: true; edge: Colours.edgeAt(0.09, Colours.look); shadowY: 8; shadowBlur: 24; shadowAlpha: 0.16 }
                            onOpened: Qt.callLater(() => { if (shortcutPopup.contentItem && shortcutPopup.contentItem.item) shortcutPopup.contentItem.item.takeFocus() })
                            onClosed: Qt.callLater(paper.giveBack, shortcut)
                            contentItem: Loader {
                                active: shortcutPopup.visible
                                sourceComponent: shortcutSettles
                            }
                        }
                    }
                    OpticalLabel { text: "\u00B7"; size: frame.factsSize; color: Colours.ink4; anchors.verticalCenter: parent.verticalCenter }
                    Row {
                        spacing: 8
                        OpticalLabel { text: "Category"; size: frame.factsSize; color: frame.factsColour; anchors.verticalCenter: parent.verticalCenter }
                        CategoryMenu {
                            objectName: "editor-category"
                            anchors.verticalCenter: parent.verticalCenter
                            entries: paper.editor ? paper.editor.categoryEntries : []
                            category: paper.editor ? paper.editor.category : ""
                            onPicked: (value) => { if (paper.editor) paper.editor.category = value }
                        }
                    }
                }
            }
            // The title and when to use it in the faces the reading page shows them in, with no box.
            title: GhostField {
                id: title
                objectName: "editor-title"
                width: parent ? parent.width : 0
                height: 39.6
                font: Kit.tracked(Kit.serif(36, Font.Normal), -0.72)
                title: "Title"
                prompt: "Untitled"
                text: paper.editor ? paper.editor.title : ""
                input.onTextEdited: if (paper.editor) paper.editor.title = title.text
            }
            when: GhostField {
                id: when
                objectName: "editor-when"
                width: parent ? parent.width : 0
                height: 24.65
                font: Kit.serif(17, Font.Normal, true)
                title: "When to use it"
                prompt: "For when\u2026"
                text: paper.editor ? paper.editor.when : ""
                input.onTextEdited: if (paper.editor) paper.editor.when = when.text
            }
            // The text with its insert links above it and what to look at in it under it.
            text: Column {
                width: parent ? parent.width : 0
                spacing: 10
                Row {
                    objectName: "editor-insert"
                    spacing: 14
                    Repeater {
                        model: [["blank", "Blank"], ["choice", "Choice"], ["date", "Date"], ["words", "Words for a choice"],
                                ["caret", "Where the cursor ends"]]
                        delegate: CopperLink {
                            required property var modelData
                            objectName: "insert " + modelData[0]
                            text: modelData[1]
                            size: 12
                            onClicked: {
                                if (!paper.editor) return
                                paper.editor.insert(modelData[0])
                                textView.forceActiveFocus()
                            }
                        }
                    }
                }
                Item {
                    id: textHolder
                    objectName: "badge-text-holder"
                    width: parent.width
                    height: textView.height
                    // A badge moved within the text, a shelf chip, or plain text from elsewhere, dropped
                    // on the text.
                    DropArea {
                        id: textDrop
                        objectName: "badge-text-drop"
                        z: 1
                        width: textView.width
                        // The text, what stands under it and the room below: a drop there goes
                        // in at the end of the text.
                        height: textView.height + 10 + warnings.height + frame.room
                        keys: ["text/plain", badgeDrag.badgeType]
                        // Where a badge dragged over the text would land (-1: no badge over it).
                        property int landing: -1
                        function track(drag) {
                            const badge = drag.source === badgeDrag
                                          || (drag.hasText && paper.editor !== null && paper.editor.oneBadge(drag.text))
                            textDrop.landing = badge ? textView.positionAt(drag.x, drag.y) : -1
                        }
                        onEntered: (drag) => textDrop.track(drag)
                        onPositionChanged: (drag) => textDrop.track(drag)
                        onExited: textDrop.landing = -1
                        onDropped: (drop) => {
                            textDrop.landing = -1
                            if (!paper.editor) return
                            const at = textView.positionAt(drop.x, drop.y)
                            if (drop.source === badgeDrag) {
                                if (badgeDrag.from >= 0) {
                                    paper.editor.moveBadge(badgeDrag.from, at)
                                    drop.accept(Qt.MoveAction)
                                } else {
                                    paper.editor.dropText(at, badgeDrag.source)
                                    drop.accept(Qt.CopyAction)
                                }
                            } else if (drop.hasText) {
                                paper.editor.dropText(at, drop.text)
                                drop.accept(Qt.CopyAction)
                            } else {
                                return
                            }
                            textView.forceActiveFocus()
                        }
                    }
                    TextEdit {
                        id: textView
                        objectName: "badge-text"
                        width: textHolder.width
                        height: Math.max(contentHeight, 25)
                        wrapMode: TextEdit.Wrap
                        textFormat: TextEdit.PlainText
                        font: Kit.serif(20)
                        color: Colours.ink
                        selectionColor: Colours.copperTint(0.3, Colours.look)
                        selectedTextColor: Colours.ink
                        persistentSelection: true
                        // In the page's Tab order after "When to use it"; a Tab the list or the
                        // guess does not take moves on and types no tab.
                        activeFocusOnTab: true
                        Accessible.name: "Template text"
                        Accessible.description: paper.editor ? paper.editor.badgeLabels.join(", ") : ""
                        Component.onCompleted: if (paper.editor) paper.editor.attach(textView.textDocument)
                        onActiveFocusChanged: if (paper.editor) paper.editor.setFocused(textView.activeFocus)
                        onSelectionStartChanged: textView.tell()
                        onSelectionEndChanged: textView.tell()
                        onCursorPositionChanged: textView.tell()
                        property bool following: false
                        function tell() {
                            if (!following && paper.editor) paper.editor.select(textView.selectionStart, textView.selectionEnd)
                        }
                        // Paste, copy, cut, undo and redo are the editor's own; Return opens a selected badge.
                        // The list at the caret and fallback words typed into a badge take their keys first.
                        readonly property var listKeys: ({ [Qt.Key_Up]: "up", [Qt.Key_Down]: "down", [Qt.Key_Tab]: "tab",
                                                           [Qt.Key_Return]: "return", [Qt.Key_Enter]: "return",
                                                           [Qt.Key_Escape]: "escape", [Qt.Key_Backspace]: "backspace" })
                        // Escape closes the list at the caret, or puts a guess away, before any
                        // shortcut takes it.
                        Keys.onShortcutOverride: (event) => {
                            event.accepted = event.key === Qt.Key_Escape
                                             && (fieldList.list.open === true || (paper.editor !== null && paper.editor.guess !== ""))
                        }
                        Keys.onPressed: (event) => {
                            if (!paper.editor) return
                            const plain = (event.modifiers & (Qt.ControlModifier | Qt.AltModifier | Qt.MetaModifier)) === 0
                            const listKey = textView.listKeys[event.key]
                            if (plain && listKey !== undefined && paper.editor.command(listKey)) { event.accepted = true; return }
                            if (plain && (event.key === Qt.Key_Tab || event.key === Qt.Key_Backtab)) {
                                const back = event.key === Qt.Key_Backtab || (event.modifiers & Qt.ShiftModifier) !== 0
                                const next = textView.nextItemInFocusChain(!back)
                                if (next && next !== textView) next.forceActiveFocus(back ? Qt.BacktabFocusReason : Qt.TabFocusReason)
                                event.accepted = true
                                return
                            }
                            if (plain && listKey === undefined && event.text.length > 0 && event.text >= " "
                                && paper.editor.typed(event.text)) { event.accepted = true; return }
                            if (event.matches(StandardKey.Paste)) { paper.editor.paste(); event.accepted = true }
                            else if (event.matches(StandardKey.Copy)) { paper.editor.copy(); event.accepted = true }
                            else if (event.matches(StandardKey.Cut)) { paper.editor.cut(); event.accepted = true }
                            else if (event.matches(StandardKey.Undo)) { paper.editor.undo(); event.accepted = true }
                            else if (event.matches(StandardKey.Redo)) { paper.editor.redo(); event.accepted = true }
                            // Return or Space on a lone selected badge opens its form; on anything
                            // else they type as usual.
                            else if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter || event.key === Qt.Key_Space)
                                     && (event.modifiers & ~Qt.KeypadModifier) === Qt.NoModifier
                                     && textView.selectionEnd - textView.selectionStart === 1)
                                event.accepted = paper.editor.openSelected()
                            // The Menu key, or Shift+F10, opens the text's menu at the caret.
                            else if ((event.key === Qt.Key_Menu && event.modifiers === Qt.NoModifier)
                                     || (event.key === Qt.Key_F10 && event.modifiers === Qt.ShiftModifier)) {
                                textMenu.popup(textView, textView.cursorRectangle.x, textView.cursorRectangle.y + textView.cursorRectangle.height)
                                event.accepted = true
                            }
                        }
                        // A right click anywhere in the text, badges too, opens its menu at the
                        // pointer; the selection stays as it was, and what the menu adds goes there.
                        TapHandler {
                            objectName: "badge-text-right-click"
                            acceptedButtons: Qt.RightButton
                            onTapped: (point) => {
                                textView.forceActiveFocus()
                                textMenu.popup(textView, point.position.x, point.position.y)
                            }
                        }
                        // A handle over each badge: a click selects the badge and opens its form; dragged,
                        // it moves the badge elsewhere in the text, or takes its text to another application.
                        Repeater {
                            model: paper.editor ? paper.editor.badges : []
                            delegate: Item {
                                id: handle
                                required property var modelData
                                readonly property rect start: textView.width > 0 && textView.length > modelData.at
                                                              ? textView.positionToRectangle(modelData.at) : Qt.rect(0, 0, 0, 0)
                                readonly property rect end: textView.length > modelData.at
                                                            ? textView.positionToRectangle(modelData.at + 1) : Qt.rect(0, 0, 0, 0)
                                objectName: "badge-handle " + modelData.at
                                // The badge as a screen reader meets it: U+FFFC alone says nothing.
                                Accessible.role: Accessible.Button
                                Accessible.name: modelData.label
                                Accessible.onPressAction: {
                                    textView.select(handle.modelData.at, handle.modelData.at + 1)
                                    if (paper.editor) paper.editor.openSelected()
                                }
                                x: start.x
                                y: start.y
                                width: end.y === start.y ? Math.max(0, end.x - start.x) : 0
                                height: start.height
                                HoverHandler { id: handleHover; cursorShape: handle.modelData.dashed ? Qt.IBeamCursor : Qt.PointingHandCursor }
                                // A field's badge tells what it types now; a token's badge has no tip.
                                ToolTipText {
                                    objectName: "badge-tip " + handle.modelData.at
                                    readonly property string tip: handleHover.hovered && paper.editor ? paper.editor.badgeTip(handle.modelData.at) : ""
                                    shown: tip !== "" && !badgeDrag.visible
                                    text: tip
                                }
                                TapHandler {
                                    onTapped: {
                                        textView.forceActiveFocus()
                                        textView.select(handle.modelData.at, handle.modelData.at + 1)
                                        if (paper.editor) paper.editor.openSelected()
                                    }
                                }
                                DragHandler {
                                    id: mover
                                    target: null
                                    onActiveChanged: {
                                        if (active) {
                                            const written = paper.editor ? paper.editor.dragBadge(handle.modelData.at) : ""
                                            badgeDrag.begin(handle.modelData.at, written, handle.modelData, mover.centroid.scenePosition)
                                        } else {
                                            badgeDrag.end()
                                        }
                                    }
                                    onCentroidChanged: if (active) badgeDrag.follow(mover.centroid.scenePosition)
                                }
                            }
                        }
                        Text {
                            objectName: "field-guess"
                            readonly property rect caret: textView.cursorRectangle
                            visible: text !== ""
                            x: caret.x + 1
                            y: caret.y + (caret.height - height) / 2
                            text: paper.editor ? paper.editor.guess : ""
                            font: textView.font
                            color: Colours.ink4
                            textFormat: Text.PlainText
                            // Tab takes the guess: its key cap after it, as the other editors show it.
                            TabHintKeyItem {
                                objectName: "field-guess-key"
                                visible: parent.visible && valid && (typeof app === "undefined" || app.tabHint)
                                x: parent.implicitWidth + 6
                                anchors.verticalCenter: parent.verticalCenter
                                label: "tab"
                                textSize: textView.font.pointSize > 0 ? textView.font.pointSize : 20
                            }
                        }
                        // The copper caret where a dragged badge would land, never left of the text.
                        Rectangle {
                            objectName: "badge-drop-caret"
                            readonly property rect at: textDrop.landing >= 0 ? textView.positionToRectangle(textDrop.landing)
                                                                             : Qt.rect(0, 0, 0, 0)
                            readonly property real points: textView.font.pointSize > 0 ? textView.font.pointSize : 20
                            readonly property real lineBase: at.y + (at.height + dropMetrics.ascent - dropMetrics.descent) / 2
                            visible: textDrop.landing >= 0
                            width: 2
                            height: Math.round(1.08 * points)
                            radius: width / 2
                            x: Math.max(0, Math.round(at.x - width / 2))
                            y: Math.round(lineBase - 0.91 * points)
                            color: Colours.copper
                            FontMetrics { id: dropMetrics; font: textView.font }
                        }
                        Text {
                            objectName: "badge-text-placeholder"
                            visible: textView.length === 0
                            text: "Write what it types\u2026"
                            font: textView.font
                            color: Colours.ink4
                            textFormat: Text.PlainText
                        }
                    }
                }
                Column {
                    id: warnings
                    objectName: "editor-warnings"
                    readonly property var found: paper.editor ? paper.editor.warnings : ({})
                    width: parent.width
                    spacing: 8
                    Row {
                        objectName: "warning-glued"
                        visible: (warnings.found.glued || "") !== ""
                        spacing: 10
                        SymbolIcon { name: "exclamationmark.triangle"; pointSize: 12; color: Colours.warning; anchors.verticalCenter: parent.verticalCenter }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            width: Math.min(implicitWidth, warnings.width - 160)
                            text: warnings.found.glued || ""
                            wrapMode: Text.Wrap
                            font: Kit.systemFont(12.5)
                            color: Colours.warning
                            textFormat: Text.PlainText
                        }
                        BrandButton {
                            objectName: "add-spaces"
                            anchors.verticalCenter: parent.verticalCenter
                            text: warnings.found.gluedButton || ""
                            kind: 1
                            onClicked: paper.editor.addSpaces()
                        }
                    }
                    Repeater {
                        model: [["warning-choices", "exclamationmark.triangle", warnings.found.choices || ""],
                                ["warning-duplicate", "square.on.square", warnings.found.duplicate || ""]]
                        delegate: Row {
                            required property var modelData
                            objectName: modelData[0]
                            visible: modelData[2] !== ""
                            spacing: 10
                            SymbolIcon { name: parent.modelData[1]; pointSize: 12; color: Colours.warning; anchors.verticalCenter: parent.verticalCenter }
                            Text {
                                width: Math.min(implicitWidth, warnings.width - 30)
                                text: parent.modelData[2]
                                wrapMode: Text.Wrap
                                font: Kit.systemFont(12.5)
                                color: Colours.warning
                                textFormat: Text.PlainText
                            }
                        }
                    }
                }
            }
            // The foot the reading page has: the numbered blanks, each with a field for what it
            // holds as the card will show it, and the button that tries the template.
            foot: TemplatePageFoot {
                id: hints
                objectName: "editor-hints"
                width: parent ? parent.width : 0
                // Read once per change of the page.
                readonly property var info: paper.editor ? paper.editor.foot : ({})
                editable: true
                rows: paper.editor ? paper.editor.blankHints : []
                note: info.note || ""
                prefix: paper.editor ? paper.editor.prefix : ""
                trigger: paper.editor ? paper.editor.trigger : ""
                caption: info.caption || ""
                // What a blank holds, one line of at most 80 characters kept as the draft keeps
                // it: Return ends the editing and a pasted line break becomes a space.
                hintField: Component {
                    Item {
                        id: hintBox
                        property var row: ({})
                        objectName: "hint " + hintBox.row.number
                        readonly property string title: hintBox.row.title || ""
                        readonly property string prompt: hintBox.row.prompt || ""
                        readonly property Item input: hintArea.editor
                        implicitHeight: hintArea.implicitHeight + 12
                        HoverHandler { cursorShape: Qt.IBeamCursor }
                        // In the page's Tab order, between the text and the try button.
                        Component.onCompleted: hintArea.editor.activeFocusOnTab = true
                        GhostViews.GhostTextArea {
                            id: hintArea
                            y: 6
                            width: parent.width
                            editorName: "input"
                            font: Kit.systemFont(12.5)
                            color: Colours.inkNote
                            selectionColor: Colours.copperTint(0.3, Colours.look)
                            selectedTextColor: Colours.ink
                            areaModel: GhostTextAreaModel {
                                title: hintBox.title
                                text: hintBox.row.hint || ""
                                placeholder: hintBox.prompt
                                allowsLineBreaks: false
                                tab: function () {
                                    const next = hintArea.editor.nextItemInFocusChain(true)
                                    if (next) next.forceActiveFocus(Qt.TabFocusReason)
                                    return true
                                }
                                onTextChanged: {
                                    if (!paper.editor || !hintArea.editor.activeFocus) return
                                    const kept = paper.editor.setHint(hintBox.row.number, text)
                                    if (kept !== text) {
                                        const at = Math.min(hintArea.editor.cursorPosition, kept.length)
                                        text = kept
                                        hintArea.editor.cursorPosition = at
                                    }
                                }
                            }
                        }
                    }
                }
                onTried: paper.editor.tryTemplate()
            }
        }
        FieldShelf {
            id: shelfView
            anchors.right: parent.right
            anchors.rightMargin: 36
            anchors.top: parent.top
            anchors.topMargin: 26
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 24
            // How far it is out, 0 to 1: it comes in from the trailing edge as it fades in, and
            // goes out that way, with the appear motion when its switch flips; at once under
            // Reduce Motion and when another template's editor takes the page.
            property real shown: 0
            property var seenEditor: null
            property bool seenOut: false
            function follow() {
                const out = paper.editor !== null && paper.editor.shelf
                const same = shelfView.seenEditor === paper.editor
                shelfView.seenEditor = paper.editor
                if (same && out === shelfView.seenOut) return
                shelfView.seenOut = out
                glide.stop()
                if (same && paper.lively) {
                    glide.to = out ? 1 : 0
                    glide.start()
                } else {
                    shelfView.shown = out ? 1 : 0
                }
            }
            readonly property bool out: paper.editor !== null && paper.editor.shelf
            onOutChanged: follow()
            Component.onCompleted: follow()
            Connections {
                target: paper
                function onEditorChanged() { shelfView.follow() }
            }
            NumberAnimation {
                id: glide
                target: shelfView
                property: "shown"
                duration: Motion.seconds(Motion.Appear) * 1000 * Appearance.motionPace
                easing: Motion.easing(Motion.Appear)
            }
            visible: shown > 0
            opacity: shown
            transform: Translate { x: (1 - shelfView.shown) * (shelfView.width + shelfView.anchors.rightMargin) }
            editor: paper.editor
            dragProxy: badgeDrag
            onClose: if (paper.editor) paper.editor.shelf = false
        }
        // The form of the badge being edited, beside it.
        Controls.Popup {
            id: formPopup
            objectName: "badge-form-popup"
            readonly property string form: paper.editor ? paper.editor.form : ""
            readonly property rect badge: paper.editor && paper.editor.formAt >= 0 && textView.length > paper.editor.formAt
                                          ? textView.positionToRectangle(paper.editor.formAt) : Qt.rect(0, 0, 0, 0)
            // The badge's corner on the page, followed as the page scrolls.
            readonly property point at: frame.contentY >= 0 && textHolder.width > 0
                                        ? textView.mapToItem(frame, badge.x, badge.y) : Qt.point(0, 0)
            x: Math.min(at.x, parent.width - width - 12)
            y: at.y + 30
            visible: form !== ""
            margins: 12
            padding: 0
            modal: false
            closePolicy: Controls.Popup.CloseOnEscape | Controls.Popup.CloseOnPressOutside
            onClosed: {
                if (paper.editor && paper.editor.form !== "") paper.editor.closeForm()
                Qt.callLater(paper.giveBack, textView)
            }
            // The badge comes into sight (a blank just put in below the page's fold), and the
            // form takes the keys.
            onOpened: Qt.callLater(() => {
                if (formPopup.badge.height > 0) frame.reveal(textView, formPopup.badge)
                if (formPopup.contentItem && formPopup.contentItem.item) formPopup.contentItem.item.takeFocus()
            })
            background: RaisedSurface { cornerRadius: 12; solid: true; edge: Colours.edgeAt(0.09, Colours.look); shadowY: 8; shadowBlur: 24; shadowAlpha: 0.16 }
            contentItem: Loader {
                active: formPopup.visible
                sourceComponent: formPopup.form === "field" ? fieldForm : formPopup.form === "unknown" ? unknownForm : badgeForm
            }
            Component { id: badgeForm; BadgeForm { editor: paper.editor } }
            Component { id: fieldForm; FieldFormView { editor: paper.editor } }
            Component { id: unknownForm; UnknownFieldForm { editor: paper.editor } }
        }
        // The blanks and fields matching what is typed after "${" or "@", or the ways to write the
        // field just put in: a frameless window over the editor's (transient for it, as a tip is
        // never managed nor activated) that never takes the focus, so keys stay with the text.
        // Its place is decided once for the token's start: under it unless the screen has no room
        // there for five rows, then above it, 8 inside the editor's window at either side; the
        // card then grows and shrinks in place. The window leaves room around the card for its
        // shadow, and the card fades in as the list opens.
        Window {
            id: fieldList
            objectName: "field-list"
            readonly property var list: paper.editor ? paper.editor.fieldList : ({ open: false })
            readonly property var host: paper.Window.window
            readonly property rect anchor: list.open && textView.length > list.at
                                           ? textView.positionToRectangle(list.at) : Qt.rect(0, 0, 0, 0)
            readonly property point caret: list.open ? textView.mapToGlobal(anchor.x, anchor.y) : Qt.point(0, 0)
            readonly property rect caretRect: Qt.rect(caret.x, caret.y, anchor.width, anchor.height)
            readonly property size cardSize: Qt.size(card.implicitWidth,
                                                     32 * Math.max(1, Math.min(list.open ? list.rows.length : 0, 5)) + 52)
            // {x, above} for the anchor at `placedAt`; empty until placed.
            property var placement: ({})
            property int placedAt: -1
            readonly property bool placed: placement.x !== undefined
            // Room for the card's shadow where a compositor blends it; else the card alone.
            readonly property bool shadowRoom: !Appearance.opaque
            readonly property rect windowFrame: placed && paper.editor
                                                ? paper.editor.fieldListWindow(placement, caretRect, cardSize, shadowRoom)
                                                : Qt.rect(0, 0, cardSize.width, cardSize.height)
            function place() {
                if (!list.open || !host || !paper.editor) {
                    placement = ({})
                    placedAt = -1
                    return
                }
                if (placed && placedAt === list.at) return
                placedAt = list.at
                const at = textView.length > list.at ? textView.positionToRectangle(list.at) : Qt.rect(0, 0, 0, 0)
                const on = textView.mapToGlobal(at.x, at.y)
                placement = paper.editor.fieldListPlacement(Qt.rect(on.x, on.y, at.width, at.height),
                                                            Qt.rect(host.x, host.y, host.width, host.height),
                                                            Qt.rect(Screen.virtualX, Screen.virtualY, Screen.width, Screen.height),
                                                            cardSize)
                if (!placed) return
                if (Appearance.reduceMotion) cardHolder.opacity = 1
                else fadeIn.restart()
            }
            onListChanged: place()
            transientParent: host
            flags: Qt.ToolTip | Qt.FramelessWindowHint | Qt.WindowDoesNotAcceptFocus | Qt.NoDropShadowWindowHint
            color: shadowRoom ? "transparent" : Colours.raisedSolid
            title: "Blanks and fields"
            x: windowFrame.x
            y: windowFrame.y
            width: windowFrame.width
            height: windowFrame.height
            visible: list.open && placed && paper.visible && host !== null && host.visible && Qt.application.state === Qt.ApplicationActive
            Item {
                id: cardHolder
                objectName: "field-list-holder"
                x: fieldList.shadowRoom ? 30 : 0
                y: fieldList.shadowRoom ? 12 : 0
                width: fieldList.cardSize.width
                height: fieldList.cardSize.height
                RaisedSurface { visible: fieldList.shadowRoom; cornerRadius: 10; solid: true; edge: "transparent"; shadowY: 8; shadowBlur: 24; shadowAlpha: 0.16 }
                FieldList {
                    id: card
                    anchors.fill: parent
                    editor: paper.editor
                    list: fieldList.list
                }
                NumberAnimation {
                    id: fadeIn
                    target: cardHolder
                    property: "opacity"
                    from: 0
                    to: 1
                    duration: Motion.seconds(Motion.Panel) * 1000 * Appearance.motionPace
                    easing: Motion.easing(Motion.Panel)
                }
            }
        }
        BadgeDrag { id: badgeDrag }
        TextMenu {
            id: textMenu
            editor: paper.editor
            text: textView
        }
        Connections {
            target: paper.editor
            function onSelectionMoved() {
                textView.following = true
                textView.select(paper.editor.selectionStart, paper.editor.selectionEnd)
                textView.following = false
            }
        }
    }
    SharePopup { id: sharePopup }
}
