import QtQuick
import AmberMoxel.Kit

// Several picks of a list: a grid of capsule chips that turn on and off (the last one on stays
// on), and, when the option allows the user's own choices, a field taking them separated by
// commas. The rules live in the options model; the chips only report clicks and entries.
Column {
    id: root
    property var chips: []
    property bool wide: false
    property bool custom: false
    signal toggled(string chip)
    signal entered(string text)
    spacing: 18
    readonly property real minimum: wide ? 260 : 128
    readonly property int columns: Math.max(1, Math.floor((width + 8) / (minimum + 8)))

    Grid {
        objectName: "chips"
        width: root.width
        columns: root.columns
        spacing: 8
        Repeater {
            model: root.chips
            Item {
                id: chip
                required property var modelData
                required property int index
                objectName: "chip-" + index
                readonly property bool on: modelData.on === true
                width: (root.width - (root.columns - 1) * 8) / root.columns
                height: Math.max(30, label.implicitHeight + 12)
                activeFocusOnTab: true
                Accessible.role: Accessible.CheckBox
                Accessible.name: modelData.title
                Accessible.checkable: true
                Accessible.checked: on
                Accessible.onPressAction: root.toggled(modelData.title)
                Keys.onSpacePressed: root.toggled(modelData.title)
                Rectangle {
                    anchors.fill: parent
                    radius: height / 2
                    color: chip.on ? Colours.copper : Colours.control
                    border.width: chip.on ? 0 : 1
                    border.color: Colours.hairlineAt(hover.hovered ? 0.22 : 0.14, Colours.look)
                }
                Row {
                    id: label
                    anchors.centerIn: parent
                    spacing: 6
                    SymbolIcon {
                        visible: chip.on
                        name: "checkmark"
                        pointSize: 11
                        weight: 700
                        color: Colours.onFill
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        text: chip.modelData.title
                        width: Math.min(implicitWidth, chip.width - 28 - (chip.on ? 17 : 0))
                        elide: Text.ElideRight
                        font: Kit.systemFont(13, Font.Medium)
                        color: chip.on ? Colours.onFill : Colours.ink
                        textFormat: Text.PlainText
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
                KeyboardRing { visible: chip.activeFocus; cornerRadius: chip.height / 2 }
                HoverHandler { id: hover }
                Hand { }
                TapHandler { onTapped: root.toggled(chip.modelData.title) }
            }
        }
    }
    Row {
        objectName: "custom-entry"
        visible: root.custom
        width: root.width
        spacing: 8
        readonly property string typed: entry.text.replace(/^[ \t\u00A0\u2000-\u200A\u202F\u205F\u3000]+|[ \t\u00A0\u2000-\u200A\u202F\u205F\u3000]+$/g, "")
        PaperField {
            id: entry
            objectName: "custom-field"
            width: root.width - add.width - 8
            title: "Add your own, separated by commas"
            prompt: title
            input.onAccepted: parent.commit()
        }
        BrandButton {
            id: add
            objectName: "custom-add"
            text: "Add"
            kind: 1
            size: 2
            enabled: parent.typed.length > 0
            onClicked: parent.commit()
        }
        function commit() {
            if (typed.length === 0) return
            root.entered(typed)
            entry.text = ""
        }
    }
}
