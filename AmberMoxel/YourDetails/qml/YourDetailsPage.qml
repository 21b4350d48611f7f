import QtQuick
import AmberMoxel.Kit
import "../../Dialogs/qml"

// The Your details page: the header (the card's photo or initials, name, role and company, the
// count of details given, "Fill from My vCard" and what the last fill said), the details in two columns of
// groups, the user's own details with a row to add one, and the note. Rows save as they change.
Item {
    id: page
    objectName: "your-details-page"
    readonly property var details: typeof yourDetails !== "undefined" ? yourDetails : null
    readonly property bool twoColumns: width >= 618 + 48

    // Each time the page shows, the card is read again (for its photo and the guesses while
    // typing) and a detail the route names opens; after the rows are made.
    function tellShown() { if (page.details) page.details.setShown(page.visible) }
    onVisibleChanged: Qt.callLater(tellShown)
    onDetailsChanged: Qt.callLater(tellShown)
    Component.onCompleted: Qt.callLater(tellShown)

    // A row that comes to be written at the end of the page (a new detail of the user's own, the
    // row naming one) is scrolled up until it stands at the bottom of the view: with the scroll
    // motion, or at once under Reduce Motion. Only changes scroll: not the page's first showing.
    Connections {
        target: page.details
        function onRevealedChanged() {
            const id = page.details.revealed
            if (id.length > 0) Qt.callLater(page.reveal, id)
        }
    }
    function findNamed(item, name) {
        if (item.objectName === name) return item
        for (let i = 0; i < item.children.length; ++i) {
            const found = findNamed(item.children[i], name)
            if (found) return found
        }
        return null
    }
    function polishAll(item) {
        for (let i = 0; i < item.children.length; ++i) polishAll(item.children[i])
        item.ensurePolished()
    }
    function reveal(id) {
        if (!page.details || page.details.revealed !== id) return
        const item = findNamed(body, id === "new-detail" ? "new-detail" : "detail-row-" + id)
        if (!item || !item.visible) return
        // The page laid out first (each item after the items in it), so that the row's place is
        // where the next frame draws it.
        page.polishAll(body)
        // The bottom of the row's place in its panel (10 below the row).
        const bottom = item.mapToItem(scroller.contentItem, 0, item.height).y + 10
        const to = Math.max(0, Math.min(bottom - scroller.height, scroller.contentHeight - scroller.height))
        revealScroll.stop()
        if (Appearance.reduceMotion) {
            scroller.contentY = to
        } else {
            revealScroll.to = to
            revealScroll.start()
        }
    }

    Flickable {
        id: scroller
        objectName: "details-scroller"
        anchors.fill: parent
        contentWidth: width
        contentHeight: body.height + 48
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        // The user's own scrolling takes over from a row being brought into view.
        onMovementStarted: revealScroll.stop()

        NumberAnimation {
            id: revealScroll
            objectName: "reveal-scroll"
            target: scroller
            property: "contentY"
            duration: Motion.seconds(Motion.Scroll) * 1000 * Appearance.motionPace
            easing: Motion.easing(Motion.Scroll)
        }

        // A click on the page outside any row or button: the name being typed is left (kept
        // when it is a valid name) and no row is written.
        MouseArea {
            objectName: "details-background"
            width: scroller.contentWidth
            height: Math.max(scroller.contentHeight, scroller.height)
            onClicked: {
                page.forceActiveFocus()
                if (page.details) page.details.clickedAway()
            }
        }

        Column {
            id: body
            x: 24
            y: 24
            width: Math.min(scroller.width - 48, 980)
            spacing: 12

            Eyebrow { text: "Yours"; dot: 0 }
            Row {
                spacing: 12
                Text {
                    id: pageTitle
                    objectName: "details-title"
                    text: "Your details"
                    font: Kit.serif(28)
                    color: Colours.ink
                    textFormat: Text.PlainText
                    Accessible.role: Accessible.Heading
                }
                Text {
                    objectName: "details-count"
                    y: pageTitle.baselineOffset - baselineOffset
                    text: page.details ? page.details.countText : ""
                    font: Kit.systemFont(12)
                    color: Colours.ink3
                    textFormat: Text.PlainText
                }
            }

            // The header.
            Item {
                id: header
                objectName: "details-header"
                width: body.width
                // Too narrow for the name beside the meter and the button: they go under it.
                readonly property bool stacked: width - (14 + 50 + 14 + 12 + meter.implicitWidth + 18 + fillColumn.width + 14) < 160
                height: stacked ? 12 + 50 + 12 + Math.max(meter.height, fillColumn.height) + 12
                                : Math.max(74, fillColumn.height + 24)
                // The row under the avatar, where the meter and the button go when stacked.
                readonly property real under: 12 + 50 + 12
                PaperSurface { cornerRadius: 12; fill: Colours.paper; edge: Colours.edgeAt(0.08, Colours.look); shadowY: 1; shadowBlur: 2; shadowAlpha: 0.05 }
                Rectangle {
                    id: avatar
                    x: 14
                    y: header.stacked ? 12 : (header.height - height) / 2
                    width: 50
                    height: 50
                    radius: 25
                    color: hasPhoto ? "transparent" : Colours.copperTint(0.11, Colours.look)
                    Accessible.ignored: true
                    readonly property bool hasPhoto: page.details !== null && page.details.photo.length > 0
                    readonly property bool hasInitials: page.details !== null && page.details.initials.length > 0
                    Text {
                        objectName: "details-initials"
                        visible: !avatar.hasPhoto && avatar.hasInitials
                        anchors.centerIn: parent
                        text: avatar.hasInitials ? page.details.initials : ""
                        font: Kit.serif(19, Font.Medium)
                        color: Colours.copperText
                        textFormat: Text.PlainText
                    }
                    // No photo and no name: a person.
                    SymbolIcon {
                        objectName: "details-person"
                        visible: !avatar.hasPhoto && !avatar.hasInitials
                        anchors.centerIn: parent
                        name: "person"
                        pointSize: 20
                        weight: Font.Light
                        color: Colours.copperText
                    }
                    // The photo comes already round.
                    Image {
                        objectName: "details-photo"
                        visible: avatar.hasPhoto
                        anchors.fill: parent
                        source: avatar.hasPhoto ? page.details.photo : ""
                        sourceSize.width: 100
                        sourceSize.height: 100
                        fillMode: Image.PreserveAspectCrop
                        smooth: true
                        mipmap: true
                    }
                }
                Column {
                    anchors.left: avatar.right
                    anchors.leftMargin: 14
                    anchors.right: header.stacked ? parent.right : meter.left
                    anchors.rightMargin: header.stacked ? 14 : 12
                    anchors.verticalCenter: avatar.verticalCenter
                    spacing: 2
                    Text {
                        objectName: "details-name"
                        width: parent.width
                        text: page.details && page.details.name.length > 0 ? page.details.name : "Your name"
                        font: Kit.serif(22)
                        color: page.details && page.details.name.length > 0 ? Colours.ink : Colours.ink3
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                    }
                    Text {
                        objectName: "details-subtitle"
                        visible: text.length > 0
                        width: parent.width
                        text: page.details ? page.details.subtitle : ""
                        font: Kit.systemFont(12.5)
                        color: Colours.ink3
                        elide: Text.ElideRight
                        textFormat: Text.PlainText
                    }
                }
                Row {
                    id: meter
                    x: header.stacked ? 14 : fillColumn.x - 18 - width
                    y: header.stacked ? header.under + (fillColumn.height - height) / 2 : (header.height - height) / 2
                    spacing: 8
                    Accessible.role: Accessible.StaticText
                    Accessible.name: page.details ? page.details.countText : ""
                    Item {
                        anchors.verticalCenter: parent.verticalCenter
                        width: 72
                        height: 3
                        Rectangle { anchors.fill: parent; radius: 1.5; color: Colours.inkTint(0.1, Colours.look) }
                        // The share given grows and shrinks with the track motion (at once under
                        // Reduce Motion).
                        Rectangle {
                            objectName: "meter-given"
                            width: 72 * (page.details ? page.details.share : 0)
                            height: 3
                            radius: 1.5
                            color: Colours.copper
                            Behavior on width { MotionAnimation { motion: Motion.Track } }
                        }
                    }
                    Text {
                        objectName: "meter-count"
                        anchors.verticalCenter: parent.verticalCenter
                        text: page.details ? page.details.countText : ""
                        font: Kit.systemFont(12)
                        color: Colours.ink3
                        textFormat: Text.PlainText
                        Accessible.ignored: true
                    }
                }
                Column {
                    id: fillColumn
                    x: header.width - 14 - width
                    y: header.stacked ? header.under : (header.height - height) / 2
                    // As wide as what it shows (the button, what the last fill did), at most
                    // 340 points: the name beside it keeps the rest of the header.
                    readonly property real widest: Math.max(
                        fillLine.visible ? fillIcon.width + fillLine.spacing + fillWords.implicitWidth : 0,
                        fillAsking.visible ? fillAsking.implicitWidth : 0,
                        fillAction.visible ? fillAction.implicitWidth : 0)
                    width: Math.max(fillButton.implicitWidth, Math.min(widest, 340, body.width * 0.45))
                    spacing: 6
                    BrandButton {
                        id: fillButton
                        objectName: "fill-from-card"
                        anchors.right: parent.right
                        text: "Fill from My vCard"
                        symbol: "person"
                        kind: 1
                        size: 1
                        enabled: page.details && !page.details.asking
                        onClicked: page.details.fillFromCard()
                        HoverHandler { id: fillHover }
                        ToolTipText { shown: fillHover.hovered; text: "Fills the details you haven\u2019t given from your own contact card. Asks for the card first." }
                    }
                    Text {
                        id: fillAsking
                        objectName: "fill-asking"
                        visible: page.details !== null && page.details.asking
                        anchors.right: parent.right
                        text: "Asking for your vCard\u2026"
                        font: Kit.systemFont(12)
                        color: Colours.ink2
                        textFormat: Text.PlainText
                    }
                    // What the last fill did: a checkmark when it filled or replaced, else a
                    // warning, before its sentence.
                    Row {
                        id: fillLine
                        visible: fillWords.text.length > 0 && !(page.details && page.details.asking)
                        anchors.right: parent.right
                        spacing: 6
                        SymbolIcon {
                            id: fillIcon
                            objectName: "fill-icon"
                            readonly property bool good: page.details !== null && page.details.fillGood
                            y: fillWords.y + fillWords.baselineOffset - height * 0.85
                            name: good ? "checkmark" : "exclamationmark.triangle"
                            pointSize: 11
                            weight: Font.DemiBold
                            color: good ? Colours.successText : Colours.warning
                            width: 11
                            height: 11
                            Accessible.ignored: true
                        }
                        Text {
                            id: fillWords
                            objectName: "fill-line"
                            width: Math.min(implicitWidth, fillColumn.width - fillIcon.width - fillLine.spacing)
                            horizontalAlignment: Text.AlignRight
                            wrapMode: Text.Wrap
                            text: page.details ? page.details.fillMessage : ""
                            font: Kit.systemFont(12)
                            color: page.details && page.details.fillGood && page.details.fillActionTitle.length === 0 ? Colours.successText : Colours.ink2
                            textFormat: Text.PlainText
                        }
                    }
                    CopperLink {
                        id: fillAction
                        objectName: "fill-action"
                        visible: text.length > 0 && !(page.details && page.details.asking)
                        anchors.right: parent.right
                        size: 12
                        text: page.details ? page.details.fillActionTitle : ""
                        onClicked: page.details.performFillAction()
                    }
                }
            }

            Text {
                objectName: "details-problem"
                visible: text.length > 0
                width: body.width
                wrapMode: Text.Wrap
                text: page.details ? page.details.problem : ""
                font: Kit.systemFont(12.5, Font.DemiBold)
                color: Colours.warningText
                textFormat: Text.PlainText
            }

            Grid {
                id: columns
                columns: page.twoColumns ? 2 : 1
                columnSpacing: 18
                rowSpacing: 0
                readonly property real columnWidth: page.twoColumns ? (body.width - 18) / 2 : body.width
                Repeater {
                    model: page.twoColumns ? [0, 1] : [0]
                    Column {
                        id: groupColumn
                        required property int modelData
                        width: columns.columnWidth
                        spacing: 14
                        readonly property var groups: {
                            if (!page.details) return []
                            if (page.twoColumns) return groupColumn.modelData === 0 ? page.details.firstColumn : page.details.secondColumn
                            return page.details.firstColumn.concat(page.details.secondColumn)
                        }
                        Repeater {
                            // One group per place: a group keeps its rows while its details change.
                            model: groupColumn.groups.length
                            delegate: DetailGroup {
                                required property int index
                                width: columns.columnWidth
                                group: groupColumn.groups[index] || ({})
                                onEdited: (key, text) => page.details.typed(key, text)
                                details: page.details
                                signature: page.details ? page.details.signature : null
                                signatureApps: page.details ? page.details.signatureApps : null
                                onKeepSignature: textDocument => page.details.keepSignature(textDocument)
                            }
                        }
                        // The note ends the first column: under "How to reach you" beside the
                        // other column, last of all in one column.
                        Text {
                            objectName: "details-note"
                            visible: groupColumn.modelData === 0
                            x: 14
                            width: columns.columnWidth - 28
                            wrapMode: Text.Wrap
                            text: "Kept beside your templates, and in your synced folder when they are. No model reads them. A template that needs one you haven\u2019t given asks you for it, once."
                            font: Kit.systemFont(12)
                            color: Colours.ink3
                            lineHeight: 18
                            lineHeightMode: Text.FixedHeight
                            textFormat: Text.PlainText
                        }
                    }
                }
            }
        }
    }

    LiveLabel { announcer: typeof app !== "undefined" && app ? app.announcer : null }
}
