import QtQuick
import QtQuick.Controls.Basic as Controls
import AmberMoxel.Kit

// A square icon button that opens a menu: the symbol in a 34 by 32 box under a faint border, its
// tooltip `help` (else `label`), read as `label`. The menu's items are its children.
Item {
    id: root
    property string symbol: "ellipsis"
    property string label
    property string help
    default property alias items: menu.contentData
    readonly property alias menu: menu
    implicitWidth: 34
    implicitHeight: 32
    Accessible.role: Accessible.ButtonMenu
    Accessible.name: root.label
    Accessible.onPressAction: root.open()
    function open() { menu.popup(root, 0, root.height + 4) }

    Rectangle {
        anchors.fill: parent
        radius: 10
        color: "transparent"
        border.width: 1
        border.color: Colours.hairlineAt(0.16, Colours.look)
    }
    SymbolIcon { anchors.centerIn: parent; name: root.symbol; pointSize: 12; weight: Font.DemiBold; color: Colours.ink }
    TapHandler { onTapped: root.open() }
    HoverHandler { id: hover }
    Hand { }
    ToolTipText { shown: hover.hovered && !menu.visible; text: root.help !== "" ? root.help : root.label }
    Controls.Menu { id: menu; objectName: "quiet-menu" }
}
