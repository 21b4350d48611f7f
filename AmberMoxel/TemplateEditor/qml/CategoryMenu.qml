import QtQuick
import QtQuick.Controls.Basic as Controls
import AmberMoxel.Kit

// The template's category in the facts row: its name (or "None") and a chevron, plain on the
// page; a click, or Space, Return, Enter, Up or Down while focused, opens the own categories,
// "No Category" and "New Category…". Only an entry whose value is the category exactly is
// checked, so a category spelled otherwise than the listed one shows its own name and no check.
// Picking emits `picked`; the caller stores the value and the label follows.
Item {
    id: root
    // The draft's category; "" for none.
    property string category
    // {value, title, unavailable (a reason, optional), dividerBefore (optional)}.
    property var entries: []
    signal picked(var value)
    readonly property string shown: category !== "" ? category : "None"
    readonly property alias opened: menu.visible
    implicitWidth: label.implicitWidth + 8
    implicitHeight: label.implicitHeight + 4
    activeFocusOnTab: true
    Accessible.role: Accessible.ComboBox
    Accessible.name: "Category, " + (category !== "" ? category : "none")
    Accessible.description: "Opens a menu"
    Accessible.onPressAction: open()

    Row {
        id: label
        objectName: "category-label"
        anchors.centerIn: parent
        spacing: 4
        Text {
            objectName: "category-name"
            anchors.verticalCenter: parent.verticalCenter
            text: root.shown
            font: Kit.systemFont(12.5, Font.Medium)
            color: Colours.ink
            textFormat: Text.PlainText
        }
        PopUpChevron { anchors.verticalCenter: parent.verticalCenter }
    }
    Rectangle {  // the keyboard focus ring
        visible: root.activeFocus
        anchors.fill: parent
        anchors.margins: -2
        radius: 6
        color: "transparent"
        border.width: 2
        border.color: Colours.focusRing
    }
    Hand { }
    TapHandler { onTapped: root.open() }
    Keys.onPressed: function(event) {
        if ([Qt.Key_Space, Qt.Key_Return, Qt.Key_Enter, Qt.Key_Up, Qt.Key_Down].indexOf(event.key) >= 0) {
            root.open()
            event.accepted = true
        }
    }

    function open() {
        menu.y = root.height + 4
        menu.open()
    }
    function pick(index) {
        if (index < 0 || index >= entries.length || entries[index].unavailable) return
        picked(entries[index].value)
    }

    Controls.Menu {
        id: menu
        objectName: "category-menu"
        x: 0
        topPadding: 4
        bottomPadding: 4
        background: PaperShape {
            implicitWidth: 180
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
            readonly property bool dividerLine: !!modelData.dividerBefore && index > 0
            objectName: "category-entry " + modelData.title
            text: modelData.title
            enabled: !modelData.unavailable
            // Not checkable: a click would flip `checked` and cut its binding to the category.
            checked: modelData.value === root.category
            onTriggered: root.pick(index)
            topInset: dividerLine ? 9 : 0
            topPadding: dividerLine ? 12 : 3
            Accessible.description: modelData.unavailable || ""
            contentItem: Column {
                leftPadding: 18
                Text { text: item.text; font: Kit.systemFont(13); color: item.enabled ? Colours.ink : Colours.ink4; textFormat: Text.PlainText }
                Text {
                    visible: !!item.modelData.unavailable
                    text: item.modelData.unavailable || ""
                    font: Kit.systemFont(11)
                    color: Colours.ink4
                    textFormat: Text.PlainText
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
        }
    }
}
