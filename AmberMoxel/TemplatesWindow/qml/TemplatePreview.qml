import QtQuick
import AmberMoxel.Kit
import AmberMoxel.TemplatesWindow

// A template's text as a card shows it: the brand serif at 14, its blanks, choices, fields and
// section marks as chips, in lines of 23 points on one baseline, cut after `lines` lines with an
// ellipsis (only the words that can show are made). `words` come from the view's `previewWords`;
// `spoken` is the text on one line.
ClampedParagraph {
    id: preview
    property var words: []
    property string spoken
    readonly property font face: Kit.serif(14)
    spacing: metrics.advanceWidth(" ")
    lineHeight: 23
    lineBaseline: metrics.ascent + (23 - (metrics.ascent + metrics.descent)) / 2
    Accessible.role: Accessible.StaticText
    Accessible.name: spoken

    FontMetrics { id: metrics; font: preview.face }

    Text {
        objectName: "ellipsis"
        text: "\u2026"
        font: preview.face
        color: Colours.ink2
        textFormat: Text.PlainText
    }
    Repeater {
        // Only the words the clamped lines can show, and one past them: a long template makes no
        // item for words that would never be drawn.
        model: preview.enough(preview.words, preview.face, preview.width, preview.lines)
        // One word: a styled text when it is only text, else its pieces side by side on the
        // serif's baseline.
        Item {
            id: word
            required property var modelData
            readonly property bool plain: modelData.pieces.length === 0
            implicitWidth: plain ? styled.implicitWidth : pieces.item ? pieces.item.implicitWidth : 0
            implicitHeight: preview.lineHeight
            baselineOffset: metrics.ascent
            Text {
                id: styled
                visible: word.plain
                text: word.plain ? word.modelData.styled : ""
                font: preview.face
                color: Colours.ink2
                textFormat: Text.StyledText
            }
            Loader {
                id: pieces
                active: !word.plain
                sourceComponent: Row {
                    Repeater {
                        model: word.modelData.pieces
                        Loader {
                            required property var modelData
                            readonly property var piece: modelData
                            y: item ? metrics.ascent - item.baselineOffset : 0
                            sourceComponent: piece.kind === "chip" ? chipPiece : textPiece
                        }
                    }
                }
            }
        }
    }
    Component {
        id: textPiece
        Text {
            readonly property var piece: parent ? parent.piece : ({})
            text: piece.text || ""
            font: piece.code ? Kit.monoFont(12.6, piece.bold ? Font.DemiBold : Font.Normal)
                             : Kit.serif(14, piece.bold ? Font.DemiBold : Font.Normal, piece.italic === true)
            color: Colours.ink2
            textFormat: Text.PlainText
            // A link's words, underlined.
            Rectangle { visible: parent.piece.link === true; y: parent.baselineOffset + 2; width: parent.width; height: 1; color: Colours.ink2 }
        }
    }
    Component {
        id: chipPiece
        BlankChip {
            readonly property var piece: parent ? parent.piece : ({})
            text: piece.text || ""
            symbol: piece.symbol || ""
            aside: piece.aside || ""
            style: 0
        }
    }
}
