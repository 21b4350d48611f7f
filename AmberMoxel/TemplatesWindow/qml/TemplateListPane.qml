import QtQuick
import QtQuick.Shapes
import AmberMoxel.Kit

// The list beside an open template (its reading page or its editor): the place's templates,
// the open one marked; Up and Down open the neighbour, "Show as cards" leaves the page, and an
// own template's row has the template menu, a learned or team one "Copy to Yours". A new template not saved yet heads the list. Its
// leading corners follow the paper's (`cornerRadius`).
Item {
    id: pane
    objectName: "template-list"
    property var view: null
    property real cornerRadius: 20
    readonly property var entries: view ? view.listRows : []
    readonly property bool pending: view ? view.page.isNew === true : false
    width: 300
    activeFocusOnTab: true
    Keys.onUpPressed: function(event) { event.accepted = pane.step(-1) }
    Keys.onDownPressed: function(event) { event.accepted = pane.step(1) }
    Accessible.role: Accessible.List
    Accessible.name: view ? view.listTitle : ""

    // Opens the row at `by` from the open one. True, the key taken, whenever a listed template
    // is open, also at the ends of the list (no wrap-around: the key does nothing there); false,
    // the key left to others, when none of the rows is open.
    function step(by) {
        let at = -1
        for (let i = 0; i < entries.length; ++i) if (entries[i].open) at = i
        if (at < 0) return false
        const next = at + by
        if (next >= 0 && next < entries.length) pane.view.openID(entries[next].id)
        return true
    }

    Rectangle { width: parent.width; height: parent.height; radius: pane.cornerRadius; color: Colours.paper2 }
    Rectangle { x: pane.cornerRadius; width: parent.width - pane.cornerRadius; height: parent.height; color: Colours.paper2 }
    Rectangle { anchors.right: parent.right; width: 1; height: parent.height; color: Colours.hairline; z: 2 }

    Item {
        id: header
        width: parent.width
        height: 58
        Text {
            id: listTitle
            objectName: "template-list-title"
            x: 20
            anchors.verticalCenter: parent.verticalCenter
            width: Math.min(implicitWidth, buttons.x - x - 8 - count.implicitWidth - 8)
            text: pane.view ? pane.view.listTitle : ""
            font: Kit.tracked(Kit.serif(21), -0.21)
            color: Colours.ink
            elide: Text.ElideRight
            textFormat: Text.PlainText
            Accessible.role: Accessible.Heading
        }
        // Digits of one width that roll when the number changes.
        CountText {
            id: count
            objectName: "template-list-count"
            anchors.left: listTitle.right
            anchors.leftMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            text: String(pane.entries.length)
            font: Kit.systemFont(12)
            color: Colours.ink4
        }
        Row {
            id: buttons
            anchors.right: parent.right
            anchors.rightMargin: 14
            anchors.verticalCenter: parent.verticalCenter
            spacing: 8
            GlyphButton {
                objectName: "show-cards"
                symbol: "square.grid.2x2"
                label: "Show as cards"
                onClicked: pane.view.showCards()
            }
            GlyphButton {
                objectName: "list-new-template"
                visible: pane.view ? pane.view.listNew : false
                symbol: "plus"
                label: "New template"
                onClicked: pane.view.startNew()
            }
        }
    }

    ListView {
        id: rows
        objectName: "template-list-rows"
        anchors.top: header.bottom
        anchors.bottom: parent.bottom
        x: 8
        width: parent.width - 8 - 16
        clip: true
        bottomMargin: 12
        model: pane.view ? pane.view.listList : null
        keyNavigationEnabled: false
        currentIndex: {
            for (let i = 0; i < pane.entries.length; ++i) if (pane.entries[i].open) return i
            return -1
        }
        highlightFollowsCurrentItem: false
        // A row opened from elsewhere (a click, the arrows, the page) glides into view, by the
        // least that shows it; at once under Reduce Motion.
        onCurrentIndexChanged: {
            if (currentIndex < 0) return
            glide.stop()
            const from = contentY
            positionViewAtIndex(currentIndex, ListView.Contain)
            const to = contentY
            if (Appearance.reduceMotion || Math.abs(to - from) < 0.5) return
            contentY = from
            glide.from = from
            glide.to = to
            glide.start()
        }
        // Rows that come in move down 6 into their place as they fade in, rows that go fade out,
        // and the rows around them move to their new places; at once under Reduce Motion.
        readonly property real moveTime: Appearance.reduceMotion ? 0 : Motion.seconds(Motion.Move) * 1000 * Appearance.motionPace
        add: Transition {
            id: arrive
            NumberAnimation { property: "opacity"; from: 0; to: 1; duration: rows.moveTime; easing: Motion.easing(Motion.Move) }
            NumberAnimation { property: "y"; from: arrive.ViewTransition.destination.y - 6; to: arrive.ViewTransition.destination.y; duration: rows.moveTime; easing: Motion.easing(Motion.Move) }
        }
        remove: Transition {
            NumberAnimation { property: "opacity"; to: 0; duration: rows.moveTime; easing: Motion.easing(Motion.Move) }
        }
        displaced: Transition {
            NumberAnimation { property: "y"; duration: rows.moveTime; easing: Motion.easing(Motion.Move) }
            // A row whose arrival was cut short by a move still ends fully shown.
            NumberAnimation { property: "opacity"; to: 1; duration: rows.moveTime; easing: Motion.easing(Motion.Move) }
        }
        NumberAnimation {
            id: glide
            target: rows
            property: "contentY"
            duration: 250
            easing.type: Easing.BezierSpline
            easing.bezierCurve: [0, 0, 0.58, 1, 1, 1]
        }
        Component.onCompleted: if (currentIndex >= 0) positionViewAtIndex(currentIndex, ListView.Center)
        header: Item {
            width: rows.width
            height: pane.pending ? newRow.height + 1 : 0
            visible: pane.pending
            // The new template, not saved yet: it always looks chosen.
            Item {
                id: newRow
                objectName: "new-template-row"
                width: parent.width
                height: newColumn.implicitHeight + 21
                Accessible.role: Accessible.ListItem
                Accessible.name: "New template, Not saved yet"
                Rectangle { anchors.fill: parent; radius: 11; color: Colours.copperTint(0.09, Colours.look) }
                SelectionRing { cornerRadius: 11 }
                Column {
                    id: newColumn
                    x: 12
                    y: 10
                    spacing: 3
                    // Where the trigger chip will stand: "name" in a dashed outline drawn inside
                    // its edge (dashes of 3, gaps of 2.5).
                    Item {
                        id: namePlace
                        objectName: "new-template-name"
                        width: nameText.implicitWidth + 16
                        height: 22
                        Shape {
                            anchors.fill: parent
                            antialiasing: true
                            ShapePath {
                                id: nameDash
                                objectName: "new-template-name-outline"
                                strokeColor: Colours.hairlineAt(0.22, Colours.look)
                                strokeWidth: 1
                                fillColor: "transparent"
                                strokeStyle: ShapePath.DashLine
                                dashPattern: [3, 2.5]
                                capStyle: ShapePath.FlatCap
                                joinStyle: ShapePath.MiterJoin
                                miterLimit: 10
                                readonly property real w: namePlace.width - 0.5
                                readonly property real h: namePlace.height - 0.5
                                readonly property real r: 5.5
                                startX: r + 0.5
                                startY: 0.5
                                PathLine { x: nameDash.w - nameDash.r; y: 0.5 }
                                PathArc { x: nameDash.w; y: nameDash.r + 0.5; radiusX: nameDash.r; radiusY: nameDash.r }
                                PathLine { x: nameDash.w; y: nameDash.h - nameDash.r }
                                PathArc { x: nameDash.w - nameDash.r; y: nameDash.h; radiusX: nameDash.r; radiusY: nameDash.r }
                                PathLine { x: nameDash.r + 0.5; y: nameDash.h }
                                PathArc { x: 0.5; y: nameDash.h - nameDash.r; radiusX: nameDash.r; radiusY: nameDash.r }
                                PathLine { x: 0.5; y: nameDash.r + 0.5 }
                                PathArc { x: nameDash.r + 0.5; y: 0.5; radiusX: nameDash.r; radiusY: nameDash.r }
                            }
                        }
                        Text { id: nameText; anchors.centerIn: parent; text: "name"; font: Kit.monoFont(12, Font.DemiBold); color: Colours.ink3 }
                    }
                    Text { text: "New template"; font: Kit.systemFont(13.5, Font.DemiBold); color: Colours.ink }
                    Text { text: "Not saved yet"; font: Kit.systemFont(12); color: Colours.ink3 }
                }
            }
        }
        delegate: Item {
            id: row
            required property var entry
            required property int index
            readonly property var modelData: entry
            readonly property bool chosen: modelData.open === true
            objectName: "list-row " + modelData.trigger
            width: rows.width
            height: rowColumn.implicitHeight + 21 + 1
            Accessible.role: Accessible.ListItem
            Accessible.name: modelData.spoken
            Accessible.selected: chosen

            Rectangle {
                id: face
                width: parent.width
                height: parent.height - 1
                radius: 11
                color: row.chosen ? Colours.copperTint(0.09, Colours.look) : "transparent"
                SelectionRing { shown: row.chosen; cornerRadius: 11 }
            }
            Column {
                id: rowColumn
                x: 12
                y: 10
                width: parent.width - 24
                spacing: 3
                Item {
                    width: parent.width
                    height: chip.height
                    TriggerChip { id: chip; size: 1; onBaseline: false; prefix: pane.view ? pane.view.prefix : ""; name: row.modelData.trigger }
                    // How often it was used, centred on its x-height beside the chip.
                    OpticalLabel {
                        objectName: "uses"
                        visible: (row.modelData.uses || 0) >= 1
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        text: (row.modelData.uses || 0) + "\u00D7"
                        size: 11.5
                        color: Colours.ink4
                    }
                }
                Text {
                    width: parent.width
                    text: row.modelData.label
                    font: Kit.systemFont(13.5, Font.DemiBold)
                    color: Colours.ink
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                }
                Text {
                    width: parent.width
                    text: pane.view ? pane.view.oneLineText(row.modelData.text || "", Colours.copperText) : ""
                    font: Kit.systemFont(12)
                    color: Colours.ink3
                    elide: Text.ElideRight
                    maximumLineCount: 1
                    textFormat: Text.StyledText
                }
            }
            // No line beside the open row.
            Rectangle {
                visible: row.index < rows.count - 1
                x: 12
                y: parent.height - 1
                width: parent.width - 24
                height: 1
                color: row.chosen || (pane.entries[row.index + 1] || {}).open === true ? "transparent"
                                                                                        : Colours.hairlineAt(0.07, Colours.look)
            }
            // A click opens the row's template; a right click on an own one shows its menu (one
            // handler for both: a handler left out of a press warns as it lets it go).
            TapHandler {
                acceptedButtons: Qt.LeftButton | Qt.RightButton
                onTapped: function(point, button) {
                    if (button === Qt.RightButton) {
                        if (row.modelData.own === true) rowMenu.show(row.modelData, rowTrash)
                        else copyMenu.show(row.modelData.id)
                        return
                    }
                    pane.forceActiveFocus()
                    pane.view.openID(row.modelData.id)
                }
            }
            Hand { }
            // Its trigger goes as plain text when dragged into another program.
            Item {
                anchors.fill: parent
                Drag.dragType: Drag.Automatic
                Drag.supportedActions: Qt.CopyAction
                Drag.mimeData: ({"text/plain": row.modelData.trigger})
                // Started and ended by the handler, not bound to it (see the cards).
                DragHandler {
                    id: rowDrag
                    target: null
                    onActiveChanged: if (parent.Drag.active !== active) parent.Drag.active = active
                }
            }
            // Asked from the menu's Delete: shown only while the question is open.
            TemplateTrash {
                id: rowTrash
                objectName: "trash " + row.modelData.trigger
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                visible: row.modelData.own === true && pane.view !== null && pane.view.writes
                over: false
                label: "Delete " + (pane.view ? pane.view.prefix : "") + row.modelData.trigger
                question: row.modelData.question
                onDeleted: pane.view.deleteOwnID(row.modelData.id)
            }
        }
    }
    // The list's lowest 80 points fade into the pane while more rows lie below, opaque for the
    // last 6, and stop fading once the last row is all in view; the fade takes no clicks.
    Rectangle {
        objectName: "template-list-fade"
        anchors.left: rows.left
        anchors.right: rows.right
        anchors.bottom: rows.bottom
        height: 80
        opacity: rows.contentHeight - (rows.contentY - rows.originY + rows.height) > 0.5 ? 1 : 0
        Behavior on opacity { MotionAnimation { motion: Motion.Appear } }
        gradient: Gradient {
            GradientStop { position: 0; color: Colours.faded(Colours.paper2, 0) }
            GradientStop { position: (80 - 6) / 80; color: Colours.paper2 }
            GradientStop { position: 1; color: Colours.paper2 }
        }
    }

    OwnTemplateMenu {
        id: rowMenu
        objectName: "row-menu"
        view: pane.view
    }
    CopyToYoursMenu {
        id: copyMenu
        objectName: "row-copy-menu"
        view: pane.view
    }
}
