import QtQuick
import AmberMoxel.Kit
import AmberMoxel.AddOns
import "../../LibraryBrowser/qml"

// The spotlight card under the gallery's header: on the left the extension's symbol, name and
// learn control over its demo line (or its one-line description when it has no demo) and its
// tags; on the right its summary, up to three example chips and "See how it works". A raised card
// that does not react to the pointer; read as one group named for the extension.
PaperCard {
    id: root
    objectName: "spotlight"
    property QtObject stage: null
    readonly property var card: stage ? stage.card : ({})
    readonly property QtObject line: stage ? stage.demoLine : null
    radius: 16
    lift: 2
    implicitHeight: Math.max(256, columns.implicitHeight + 52)
    Accessible.role: Accessible.Grouping
    Accessible.name: "In the spotlight: " + (card.name || "")

    StageColumns {
        id: columns
        x: 30
        y: 26
        width: Math.max(0, root.width - 60)
        gap: 34

        Column {
            id: stageColumn
            spacing: 16
            Row {
                id: header
                objectName: "spotlight-header"
                width: parent.width
                height: 40
                spacing: 12
                SymbolTile {
                    anchors.verticalCenter: parent.verticalCenter
                    symbol: root.card.symbol || "puzzlepiece.extension"
                    side: 40
                    tint: root.card.knows === true ? Colours.copper : "transparent"
                }
                Text {
                    id: title
                    objectName: "spotlight-name"
                    anchors.verticalCenter: parent.verticalCenter
                    width: Math.min(implicitWidth, Math.max(0, header.width - 52 - controls.width - 12))
                    text: root.card.name || ""
                    font: Kit.tracked(Kit.serif(28), -0.56)
                    color: Colours.ink
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                }
                Row {
                    id: controls
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: 12
                    AllowFirst {
                        objectName: "spotlight-allow-first"
                        visible: root.card.allowFirst === true
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    LearnControl {
                        objectName: "spotlight-learn"
                        visible: root.card.allowFirst !== true
                        anchors.verticalCenter: parent.verticalCenter
                        state: root.card.learn || "canLearn"
                        knows: "Knows this"
                        name: root.card.name || ""
                        onTeach: if (root.stage) root.stage.teach()
                    }
                    UnlearnLink {
                        objectName: "spotlight-unlearn"
                        visible: root.card.unlearn === true
                        anchors.verticalCenter: parent.verticalCenter
                        name: root.card.name || ""
                        fromLibrary: root.card.fromLibrary === true
                        place: "this page"
                        onUnlearn: if (root.stage) root.stage.unlearn()
                    }
                }
            }
            DemoLineRow {
                objectName: "spotlight-demo"
                visible: root.line ? root.line.present : false
                width: parent.width
                line: root.line
            }
            Item {
                objectName: "spotlight-line-box"
                visible: root.line ? !root.line.present : true
                width: parent.width
                height: Math.max(52, lineText.implicitHeight)
                Rectangle { anchors.fill: parent; radius: 12; color: Colours.paper2 }
                Text {
                    id: lineText
                    objectName: "spotlight-line"
                    x: 16
                    width: parent.width - 32
                    anchors.verticalCenter: parent.verticalCenter
                    text: root.card.line || ""
                    font: Kit.serif(24)
                    color: Colours.inkNote
                    maximumLineCount: 1
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                }
            }
            Row {
                objectName: "spotlight-tags"
                height: 24
                spacing: 8
                LearnTag {
                    objectName: "spotlight-network"
                    visible: root.card.network === true
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Uses the network"
                    symbol: "network"
                    tone: "plain"
                }
                WhatsNewPill {
                    objectName: "spotlight-whats-new"
                    visible: root.card.update === true
                    anchors.verticalCenter: parent.verticalCenter
                    name: root.card.name || ""
                    version: root.card.version || ""
                    disabled: root.card.installing === true
                    onLearn: if (root.stage) root.stage.update()
                }
            }
        }

        Column {
            id: notes
            spacing: 10
            Text {
                objectName: "spotlight-summary"
                width: parent.width
                text: root.card.summary || ""
                font: Kit.systemFont(14.5)
                color: Colours.inkNote
                wrapMode: Text.Wrap
                maximumLineCount: 4
                elide: Text.ElideRight
                lineHeightMode: Text.FixedHeight
                lineHeight: Kit.defaultLineHeight(font) + 3
                textFormat: Text.PlainText
            }
            Item {
                visible: chipRow.count > 0
                width: parent.width
                height: eyebrow.implicitHeight + 6
                Eyebrow { id: eyebrow; y: 6; text: "Try these"; dot: 2 }
            }
            FlowLayout {
                objectName: "spotlight-chips"
                visible: chipRow.count > 0
                width: parent.width
                spacing: 6
                lineSpacing: 6
                Repeater {
                    id: chipRow
                    model: root.stage ? root.stage.chips : []
                    ExampleChip {
                        required property var modelData
                        required property int index
                        objectName: "example-" + index
                        text: modelData.text
                        chosen: modelData.chosen
                        room: notes.width
                        onActivated: if (root.stage) root.stage.example = index
                    }
                }
            }
            Item {
                width: parent.width
                height: seeHow.implicitHeight + 2
                CopperLink {
                    id: seeHow
                    objectName: "spotlight-see-how"
                    y: 2
                    text: "See how it works"
                    size: 13
                    onClicked: if (root.stage) root.stage.seeHow()
                }
            }
        }
    }
}
