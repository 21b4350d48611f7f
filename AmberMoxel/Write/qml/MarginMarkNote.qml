import QtQuick
import AmberMoxel.Kit

// One mark the scratchpad noticed: the words (struck through when there is a fix), the fix, and
// the kind with its explanation. Pointing at it lights its mark in the writing; a click hands
// the mark to the scratchpad, which applies its fix or opens its card.
Item {
    id: root
    property var marks: null
    property var note: ({})
    readonly property bool hasFix: note.fix !== undefined && note.fix !== ""
    readonly property bool over: hand.hovered
    implicitWidth: 232
    implicitHeight: lines.implicitHeight + 12
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: hasFix ? note.words + ", change to " + note.fix : (note.words || "")
    Accessible.description: note.message || ""
    Accessible.onPressAction: root.take()

    function take() { if (marks) marks.takeNote(note.id) }

    onOverChanged: {
        if (!marks) return
        if (over) marks.lit = note.id
        else if (marks.lit === note.id) marks.lit = ""
    }

    Rectangle {
        anchors.fill: parent
        radius: 9
        color: root.over ? Colours.copperTint(0.12, Colours.look) : "transparent"
    }

    Column {
        id: lines
        x: 9; y: 6
        width: root.width - 18
        spacing: 1
        Row {
            spacing: 5
            Text {
                objectName: "note-words"
                text: root.note.words || ""
                font.family: Kit.serif(16).family
                font.pixelSize: 16
                font.strikeout: root.hasFix
                color: Colours.ink3
                maximumLineCount: 1
                textFormat: Text.PlainText
            }
            Text {
                visible: root.hasFix
                text: "\u2192"
                font: Kit.serif(16)
                color: Colours.ink3
            }
            Text {
                objectName: "note-fix"
                visible: root.hasFix
                text: root.note.fix || ""
                font: Kit.serif(16)
                color: Colours.ink
                maximumLineCount: 1
                textFormat: Text.PlainText
            }
        }
        Text {
            objectName: "note-reason"
            width: lines.width
            text: (root.note.kind || "") + " \u00B7 " + (root.note.message || "")
            font: Kit.systemFont(11.5)
            color: Colours.ink3
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
            textFormat: Text.PlainText
        }
    }

    Hand { id: hand }
    TapHandler { onTapped: root.take() }
}
