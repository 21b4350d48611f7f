import QtQuick
import AmberMoxel.Kit
import AmberMoxel.MarkCanvas
import AmberMoxel.Mascot

// The card or tip of one mark, with room for its shadow around it (12 above, 30 on the sides,
// 40 below). A card: the kind's label, the reason, the suggestions as chips, the key hints and the
// links. A tip: a bubble whose arrow points at the word, the mascot, a title and what the keys do.
// It never takes the keyboard; the owner is told of every chip, link and the pointer.
Item {
    id: root
    // {mode: "card"|"tip", kind, kindLabel, body, chips: [{text, first, spoken}], actionTitle,
    //  links: [name], hints: [{key, label}], title, sentence, arrowX, pointsUp, spoken}
    property var view: ({ mode: "card", chips: [], links: [], hints: [] })
    // Cut to its surface (no compositor): the surface is drawn solid.
    property bool shaped: false
    // The user's icon choice (`wearing`): the tip's mascot wears the picked icon.
    property QtObject iconChoice: null
    signal chip(int index)
    signal link(int index)
    signal extra()
    signal closeTip()
    signal pointer(bool on)

    readonly property bool tip: view.mode === "tip"
    readonly property var chips: view.chips || []
    readonly property var links: view.links || []
    readonly property var hints: view.hints || []
    // The palette's name for the colour of the kind's marks; spelling and grammar (and a fix)
    // are copper.
    readonly property string markColour: ({
        punctuation: "markPunctuation",
        repetition: "markRepetition",
        passiveVoice: "markPassive",
        cliche: "markCliche",
        inclusive: "markInclusive",
        custom: "markCustom"
    })[view.kind || ""] || ""

    implicitWidth: 30 + 340 + 30
    implicitHeight: 12 + (tip ? tipFace.height : cardFace.height) + 40

    HoverHandler { onHoveredChanged: root.pointer(hovered) }

    FontMetrics { id: reasonMetrics; font: Kit.systemFont(13.5) }
    FontMetrics { id: sentenceMetrics; font: Kit.systemFont(12.5) }

    Item {
        id: cardFace
        objectName: "cardFace"
        visible: !root.tip
        x: 30
        y: 12
        width: 340
        height: body.height + (bar.visible ? bar.height : 14)
        Accessible.role: Accessible.Grouping
        Accessible.name: root.view.spoken || ""

        RaisedSurface {
            cornerRadius: 14
            solid: root.shaped
            edge: Colours.edgeAt(0.09, Colours.look)
            shadowY: 18
            shadowBlur: 46
            shadowAlpha: 0.22
        }

        // Measured from its parts at once (positioners lay out later), so the window is sized
        // right on the first show.
        Item {
            id: body
            x: 14
            y: 13
            width: parent.width - 28
            height: chipRow.visible ? chipRow.y + chipRow.height + 14 : reasonText.y + reasonText.height + 14

            Row {
                id: kindRow
                height: 16
                spacing: 7
                // A sample of the kind's mark for a 9 pt font: grammar's dashes, every other
                // kind's swipe, in the kind's colour; from x 2.5 to 3.5 short of the right edge,
                // its centre line across the middle (0.6 under the box's foot).
                PencilStrokes {
                    objectName: "markSample"
                    width: 18
                    height: 14
                    anchors.verticalCenter: parent.verticalCenter
                    boxes: [Qt.rect(2.5, 0, width - 6, height / 2 - 0.6)]
                    pointSize: 9
                    dashed: root.view.kind === "grammar"
                    color: root.markColour !== ""
                           ? Colours.named(root.markColour, Colours.look)
                           : Colours.faded(Colours.copper, 0.92)
                    thinnest: 1
                    below: true
                    Accessible.ignored: true
                }
                Text {
                    objectName: "kindLabel"
                    anchors.verticalCenter: parent.verticalCenter
                    text: (root.view.kindLabel || "").toUpperCase()
                    font: Kit.tracked(Kit.systemFont(11.5, Font.DemiBold), 0.95)
                    color: Colours.ink2
                    textFormat: Text.PlainText
                }
            }
            Text {
                id: reasonText
                objectName: "reason"
                y: kindRow.height + 8
                width: parent.width
                text: root.view.body || ""
                font: Kit.systemFont(13.5)
                // Two points between lines.
                lineHeightMode: Text.FixedHeight
                lineHeight: reasonMetrics.lineSpacing + 2
                color: Colours.ink
                wrapMode: Text.Wrap
                textFormat: Text.PlainText
            }
            Row {
                id: chipRow
                objectName: "chips"
                visible: root.chips.length > 0 || !!root.view.actionTitle
                y: reasonText.y + reasonText.height + 8 + 2
                height: 30
                spacing: 6
                Repeater {
                    model: root.chips
                    Item {
                        id: chipItem
                        required property var modelData
                        required property int index
                        objectName: "chip" + index
                        // A suggestion too long for the card ends in an ellipsis at its edge.
                        width: Math.max(0, Math.min(chipText.implicitWidth + 22, body.width - x))
                        height: 30
                        Accessible.role: Accessible.Button
                        Accessible.name: modelData.spoken
                        Accessible.onPressAction: root.chip(chipItem.index)
                        Rectangle {
                            anchors.fill: parent
                            radius: 8
                            color: chipItem.modelData.first
                                   ? Colours.copperTint(chipHover.hovered ? 0.18 : 0.12, Colours.look)
                                   : Colours.inkTint(chipHover.hovered ? 0.05 : 0, Colours.look)
                            border.width: chipItem.modelData.first ? 0 : 1
                            border.color: Colours.hairlineAt(chipHover.hovered ? 0.22 : 0.14, Colours.look)
                        }
                        Text {
                            id: chipText
                            anchors.centerIn: parent
                            width: Math.min(implicitWidth, Math.max(0, chipItem.width - 22))
                            text: chipItem.modelData.text
                            font: Kit.serif(16)
                            color: Colours.ink
                            maximumLineCount: 1
                            elide: Text.ElideRight
                            textFormat: Text.PlainText
                        }
                        HoverHandler { id: chipHover; cursorShape: Qt.PointingHandCursor }
                        TapHandler { onTapped: root.chip(chipItem.index) }
                    }
                }
                BrandButton {
                    objectName: "extraAction"
                    visible: !!root.view.actionTitle
                    text: root.view.actionTitle || ""
                    kind: 1
                    size: 1
                    activeFocusOnTab: false
                    onClicked: root.extra()
                }
            }
        }

        // The key bar along the card's foot: the hints 16 from the leading edge (8 between a cap
        // and its label, 18 between hints) and the links 14 from the trailing one, on the second
        // paper under a hairline, its lower corners the card's.
        Item {
            id: bar
            objectName: "keyBar"
            anchors.top: body.bottom
            width: parent.width
            height: 40
            visible: root.links.length > 0
            Item {
                anchors.fill: parent
                clip: true
                Rectangle {
                    objectName: "keyBarPaper"
                    y: -14
                    width: parent.width
                    height: parent.height + 14
                    radius: 14
                    color: Colours.paper2
                }
            }
            Rectangle {
                objectName: "keyBarRule"
                width: parent.width
                height: 1
                color: Colours.hairline
            }
            Row {
                objectName: "keyHints"
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 8
                Repeater {
                    model: root.hints
                    Row {
                        id: hint
                        required property var modelData
                        required property int index
                        leftPadding: index > 0 ? 10 : 0
                        spacing: 8
                        KeyCap { key: hint.modelData.key; anchors.verticalCenter: parent.verticalCenter }
                        Text {
                            anchors.verticalCenter: parent.verticalCenter
                            text: hint.modelData.label
                            font: Kit.systemFont(12.5, Font.Medium)
                            color: Colours.ink2
                            textFormat: Text.PlainText
                        }
                    }
                }
            }
            Row {
                anchors.right: parent.right
                anchors.rightMargin: 14
                anchors.verticalCenter: parent.verticalCenter
                spacing: 14
                Repeater {
                    model: root.links
                    Item {
                        id: linkItem
                        required property string modelData
                        required property int index
                        width: copperLink.implicitWidth
                        height: copperLink.implicitHeight
                        CopperLink {
                            id: copperLink
                            objectName: "link" + linkItem.index
                            text: linkItem.modelData
                            size: 13
                            activeFocusOnTab: false
                            onClicked: root.link(linkItem.index)
                        }
                    }
                }
            }
        }
    }

    Item {
        id: tipFace
        objectName: "tipFace"
        visible: root.tip
        x: 30
        y: 12
        width: 340
        height: tipRow.height + 28 + 8
        Accessible.role: Accessible.Grouping
        Accessible.name: root.view.spoken || ""

        Item {
            id: bubble
            objectName: "tipBubble"
            y: root.view.pointsUp === false ? 0 : 8
            width: parent.width
            height: parent.height - 8
            RaisedSurface {
                cornerRadius: 14
                solid: root.shaped
                edge: Colours.edgeAt(0.07, Colours.look)
                shadowY: 12
                shadowBlur: 32
                shadowAlpha: 0.16
            }
            Rectangle {
                objectName: "arrow"
                width: 12
                height: 12
                rotation: 45
                color: Colours.raisedSolid
                x: (root.view.arrowX || 28) - width / 2
                y: root.view.pointsUp === false ? parent.height - height / 2 : -height / 2
            }
            Row {
                id: tipRow
                x: 14
                y: 14
                width: parent.width - 14 - 40
                height: Math.max(tipMascot.height + 2, tipTitleText.height + 3 + tipSentenceText.height)
                spacing: 12
                MoxelFigure {
                    id: tipMascot
                    objectName: "tipMascot"
                    y: 2
                    width: implicitWidth
                    height: implicitHeight
                    place: "tip"
                    mood: "done"
                    wearing: root.iconChoice ? root.iconChoice.wearing : "AppIcon"
                }
                Column {
                    width: tipRow.width - tipMascot.width - tipRow.spacing
                    spacing: 3
                    Text {
                        id: tipTitleText
                        objectName: "tipTitle"
                        width: parent.width
                        text: root.view.title || ""
                        font: Kit.systemFont(13.5, Font.DemiBold)
                        color: Colours.ink
                        wrapMode: Text.Wrap
                        textFormat: Text.PlainText
                    }
                    Text {
                        id: tipSentenceText
                        objectName: "tipSentence"
                        width: parent.width
                        text: root.view.sentence || ""
                        font: Kit.systemFont(12.5)
                        // Two points between lines.
                        lineHeightMode: Text.FixedHeight
                        lineHeight: sentenceMetrics.lineSpacing + 2
                        color: Colours.ink2
                        wrapMode: Text.Wrap
                        textFormat: Text.StyledText
                    }
                }
            }
            Item {
                objectName: "closeTip"
                anchors.right: parent.right
                anchors.top: parent.top
                width: 40
                height: 40
                Accessible.role: Accessible.Button
                Accessible.name: "Close tip"
                Accessible.onPressAction: root.closeTip()
                Rectangle {
                    anchors.centerIn: parent
                    width: 20
                    height: 20
                    radius: 10
                    color: Colours.inkTint(0.07, Colours.look)
                    Text {
                        anchors.centerIn: parent
                        text: "\u00D7"
                        font: Kit.systemFont(12, Font.Bold)
                        color: Colours.ink2
                        textFormat: Text.PlainText
                    }
                }
                HoverHandler { cursorShape: Qt.PointingHandCursor }
                TapHandler { onTapped: root.closeTip() }
            }
        }
    }
}
