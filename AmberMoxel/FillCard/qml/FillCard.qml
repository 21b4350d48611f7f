import QtQuick
import AmberMoxel.Kit
import "../../Overlay/qml"

// The fill card: the trigger and the blank count, the template's text with its blanks, the
// values offered for the blank being filled and the keys that move on or insert.
CardSurface {
    id: cardRoot
    margin: fill ? fill.margin : 24
    implicitWidth: 468 + 2 * margin
    implicitHeight: column.implicitHeight + 2 * margin
    width: implicitWidth
    height: implicitHeight
    Accessible.role: Accessible.Grouping
    Accessible.name: fill ? fill.label : ""

    Column {
        id: column
        width: 468

        // Head: trigger chip, title, "Blank 1 of 3".
        Item {
            width: column.width
            height: 40
            Row {
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                anchors.verticalCenterOffset: 5
                spacing: 9
                TriggerChip {
                    anchors.verticalCenter: parent.verticalCenter
                    prefix: fill ? fill.prefix : ""
                    name: fill ? fill.trigger : ""
                    size: 1
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: text !== ""
                    text: fill ? fill.title : ""
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: Colours.ink
                    elide: Text.ElideRight
                    width: Math.min(implicitWidth, 260)
                }
            }
            Text {
                objectName: "fill-place"
                anchors.right: parent.right
                anchors.rightMargin: 16
                anchors.verticalCenter: parent.verticalCenter
                anchors.verticalCenterOffset: 5
                text: fill ? fill.place : ""
                font: Kit.systemFont(11.5)
                color: Colours.ink4
            }
        }

        // The sentence: one flow of words per line of the template, on lines 26 points high.
        Column {
            id: sentence
            objectName: "fill-sentence"
            x: 16
            width: column.width - 32
            topPadding: 6
            bottomPadding: 12
            spacing: 0
            readonly property font face: Kit.systemFont(13.5)
            TextMetrics { id: space; font: sentence.face; text: " " }
            Repeater {
                model: fill ? fill.paragraphs : []
                delegate: FlowLayout {
                    id: line
                    required property var modelData
                    width: sentence.width
                    spacing: space.advanceWidth
                    lineSpacing: 0
                    lineHeight: 26
                    lineBaseline: Kit.lineBoxBaseline(26, sentence.face)
                    // An empty paragraph is a clear line.
                    Item { visible: line.modelData.length === 0; width: 1; height: 26; baselineOffset: line.lineBaseline }
                    Repeater {
                        model: line.modelData
                        delegate: Row {
                            id: word
                            required property var modelData
                            baselineOffset: Kit.lineBoxBaseline(26, sentence.face)
                            Repeater {
                                model: word.modelData
                                delegate: SentenceItem { room: line.width - x }
                            }
                        }
                    }
                }
            }
        }

        // The list: heading with status, the rows, the hint line.
        Item {
            width: column.width
            height: list.implicitHeight + 10
            Rectangle { width: parent.width; height: 1; color: Colours.hairlineAt(0.12, Colours.look) }
            Column {
                id: list
                x: 6
                y: 4
                width: parent.width - 12
                Item {
                    width: list.width
                    height: 30
                    Row {
                        x: 10
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 8
                        Text {
                            text: fill ? fill.heading : ""
                            font.pixelSize: 11
                            font.weight: Font.DemiBold
                            font.letterSpacing: 0.88
                            color: Colours.ink3
                            Accessible.role: Accessible.Heading
                        }
                        Text {
                            visible: text !== ""
                            text: fill ? fill.hint : ""
                            font: Kit.systemFont(11.5)
                            color: Colours.ink4
                        }
                    }
                    Row {
                        anchors.right: parent.right
                        anchors.rightMargin: 10
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 6
                        visible: statusWords.text !== ""
                        // A small turning ring while the model reads the note (still under
                        // Reduce Motion).
                        Item {
                            id: spinner
                            objectName: "fill-spinner"
                            visible: fill !== null && fill.statusKind === "reading"
                            anchors.verticalCenter: parent.verticalCenter
                            width: 11
                            height: 11
                            Accessible.role: Accessible.Indicator
                            Accessible.name: "Reading"
                            Rectangle {
                                anchors.fill: parent
                                radius: width / 2
                                color: "transparent"
                                border.width: 1.5
                                border.color: Colours.inkTint(0.18, Colours.look)
                            }
                            Rectangle {
                                x: parent.width / 2 - 1.5
                                y: 0
                                width: 3
                                height: 3
                                radius: 1.5
                                color: Colours.ink4
                            }
                            RotationAnimator on rotation {
                                from: 0
                                to: 360
                                duration: 900
                                loops: Animation.Infinite
                                running: spinner.visible && !Appearance.reduceMotion
                            }
                        }
                        SymbolIcon {
                            visible: fill !== null && fill.statusKind === "ready"
                            name: "checkmark"
                            pointSize: 10
                            color: Colours.ink4
                            width: 12
                            height: 12
                        }
                        Text {
                            id: statusWords
                            objectName: "fill-status"
                            text: fill ? fill.status : ""
                            font: Kit.systemFont(11.5)
                            color: Colours.ink4
                        }
                    }
                }
                Repeater {
                    model: fill ? fill.rows : []
                    delegate: Item {
                        id: row
                        required property var modelData
                        required property int index
                        readonly property bool candidate: modelData.kind === "candidate"
                        width: list.width
                        height: 28
                        Accessible.role: candidate ? Accessible.ListItem : Accessible.StaticText
                        Accessible.name: modelData.text || ""
                        Accessible.description: candidate ? (modelData.source || "") : ""
                        Accessible.selected: candidate && modelData.chosen === true
                        Accessible.focusable: false
                        Rectangle {
                            anchors.fill: parent
                            radius: 7
                            visible: row.candidate && area.containsMouse
                            color: Colours.inkTint(0.06, Colours.look)
                        }
                        // A candidate: the checkmark's box, the value, the source words and the digit.
                        Row {
                            visible: row.candidate
                            x: 10
                            width: parent.width - 20
                            height: parent.height
                            spacing: 9
                            Item {
                                width: 14
                                height: parent.height
                                SymbolIcon {
                                    objectName: "fill-row-check"
                                    visible: row.modelData.chosen === true
                                    anchors.centerIn: parent
                                    name: "checkmark"
                                    pointSize: 11
                                    weight: Font.Bold
                                    color: Colours.ink
                                    width: 11
                                    height: 11
                                }
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                width: Math.min(implicitWidth, parent.width - 14 - 3 * parent.spacing - 8
                                                - (source.visible ? source.implicitWidth + parent.spacing : 0)
                                                - (digit.visible ? digit.width + parent.spacing : 0))
                                maximumLineCount: 1
                                elide: Text.ElideRight
                                textFormat: Text.PlainText
                                text: row.candidate ? row.modelData.text || "" : ""
                                font: Kit.systemFont(13.5)
                                color: Colours.ink
                            }
                        }
                        Row {
                            visible: row.candidate
                            anchors.right: parent.right
                            anchors.rightMargin: 10
                            height: parent.height
                            spacing: 9
                            Text {
                                id: source
                                visible: text !== ""
                                anchors.verticalCenter: parent.verticalCenter
                                maximumLineCount: 1
                                text: row.candidate ? row.modelData.source || "" : ""
                                font: Kit.systemFont(12.5)
                                color: Colours.ink4
                            }
                            Text {
                                id: digit
                                visible: text !== ""
                                anchors.verticalCenter: parent.verticalCenter
                                width: Math.max(implicitWidth, 8)
                                horizontalAlignment: Text.AlignRight
                                text: row.candidate ? row.modelData.number || "" : ""
                                font: Kit.systemFont(12.5)
                                color: Colours.ink4
                            }
                        }
                        // The hint under a blank without values.
                        Text {
                            visible: !row.candidate
                            x: row.modelData.kind === "hint" ? 33 : 12
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - x - 12
                            elide: Text.ElideRight
                            text: row.candidate ? "" : row.modelData.text || ""
                            font: Kit.systemFont(13.5)
                            color: row.modelData.kind === "hint" ? Colours.ink3 : Colours.ink
                        }
                        MouseArea {
                            id: area
                            anchors.fill: parent
                            enabled: row.candidate
                            hoverEnabled: true
                            cursorShape: row.candidate ? Qt.PointingHandCursor : Qt.ArrowCursor
                            onClicked: fill.choose(row.index)
                        }
                    }
                }
            }
        }

        // Key bar: tab, return and Insert.
        Item {
            width: column.width
            height: 44
            Rectangle { width: parent.width; height: 1; color: Colours.hairlineAt(0.12, Colours.look) }
            Row {
                x: 16
                anchors.verticalCenter: parent.verticalCenter
                spacing: 14
                Row {
                    spacing: 6
                    KeyCap { key: "tab"; capHeight: 20; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        objectName: "fill-tab"
                        anchors.verticalCenter: parent.verticalCenter
                        text: fill ? fill.tabLabel : ""
                        font.pixelSize: 12
                        color: Colours.ink3
                    }
                }
                Row {
                    spacing: 6
                    KeyCap { key: "return"; capHeight: 20; anchors.verticalCenter: parent.verticalCenter }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "insert"
                        font.pixelSize: 12
                        color: Colours.ink3
                    }
                }
            }
            Rectangle {
                id: insertButton
                objectName: "fill-insert"
                anchors.right: parent.right
                anchors.rightMargin: 10
                anchors.verticalCenter: parent.verticalCenter
                width: insertLabel.implicitWidth + 28
                height: 28
                radius: 10
                color: Colours.copper
                Accessible.role: Accessible.Button
                Accessible.name: "Insert"
                Accessible.onPressAction: fill.insert()
                Text {
                    id: insertLabel
                    anchors.centerIn: parent
                    text: "Insert"
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                    color: Colours.onFill
                }
                Rectangle { anchors.fill: parent; radius: 10; color: Colours.onFill; opacity: press.pressed ? 0.14 : 0 }
                MouseArea {
                    id: press
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: fill.insert()
                }
            }
        }
    }

    // Cut to the card where no compositor blends, the window loses the edge the surface draws
    // just outside the card; the card then draws it inside, blended over its own paper.
    Rectangle {
        objectName: "fill-edge"
        anchors.fill: parent
        visible: fill ? fill.cut : false
        radius: 14
        color: "transparent"
        border.width: 1
        border.color: Qt.tint(Colours.raisedSolid, Colours.edgeAt(0.09, Colours.look))
    }
}
