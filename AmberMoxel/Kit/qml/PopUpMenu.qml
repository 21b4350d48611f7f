import QtQuick
import QtQuick.Controls.Basic as Controls
import AmberMoxel.Kit

// The kit's pop-up: a paper pill showing the chosen entry's title and a chevron; a click, or
// Space, Return, Enter, Up or Down while focused, opens a menu of the entries placed so that the
// checked entry lies over the pill; picking an entry emits `picked` and leaves `selection` to the
// caller, whose binding of it stays (the caller stores the value; the pill follows). `entries` are
// {value, title, mark (a symbol name, optional), chip (marks shown as a trigger chip, optional),
// unavailable (a reason, optional), dividerBefore (optional)}; an unavailable entry is greyed and
// cannot be picked. `chip` shows the pill's marks as a trigger chip before its title.
Item {
    id: root
    property string label
    property var entries: []
    property var selection
    property bool fills: false
    property string mark
    property string chip
    signal picked(var value)
    readonly property int chosenIndex: {
        for (var i = 0; i < entries.length; ++i) if (entries[i].value === selection) return i
        return -1
    }
    readonly property string chosen: chosenIndex >= 0 ? entries[chosenIndex].title : ""
    readonly property alias opened: menu.visible
    implicitWidth: pill.implicitWidth
    implicitHeight: 28
    opacity: enabled ? 1 : 0.45
    activeFocusOnTab: true
    Accessible.role: Accessible.ComboBox
    // The choice rides in the name: a screen reader speaks the pop-up's value from there.
    Accessible.name: chosen.length > 0 ? label + ", " + chosen : label
    Accessible.description: "Opens a menu"
    Accessible.onPressAction: open()

    PopUpPill {
        id: pill
        width: root.fills ? root.width : implicitWidth
        fills: root.fills
        marked: root.mark.length > 0 || root.chip.length > 0
        SymbolIcon { visible: root.mark.length > 0; name: root.mark; pointSize: 13; color: Colours.ink; anchors.verticalCenter: parent.verticalCenter }
        TriggerChip { id: pillChip; objectName: "chip"; visible: root.chip.length > 0; prefix: root.chip; size: 1; anchors.verticalCenter: parent.verticalCenter; Accessible.ignored: true }
        Text {
            objectName: "title"
            text: root.chosen
            width: root.fills ? pill.width - 30 - (root.mark.length > 0 ? 19 : 0) - (pillChip.visible ? pillChip.width + 6 - 4 : 0) : implicitWidth
            elide: Text.ElideRight
            font: Kit.systemFont(13)
            color: Colours.ink
            textFormat: Text.PlainText
            anchors.verticalCenter: parent.verticalCenter
        }
        PopUpChevron { anchors.verticalCenter: parent.verticalCenter }
    }
    Rectangle {  // the keyboard focus ring
        visible: root.activeFocus
        anchors.fill: pill
        anchors.margins: -3
        radius: 11
        color: "transparent"
        border.width: 2
        border.color: Colours.focusRing
    }
    Hand { }
    TapHandler { enabled: root.enabled; onTapped: root.open() }
    Keys.onPressed: function(event) {
        if (!root.enabled) return
        if ([Qt.Key_Space, Qt.Key_Return, Qt.Key_Enter, Qt.Key_Up, Qt.Key_Down].indexOf(event.key) >= 0) {
            root.open()
            event.accepted = true
        }
    }

    function open() {
        if (!enabled) return
        menu.y = chosenIndex >= 0 && menu.itemAt(chosenIndex) ? -menu.itemAt(chosenIndex).y - menu.topPadding : 0
        menu.open()
    }
    function pick(index) {
        if (index < 0 || index >= entries.length || entries[index].unavailable) return
        picked(entries[index].value)
    }

    Controls.Menu {
        id: menu
        objectName: "menu"
        x: 0
        topPadding: 4
        bottomPadding: 4
        background: PaperShape {
            implicitWidth: Math.max(180, root.width)
            radius: 8
            fill: Colours.paper2
            edge: Colours.hairlineAt(0.14, Colours.look)
        }
    }
    Instantiator {
        model: root.entries
        onObjectAdded: function(index, object) { menu.insertItem(index, object) }
        onObjectRemoved: function(index, object) { menu.removeItem(object) }
        delegate: Controls.MenuItem {
                id: item
                required property var modelData
                required property int index
                text: modelData.title
                enabled: !modelData.unavailable
                // Not checkable: a click would flip `checked` and cut its binding to the selection.
                checked: modelData.value === root.selection
                onTriggered: root.pick(index)
                topInset: modelData.dividerBefore && index > 0 ? 9 : 0
                topPadding: modelData.dividerBefore && index > 0 ? 12 : 3
                Accessible.description: modelData.unavailable || ""
                contentItem: Row {
                    spacing: 6
                    leftPadding: 18
                    SymbolIcon {
                        visible: !!item.modelData.mark
                        name: item.modelData.mark || ""
                        pointSize: 13
                        opacity: item.enabled ? 1 : 0.4
                        color: Colours.ink
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    TriggerChip {
                        visible: !!item.modelData.chip
                        prefix: item.modelData.chip || ""
                        size: 0
                        opacity: item.enabled ? 1 : 0.4
                        anchors.verticalCenter: parent.verticalCenter
                        Accessible.ignored: true
                    }
                    Column {
                        Text { text: item.text; font: Kit.systemFont(13); color: item.enabled ? Colours.ink : Colours.ink4; textFormat: Text.PlainText }
                        Text {
                            visible: !!item.modelData.unavailable
                            text: item.modelData.unavailable || ""
                            font: Kit.systemFont(11)
                            color: Colours.ink4
                            textFormat: Text.PlainText
                        }
                    }
                }
                indicator: SymbolIcon {
                    x: 6
                    y: (item.height - height) / 2 + item.topInset / 2
                    visible: item.checked
                    name: "checkmark"
                    pointSize: 11
                    weight: Font.DemiBold
                    color: Colours.ink
                }
                background: Item {
                    Rectangle {
                        visible: item.dividerLine
                        y: 4
                        x: 8; width: parent.width - 16; height: 1
                        color: Colours.hairlineAt(0.12, Colours.look)
                    }
                    Rectangle {
                        y: item.topInset
                        width: parent.width
                        height: parent.height - item.topInset
                        radius: 4
                        color: item.highlighted ? Colours.copperTint(0.14, Colours.look) : "transparent"
                    }
                }
                readonly property bool dividerLine: !!modelData.dividerBefore && index > 0
        }
    }
}
