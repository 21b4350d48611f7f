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
    // Where the grey guess is, in the scratchpad's own coordinates (what it shows, origin at its
    // top left): a rect, or null while no guess is drawn or the guess lies outside what is shown.
    // Published again after every report of the guess, every scroll and every resize.
    property var guessFrame: null

    function publishGuess() { Qt.callLater(root.writeGuess) }
    function writeGuess() {
        const area = practice.guessArea
        let next = null
        if (area.width > 0 && area.height > 0) {
            const r = practice.mapToItem(root, area.x, area.y, area.width, area.height)
            if (r.x < root.width && r.x + r.width > 0 && r.y < root.height && r.y + r.height > 0)
                next = Qt.rect(r.x, r.y, r.width, r.height)
        }
        const now = root.guessFrame
        const same = next === null ? now === null
                                   : now !== null && now.x === next.x && now.y === next.y
                                     && now.width === next.width && now.height === next.height
        if (!same) root.guessFrame = next
    }
    onContentXChanged: publishGuess()
    onContentYChanged: publishGuess()
    onWidthChanged: publishGuess()
    onHeightChanged: publishGuess()

    contentWidth: width
    contentHeight: Math.max(height, edit.contentHeight + topInset + 20)
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    interactive: false

    FontMetrics { id: metrics; font: edit.font }

    // The page's draft, once its model is there: a page made again (another tab was shown
    // meanwhile) gets its model only after it is complete.
    property var loadedFrom: null
    function loadDraft() {
        if (!root.pageModel || root.loadedFrom === root.pageModel) return
        root.loadedFrom = root.pageModel
        edit.text = root.pageModel.draft
        practice.clearMarks()
        practice.spaceParagraphs()
        edit.cursorPosition = edit.length
    }
    onPageModelChanged: loadDraft()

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
        // In the page's Tab order after the buttons above it; Ctrl+Tab leaves it.
        activeFocusOnTab: true
        cursorDelegate: Item {}
        Accessible.name: "Scratchpad"
        Accessible.role: Accessible.EditableText
        Component.onCompleted: root.loadDraft()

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
            onGuessFrameReported: root.publishGuess()
            onEdited: function (text) { if (root.pageModel) root.pageModel.draft = text }
            // Words the margin asked for come into view, 12 points clear of the edges.
            onReveal: function (words) {
                if (words.y + words.height + 12 > root.contentY + root.height)
                    root.contentY = Math.min(Math.max(0, root.contentHeight - root.height), words.y + words.height + 12 - root.height)
                else if (words.y < root.contentY)
                    root.contentY = Math.max(0, words.y - 12)
            }
        }

        // Resting the pointer on a mark opens its card.
        HoverHandler {
            onPointChanged: if (hovered) practice.pointer(point.position.x, point.position.y)
            onHoveredChanged: if (!hovered) practice.pointerLeft()
        }

        onCursorRectangleChanged: {
            // Keeps the caret's line in view while typing.
            var bottom = cursorRectangle.y + cursorRectangle.height + 12
            if (bottom > root.contentY + root.height) root.contentY = bottom - root.height
            else if (cursorRectangle.y < root.contentY) root.contentY = Math.max(0, cursorRectangle.y - 12)
        }
    }

    // The card of the mark that was clicked: what it is, its fixes, and Ignore. A popup in the
    // main window, over the page and not clipped by the scratchpad, under its word or above it
    // when it does not fit under, fading in as it opens.
    Rectangle {
        id: markCard
        objectName: "mark-card"
        readonly property var mark: practice.openMark
        readonly property bool fixed: mark.fixed === true
        readonly property bool open: mark.id !== undefined
        readonly property Item host: root.Window.window ? root.Window.window.contentItem : root
        // The word box in the host, followed through scrolling.
        readonly property rect word: open && host ? edit.mapToItem(host, (mark.x || 0) + 0 * root.contentY, mark.top || 0,
                                                                  mark.width || 0, (mark.y || 0) - (mark.top || 0))
                                                 : Qt.rect(0, 0, 0, 0)
        readonly property var frame: open && host ? practice.placeCard(word, Qt.size(width, height), Qt.rect(0, 0, host.width, host.height)) : ({})
        parent: host
        visible: open
        x: frame.x !== undefined ? frame.x : 0
        y: frame.y !== undefined ? frame.y : 0
        z: 1000
        onOpenChanged: if (open) appear.restart()
        NumberAnimation {
            id: appear
            target: markCard
            property: "opacity"
            from: 0
            to: 1
            duration: Appearance.reduceMotion ? 0 : Motion.seconds(Motion.Panel) * 1000 * Appearance.motionPace
            easing: Motion.easing(Motion.Panel)
        }
        width: 300
        height: cardColumn.implicitHeight + 24
        radius: 12
        color: Colours.raisedSolid
        border.color: Colours.edgeAt(0.08, Colours.look)
        Accessible.role: Accessible.Dialog
        Accessible.name: fixed ? "Fixed" : (mark.reason || "")
        Column {
            id: cardColumn
            x: 12; y: 12
            width: markCard.width - 24
            spacing: 8
            Text {
                objectName: "mark-reason"
                width: cardColumn.width
                text: markCard.fixed
                    ? "FIXED \u00B7 You typed \u2018" + (markCard.mark.was || "") + "\u2019, which isn\u2019t in the dictionary. Moxel made it \u2018" + (markCard.mark.words || "") + "\u2019."
                    : (markCard.mark.kind || "") + " \u00B7 " + (markCard.mark.reason || "")
                font: Kit.systemFont(12.5)
                color: Colours.ink2
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
            BrandButton {
                objectName: "mark-put-back"
                visible: markCard.fixed
                text: "Put back \u2018" + (markCard.mark.was || "") + "\u2019"
                kind: 0
                size: 3
                onClicked: practice.putBack()
            }
            Flow {
                width: cardColumn.width
                spacing: 6
                visible: (markCard.mark.fixes || []).length > 0
                Repeater {
                    model: markCard.mark.fixes || []
                    Item {
                        id: fixItem
                        required property string modelData
                        required property int index
                        width: fixButton.implicitWidth
                        height: fixButton.implicitHeight
                        BrandButton {
                            id: fixButton
                            objectName: "mark-fix-" + fixItem.index
                            text: fixItem.modelData
                            kind: fixItem.index === 0 ? 0 : 1
                            size: 3
                            onClicked: practice.takeFix(fixItem.index)
                        }
                    }
                }
            }
            BrandButton {
                objectName: "mark-action"
                visible: (markCard.mark.action || "") !== ""
                text: markCard.mark.action || ""
                kind: 1
                size: 3
                onClicked: practice.runAction()
            }
            Row {
                spacing: 14
                MarginLink {
                    objectName: "mark-ignore"
                    title: markCard.fixed ? "Keep it" : "Ignore"
                    size: 12.5
                    onClicked: markCard.fixed ? practice.keepFix() : practice.ignoreMark()
                }
                MarginLink {
                    objectName: "mark-add"
                    visible: markCard.mark.canAdd === true
                    title: "Add to words"
                    size: 12.5
                    onClicked: markCard.fixed ? practice.addFixedWord() : practice.addWord()
                }
            }
        }
        // The pointer on the card keeps a card opened by resting on the word.
        HoverHandler {
            onHoveredChanged: practice.cardPointer(hovered)
        }
    }

    // Lit with nothing to light.
    Text {
        objectName: "lights-nothing"
        visible: practice.lit && practice.lights === 0
        x: Math.max(0, Math.min(edit.cursorRectangle.x, root.width - width))
        y: edit.cursorRectangle.y + edit.cursorRectangle.height + 4
        z: 5
        text: "Nothing fixed or noticed here"
        font: Kit.systemFont(12.5)
        color: Colours.ink2
        textFormat: Text.PlainText
    }

    Connections {
        target: root.pageModel
        function onDraftChanged() { practice.replaceText(root.pageModel.draft) }
    }

    WheelHandler {
        onWheel: function (event) {
            // Scrolling closes a card a click or the caret opened.
            if (practice.openMark.clicked === true || practice.openMark.tip === true) practice.closeMark()
            root.contentY = Math.max(0, Math.min(root.contentHeight - root.height, root.contentY - event.angleDelta.y / 2))
        }
    }
}
