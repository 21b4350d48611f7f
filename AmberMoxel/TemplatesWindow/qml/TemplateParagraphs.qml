import QtQuick
import AmberMoxel.Kit

// A template's text set as paragraphs in the 20-point serif, 5 apart: an empty line is a clear
// line 25 high; words flow one space width apart on lines 25 high, sharing one baseline, and
// wrap only between words; blanks, fields and section marks are page chips. Screen readers get
// the text on one line.
Column {
    id: root
    // Paragraphs as `TemplatesView.pageParagraphs` gives them, and the text they come from.
    property var paragraphs: []
    property string spoken: ""
    readonly property font serif: Kit.serif(20)
    readonly property real spaceWidth: spaceMetrics.advanceWidth(" ")
    readonly property real textBaseline: Kit.lineBoxBaseline(25, serif)
    spacing: 5
    Accessible.role: Accessible.StaticText
    Accessible.name: spoken
    FontMetrics { id: spaceMetrics; font: root.serif }
    Repeater {
        model: root.paragraphs
        delegate: Flow {
            id: paragraph
            required property var modelData
            objectName: "paragraph"
            // One space between words: the gap after each word, so that lines keep 0 between them;
            // the flow is one space wider, so a word whose text just fits the line stays on it.
            width: root.width + root.spaceWidth
            spacing: 0
            Item {
                // An empty paragraph is a clear line.
                visible: paragraph.modelData.length === 0
                width: 1
                height: visible ? 25 : 0
            }
            Repeater {
                model: paragraph.modelData
                delegate: Item {
                    id: word
                    required property var modelData
                    objectName: "paragraph-word"
                    width: pieces.implicitWidth + root.spaceWidth
                    height: 25
                    Accessible.ignored: true
                    Row {
                        id: pieces
                        Repeater {
                            model: word.modelData
                            delegate: Loader {
                                id: piece
                                required property var modelData
                                y: root.textBaseline - (item ? item.baselineOffset : 0)
                                sourceComponent: piece.modelData.kind === "chip" ? chipPiece : textPiece
                                Component {
                                    id: textPiece
                                    Text {
                                        text: piece.modelData.text
                                        font: {
                                            const weight = piece.modelData.bold ? Font.DemiBold : Font.Normal
                                            const f = piece.modelData.code ? Kit.monoFont(18, weight) : Kit.serif(20, weight, piece.modelData.italic)
                                            f.underline = piece.modelData.link
                                            return f
                                        }
                                        color: Colours.ink
                                        textFormat: Text.PlainText
                                        Accessible.ignored: true
                                    }
                                }
                                Component {
                                    id: chipPiece
                                    BlankChip {
                                        objectName: "paragraph-chip"
                                        text: piece.modelData.text
                                        symbol: piece.modelData.symbol
                                        aside: piece.modelData.aside
                                        style: 2
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
