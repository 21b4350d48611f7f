import QtQuick
import AmberMoxel.Kit

// "Emoji trigger": a pop-up of the common runs of marks and the user's own, whose "Other…" turns
// the pill in place into a chip to type one to three marks in (Return saves, Escape cancels,
// leaving the field saves good marks and drops the rest); "Reset" puts back "::". Disabled, with
// the company's line, while the managed file fixes the trigger.
ChoiceRow {
    id: row
    objectName: "emoji-trigger-row"
    property bool editing: false
    property string draft: ""
    readonly property string trigger: keyboardCard ? keyboardCard.trigger : "::"
    readonly property string refusal: editing && keyboardCard ? keyboardCard.triggerRefusal(draft) : ""
    setting: "emojiTrigger"
    help: editing ? (refusal.length > 0 ? refusal : "Type one to three marks, then press Return. Esc cancels.") : ""
    detailColor: refusal.length > 0 ? Colours.warningText : Colours.inkNote
    // Not editing: the trigger shown as typed, in a chip before a name, read as one line.
    detailContent: editing || fixed ? null : example

    Component {
        id: example
        Column {
            spacing: 0
            Row {
                objectName: "trigger-example"
                // One detail line tall, as the hint that stands here while editing, so the row
                // keeps its height; the chip stands a point over above and below.
                height: 20
                spacing: 5
                Accessible.role: Accessible.StaticText
                Accessible.name: "Then the name, such as " + Kit.triggerSpoken(row.trigger, "wave").replace(/^Shortcut /, "")
                                 + " \uD83D\uDC4B"
                Text {
                    y: exampleChip.y + exampleChip.baselineOffset - baselineOffset
                    text: "Then the name, such as"
                    font: Kit.systemFont(13)
                    color: Colours.inkNote
                    textFormat: Text.PlainText
                    Accessible.ignored: true
                }
                TriggerChip {
                    id: exampleChip
                    objectName: "example-chip"
                    prefix: row.trigger
                    name: "wave"
                    y: (20 - height) / 2
                    size: 1
                    onBaseline: true
                    Accessible.ignored: true
                }
                Text {
                    y: exampleChip.y + exampleChip.baselineOffset - baselineOffset
                    text: "\uD83D\uDC4B"
                    font: Kit.systemFont(13)
                    textFormat: Text.PlainText
                    Accessible.ignored: true
                }
            }
            TopicDetail {
                objectName: "colon-note"
                width: parent.width
                text: row.trigger === ":" ? "Any colon after a space opens the list." : ""
            }
        }
    }

    CopperLink {
        objectName: "trigger-reset"
        visible: !row.editing && !row.fixed && row.trigger !== "::"
        text: "Reset"
        anchors.verticalCenter: parent.verticalCenter
        onClicked: if (keyboardCard) keyboardCard.resetTrigger()
    }
    Item {
        width: 176
        height: 28
        anchors.verticalCenter: parent.verticalCenter
        PopUpMenu {
            id: pill
            objectName: "emoji-trigger"
            visible: !row.editing
            width: 176
            fills: true
            label: "Emoji trigger"
            chip: row.trigger
            entries: keyboardCard ? keyboardCard.triggerEntries : []
            selection: row.trigger
            onPicked: value => {
                // Picking writes `selection`; it follows the trigger in force again.
                pill.selection = Qt.binding(function() { return row.trigger })
                if (value === "") {
                    row.draft = ""
                    row.editing = true
                } else if (keyboardCard) {
                    keyboardCard.pickTrigger(value)
                }
            }
        }
        Loader {
            objectName: "trigger-editor"
            active: row.editing
            sourceComponent: PopUpPill {
                width: 176
                fills: true
                marked: true
                Accessible.role: Accessible.Grouping
                Accessible.name: "Emoji trigger"
                MarksField {
                    objectName: "marks-field"
                    text: row.draft
                    refused: row.refusal.length > 0
                    anchors.verticalCenter: parent.verticalCenter
                    onEdited: value => { row.draft = value }
                    onReturned: field => { if (keyboardCard && keyboardCard.commitTrigger(row.draft)) { field.done = true; row.editing = false } }
                    onEscaped: row.editing = false
                    onBlurred: { if (keyboardCard) keyboardCard.finishTrigger(row.draft); row.editing = false }
                }
                Text {
                    width: 176 - 6 - 41 - 6 - 6 - 10 - 10
                    text: "Custom"
                    font: Kit.systemFont(13)
                    color: Colours.ink
                    elide: Text.ElideRight
                    textFormat: Text.PlainText
                    anchors.verticalCenter: parent.verticalCenter
                    Accessible.ignored: true
                }
                PopUpChevron { anchors.verticalCenter: parent.verticalCenter }
            }
        }
    }
}
