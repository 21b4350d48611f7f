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
    help: editing ? (refusal.length > 0 ? refusal : "Type one to three marks, then press Return. Esc cancels.")
                    : "Then the name, such as " + trigger + "wave." + (trigger === ":" ? "\nAny colon after a space opens the list." : "")
    detailColor: refusal.length > 0 ? Colours.warningText : Colours.inkNote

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
