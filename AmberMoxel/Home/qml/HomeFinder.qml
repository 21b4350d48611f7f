import QtQuick
import AmberMoxel.Kit
import "../../Ghost/qml" as GhostViews

// The Home finder: the field, a pill in which a few typed letters find an action, a template,
// a setting, an add-on or an application, with the best match's rest in grey after the text and
// a card of results (or of nothing found, with examples) under it. The pill and its card are
// 580 points wide (narrower only when the page is).
Item {
    id: page
    property var pageModel: null
    readonly property real pillWidth: Math.min(580, width)
    implicitHeight: finder.height

    Item {
        id: finder
        objectName: "home-finder"
        width: page.pillWidth
        height: 52

        PaperSurface {
            capsule: true
            fill: Colours.paper
            edge: Colours.edgeAt(0.08, Colours.look)
            shadowY: 10; shadowBlur: 26; shadowAlpha: 0.1
        }
        Row {
            x: 18
            width: finder.width - 38
            anchors.verticalCenter: parent.verticalCenter
            spacing: 10
            SymbolIcon {
                anchors.verticalCenter: parent.verticalCenter
                name: "magnifyingglass"
                pointSize: 14
                color: Colours.ink3
                Accessible.ignored: true
            }
            GhostViews.GhostField {
                id: field
                objectName: "find-field"
                anchors.verticalCenter: parent.verticalCenter
                width: parent.width - 24 - 10 - (tabCap.visible ? tabCap.width + 10 : 0)
                fieldModel: page.pageModel ? page.pageModel.field : null
                font: Kit.systemFont(16)
                Component.onCompleted: {
                    if (page.pageModel) page.pageModel.guardEscape(editor)
                    // The field reads as an editable text, with its text, over the accessibility bus.
                    editor.Accessible.role = Accessible.EditableText
                    editor.activeFocusOnTab = true
                    // The kit's colours, which follow the window's appearance.
                    editor.color = Qt.binding(function () { return Colours.ink })
                    textView.guessColor = Qt.binding(function () { return Colours.ghost })
                }
            }
            KeyCap {
                id: tabCap
                objectName: "find-tab"
                anchors.verticalCenter: parent.verticalCenter
                visible: page.pageModel !== null && page.pageModel.cardShown && page.pageModel.guess !== ""
                key: "tab"
                capHeight: 30
                width: Math.max(40, implicitWidth)
                Accessible.ignored: true
            }
        }
        HoverHandler { cursorShape: Qt.IBeamCursor }
        TapHandler { onTapped: field.editor.forceActiveFocus() }
    }

    // The results, or nothing found with examples, hanging under the field. It fades in and out
    // with the panel motion (at once under Reduce Motion); a card on its way out takes no clicks.
    Rectangle {
        id: card
        objectName: "find-card"
        readonly property bool open: page.pageModel !== null && page.pageModel.cardShown
        opacity: open ? 1 : 0
        visible: open || opacity > 0
        enabled: open
        Behavior on opacity { MotionAnimation { motion: Motion.Panel } }
        y: finder.height + 8
        width: page.pillWidth
        height: body.height + keys.height
        radius: 14
        color: Colours.raisedSolid
        border.color: Colours.edgeAt(0.08, Colours.look)
        clip: true
        Accessible.role: Accessible.List
        Accessible.name: "Results"
        Accessible.description: page.pageModel ? page.pageModel.cardSummary : ""

        Column {
            id: body
            width: card.width
            // The rows: at most six show at a time.
            ListView {
                id: rows
                objectName: "find-rows"
                visible: page.pageModel !== null && page.pageModel.results.length > 0
                width: card.width
                height: visible ? Math.min(count, 6) * 32 + 12 : 0
                topMargin: 6
                bottomMargin: 6
                clip: true
                interactive: count > 6
                model: page.pageModel ? page.pageModel.results : []
                currentIndex: page.pageModel ? page.pageModel.chosen : 0
                // The chosen row stays in sight as the arrows move it past the sixth.
                onCurrentIndexChanged: if (currentIndex >= 0) positionViewAtIndex(currentIndex, ListView.Contain)
                // The highlight moves to the chosen row with the panel motion.
                highlightMoveVelocity: -1
                highlightMoveDuration: Appearance.reduceMotion ? 0 : Motion.seconds(Motion.Panel) * 1000 * Appearance.motionPace
                // A row in focus keeps the card open when the field loses the focus to it.
                onActiveFocusChanged: if (page.pageModel) page.pageModel.cardFocus(activeFocus)
                highlight: Rectangle {
                    width: rows.width - 12
                    x: 6
                    radius: 7
                    color: Colours.copper
                }
                delegate: Item {
                    id: row
                    required property var modelData
                    required property int index
                    readonly property bool chosen: index === rows.currentIndex
                    width: rows.width
                    height: 32
                    Accessible.role: Accessible.ListItem
                    Accessible.name: modelData.spoken
                    Accessible.selected: chosen
                    Rectangle {
                        x: 6; width: parent.width - 12; height: parent.height
                        radius: 7
                        color: hover.hovered && !row.chosen ? Colours.inkTint(0.06, Colours.look) : "transparent"
                    }
                    Row {
                        x: 16
                        width: parent.width - 32
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 10
                        SymbolTile {
                            anchors.verticalCenter: parent.verticalCenter
                            symbol: row.modelData.symbol
                            side: 22
                        }
                        // The title on one line, what matches the text in the semibold weight;
                        // a title too long for the row ends in an ellipsis.
                        Row {
                            id: titleRow
                            objectName: "find-row-title"
                            readonly property color ink: row.chosen ? Colours.onFill : Colours.ink
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - 32 - 20 - (placeText.visible ? placeText.implicitWidth : chip.implicitWidth)
                            Text {
                                width: Math.min(implicitWidth, titleRow.width)
                                text: row.modelData.before
                                font: Kit.systemFont(13.5)
                                color: titleRow.ink
                                Behavior on color { MotionColorAnimation { motion: Motion.Panel } }
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                textFormat: Text.PlainText
                                Accessible.ignored: true
                            }
                            Text {
                                id: matched
                                objectName: "find-row-match"
                                width: Math.min(implicitWidth, Math.max(0, titleRow.width - x))
                                visible: text !== "" && titleRow.width - x >= 1
                                text: row.modelData.match
                                font: Kit.systemFont(13.5, Font.DemiBold)
                                color: titleRow.ink
                                Behavior on color { MotionColorAnimation { motion: Motion.Panel } }
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                textFormat: Text.PlainText
                                Accessible.ignored: true
                            }
                            Text {
                                width: Math.min(implicitWidth, Math.max(0, titleRow.width - x))
                                visible: text !== "" && titleRow.width - x >= 1
                                text: row.modelData.after
                                font: Kit.systemFont(13.5)
                                color: titleRow.ink
                                Behavior on color { MotionColorAnimation { motion: Motion.Panel } }
                                elide: Text.ElideRight
                                maximumLineCount: 1
                                textFormat: Text.PlainText
                                Accessible.ignored: true
                            }
                        }
                        Text {
                            id: placeText
                            anchors.verticalCenter: parent.verticalCenter
                            visible: row.modelData.shortcut === ""
                            text: row.modelData.place
                            font: Kit.systemFont(12.5)
                            color: row.chosen ? Colours.faded(Colours.onFill, 0.8) : Colours.ink4
                            Behavior on color { MotionColorAnimation { motion: Motion.Panel } }
                            textFormat: Text.PlainText
                            Accessible.ignored: true
                        }
                        TriggerChip {
                            id: chip
                            anchors.verticalCenter: parent.verticalCenter
                            visible: row.modelData.shortcut !== ""
                            prefix: page.pageModel ? page.pageModel.templatePrefix : ""
                            name: row.modelData.shortcut
                            Accessible.ignored: true
                        }
                    }
                    HoverHandler { id: hover }
                    Hand { }
                    ActionArea {
                        objectName: "find-row-action"
                        x: 6
                        width: parent.width - 12
                        anchors.fill: undefined
                        height: parent.height
                        cornerRadius: 7
                        onActivated: page.pageModel.choose(row.index)
                    }
                }
            }
            // Nothing found.
            Column {
                objectName: "find-nothing"
                visible: page.pageModel !== null && page.pageModel.results.length === 0
                x: 16
                width: card.width - 32
                topPadding: 14
                bottomPadding: 14
                spacing: 4
                Text {
                    objectName: "find-nothing-title"
                    width: parent.width
                    text: page.pageModel ? page.pageModel.nothingTitle : ""
                    font: Kit.systemFont(14, Font.DemiBold)
                    color: Colours.ink
                    elide: Text.ElideMiddle
                    textFormat: Text.PlainText
                }
                Text {
                    objectName: "find-searched"
                    width: parent.width
                    text: page.pageModel ? page.pageModel.searchedLine : ""
                    font: Kit.systemFont(13)
                    color: Colours.inkNote
                    wrapMode: Text.Wrap
                    textFormat: Text.PlainText
                }
                Row {
                    visible: page.pageModel !== null && page.pageModel.examples.length > 0
                    topPadding: 6
                    spacing: 8
                    Text {
                        // Centred on the examples, below the row's top padding.
                        anchors.verticalCenter: parent.verticalCenter
                        anchors.verticalCenterOffset: parent.topPadding / 2
                        text: "Try"
                        font: Kit.systemFont(13)
                        color: Colours.inkNote
                    }
                    Repeater {
                        model: page.pageModel ? page.pageModel.examples : []
                        Item {
                            id: example
                            required property var modelData
                            required property int index
                            width: exampleChip.visible ? exampleChip.width : pill.implicitWidth
                            height: 24
                            Accessible.role: Accessible.Button
                            Accessible.name: "Try " + modelData.title
                            TriggerChip {
                                id: exampleChip
                                anchors.verticalCenter: parent.verticalCenter
                                visible: example.modelData.shortcut !== ""
                                prefix: page.pageModel ? page.pageModel.templatePrefix : ""
                                name: example.modelData.shortcut
                                Accessible.ignored: true
                            }
                            SettingsPill {
                                id: pill
                                objectName: "find-example-pill"
                                anchors.verticalCenter: parent.verticalCenter
                                visible: !exampleChip.visible
                                text: example.modelData.title
                                fill: Colours.inkTint(0.07, Colours.look)
                                color: Colours.ink2
                                Accessible.ignored: true
                            }
                            Hand { }
                            TapHandler { onTapped: page.pageModel.tryExample(example.index) }
                        }
                    }
                }
            }
        }
        // The keys of the card along its foot.
        Rectangle {
            id: keys
            objectName: "find-keys"
            y: body.height
            width: card.width
            height: 40
            color: Colours.paper2
            Row {
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 18
                Repeater {
                    model: rows.visible ? [{ keys: "\u2191\u2193", label: "choose" }, { keys: "\u21A9", label: "open" }]
                                        : [{ keys: "esc", label: "close" }]
                    Row {
                        required property var modelData
                        spacing: 8
                        KeyCombo {
                            anchors.verticalCenter: parent.verticalCenter
                            label: parent.modelData.keys
                            capHeight: 22
                        }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: parent.modelData.label
                            font: Kit.systemFont(12)
                            color: Colours.ink2
                        }
                    }
                }
            }
            Text {
                objectName: "find-found"
                visible: rows.visible
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                text: page.pageModel ? page.pageModel.found : ""
                font: Kit.systemFont(12)
                color: Colours.ink3
            }
        }
    }
}
