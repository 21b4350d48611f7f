import QtQuick
import QtQuick.Controls.Basic as Controls
import AmberMoxel.Kit

// The trash of an own template's card: shown while the pointer is over the card or the question
// is open; a click asks "Delete “…”?" under it, and only the question's Delete calls `deleted`.
// Escape cancels, Return deletes; it is never reached with Tab.
Item {
    id: trash
    property bool over: false
    property string question
    property string label
    readonly property bool asking: question.item ? question.item.visible : false
    readonly property bool shown: over || asking
    signal deleted()

    width: 28
    height: 28
    opacity: shown ? 1 : 0
    Behavior on opacity { MotionAnimation { motion: Motion.Appear } }
    Accessible.role: Accessible.Button
    Accessible.name: trash.label
    Accessible.onPressAction: trash.openQuestion()

    // Made only while it shows; hidden, it lets clicks through to the card.
    Loader {
        anchors.fill: parent
        active: trash.shown
        sourceComponent: Item {
            Pressable {
                anchors.fill: parent
                scaleWhilePressed: 0.97
                // Over the card's own press: a click here asks, and never opens the template.
                exclusive: true
                onClicked: trash.openQuestion()
                SymbolIcon {
                    anchors.centerIn: parent
                    name: "trash"
                    pointSize: 12
                    weight: Font.Medium
                    color: trash.asking ? Colours.danger : Colours.ink3
                }
            }
            Hand { }
            HoverHandler { id: hover }
            ToolTipText { shown: hover.hovered && !trash.asking; text: trash.label }
        }
    }

    property bool asked: false
    function openQuestion() {
        trash.asked = true
        if (question.item) question.item.open()
    }
    function cancel() { if (question.item) question.item.close() }
    function confirm() {
        if (question.item) question.item.close()
        trash.deleted()
    }

    // The question, under the button, made when first asked; Escape or a click elsewhere
    // closes it.
    Loader {
        id: question
        active: trash.asked
        sourceComponent: Controls.Popup {
            objectName: "trash-question"
            x: trash.width - width
            y: trash.height + 6
            width: 300
            padding: 16
            focus: true
            closePolicy: Controls.Popup.CloseOnEscape | Controls.Popup.CloseOnPressOutside
            background: PaperSurface { cornerRadius: 12; fill: Colours.paper; edge: Colours.edge; shadowY: 8; shadowBlur: 24; shadowColor: Colours.shadow(0.14, Colours.look) }
            contentItem: Column {
                spacing: 12
                focus: true
                Keys.onReturnPressed: trash.confirm()
                Keys.onEnterPressed: trash.confirm()
                Accessible.role: Accessible.Dialog
                Accessible.name: trash.question
                Column {
                    width: parent.width
                    spacing: 4
                    Text { objectName: "trash-question-text"; width: parent.width; wrapMode: Text.Wrap; text: trash.question; font: Kit.systemFont(13.5, Font.DemiBold); color: Colours.ink; textFormat: Text.PlainText }
                    Text { width: parent.width; wrapMode: Text.Wrap; text: "It can\u2019t be brought back, and its earlier versions go with it."; font: Kit.systemFont(12.5); color: Colours.ink2; textFormat: Text.PlainText }
                }
                Row {
                    anchors.right: parent.right
                    spacing: 8
                    BrandButton { objectName: "trash-cancel"; text: "Cancel"; kind: 1; onClicked: trash.cancel() }
                    BrandButton { objectName: "trash-delete"; text: "Delete"; kind: 1; labelColor: Colours.danger; onClicked: trash.confirm() }
                }
            }
            Component.onCompleted: open()
        }
    }
}
