import QtQuick
import AmberMoxel.Kit

// A built-in model's card: marker, name and the "Recommended" pill, the summary, then its size
// (or "Downloaded") and the memory it wants. Disabled while a download runs.
Item {
    id: card
    property var row: ({})
    property bool disabled: false
    signal chosen()
    // Cards side by side stand as tall as the tallest: it sets `matchHeight`.
    readonly property real naturalHeight: column.implicitHeight + 28
    property real matchHeight: 0
    height: Math.max(naturalHeight, matchHeight)
    enabled: !disabled
    opacity: disabled && !row.chosen ? 0.5 : 1
    objectName: "model-card-" + (row.id || "")
    Accessible.role: Accessible.RadioButton
    Accessible.name: (row.name || "") + ", " + (row.summary || "")
    Accessible.checked: row.chosen === true
    Accessible.onPressAction: card.chosen()
    activeFocusOnTab: true
    Keys.onSpacePressed: card.chosen()

    PaperCard {
        id: paper
        anchors.fill: parent
        radius: 16
        lift: 1
        selected: card.row.chosen === true
    }
    Column {
        id: column
        x: 16
        y: 14
        width: card.width - 32
        spacing: 4
        // The name wraps, and the pill goes under it when both don't fit on one line.
        Item {
            width: parent.width
            height: Math.max(22, title.implicitHeight)
            StepMarker { y: 11 - height / 2; current: card.row.chosen === true }
            Flow {
                id: title
                x: 30
                width: parent.width - 30
                spacing: 8
                Text {
                    width: Math.min(implicitWidth, title.width)
                    wrapMode: Text.Wrap
                    text: card.row.name || ""
                    font: Kit.systemFont(15, Font.DemiBold)
                    color: Colours.ink
                    textFormat: Text.PlainText
                }
                SettingsPill {
                    visible: card.row.recommended === true
                    text: "Recommended"
                    fill: Colours.inkTint(0.07, Colours.look)
                    color: Colours.ink2
                }
            }
        }
        Text { x: 30; width: parent.width - 30; wrapMode: Text.Wrap; text: card.row.summary || ""; font: Kit.systemFont(13.5); color: Colours.ink2; textFormat: Text.PlainText }
        Column {
            x: 30
            topPadding: 2
            spacing: 1
            Text {
                width: column.width - 30
                wrapMode: Text.Wrap
                text: card.row.installed ? "Downloaded" : (card.row.sizeText || "")
                font: Kit.monoFont(12)
                color: card.row.installed ? Colours.successText : Colours.ink3
                textFormat: Text.PlainText
            }
            Text { width: column.width - 30; wrapMode: Text.Wrap; text: card.row.memoryLine || ""; font: Kit.systemFont(12); color: Colours.ink3; textFormat: Text.PlainText }
        }
    }
    Hand { active: !card.disabled }
    KeyboardRing { objectName: "focusRing"; visible: card.activeFocus; cornerRadius: 16 }
    TapHandler { onTapped: card.chosen() }
}
