import QtQuick
import AmberMoxel.Kit

// A built-in model's card: marker, name and the "Recommended" pill, the summary, then its size
// (or "Downloaded") and the memory it wants. Disabled while a download runs.
Item {
    id: card
    property var row: ({})
    property bool disabled: false
    signal chosen()
    height: column.implicitHeight + 28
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
        Item {
            width: parent.width
            height: 22
            StepMarker { anchors.verticalCenter: parent.verticalCenter; current: card.row.chosen === true }
            Text {
                x: 30
                width: parent.width - 30 - (pill.visible ? pill.width + 8 : 0)
                elide: Text.ElideRight
                anchors.verticalCenter: parent.verticalCenter
                text: card.row.name || ""
                font: Kit.systemFont(15, Font.DemiBold)
                color: Colours.ink
                textFormat: Text.PlainText
            }
            SettingsPill {
                id: pill
                visible: card.row.recommended === true
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                text: "Recommended"
                fill: Colours.inkTint(0.07, Colours.look)
                color: Colours.ink2
            }
        }
        Text { x: 30; width: parent.width - 30; wrapMode: Text.Wrap; text: card.row.summary || ""; font: Kit.systemFont(13.5); color: Colours.ink2; textFormat: Text.PlainText }
        Column {
            x: 30
            topPadding: 2
            spacing: 1
            Text {
                text: card.row.installed ? "Downloaded" : (card.row.sizeText || "")
                font: Kit.monoFont(12)
                color: card.row.installed ? Colours.successText : Colours.ink3
                textFormat: Text.PlainText
            }
            Text { text: card.row.memoryLine || ""; font: Kit.systemFont(12); color: Colours.ink3; textFormat: Text.PlainText }
        }
    }
    Hand { active: !card.disabled }
    KeyboardRing { objectName: "focusRing"; visible: card.activeFocus; cornerRadius: 16 }
    TapHandler { onTapped: card.chosen() }
}
