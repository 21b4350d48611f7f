import QtQuick
import AmberMoxel.Kit

// The "Back to …" link at the top of a sub-page: a chevron and the page's name in copper
// (13 pt semibold); Ctrl+[ runs it from anywhere in the window while it is shown. Its tooltip is
// "Back to <title> (Ctrl+[)".
Item {
    id: root
    property string title
    signal activated()
    implicitWidth: row.implicitWidth
    implicitHeight: row.implicitHeight
    activeFocusOnTab: true
    Accessible.role: Accessible.Link
    Accessible.name: "Back to " + title
    Accessible.onPressAction: root.activated()
    Keys.onSpacePressed: root.activated()
    Keys.onReturnPressed: root.activated()
    Keys.onEnterPressed: root.activated()
    Row {
        id: row
        spacing: 4
        SymbolIcon { name: "chevron.left"; pointSize: 13; weight: Font.DemiBold; color: Colours.copper; anchors.verticalCenter: parent.verticalCenter }
        Text { text: root.title; font: Kit.systemFont(13, Font.DemiBold); color: Colours.copper; textFormat: Text.PlainText }
    }
    KeyboardRing { objectName: "focusRing"; visible: root.activeFocus; cornerRadius: 4 }
    Hand { }
    TapHandler { onTapped: root.activated() }
    HoverHandler { id: hover }
    ToolTipText { shown: hover.hovered; text: "Back to " + root.title + " (Ctrl+[)" }
    // Only the link of the page on screen: a page kept hidden (a tab not shown, a sub-page under
    // another) neither runs nor makes the key ambiguous.
    Shortcut { sequence: "Ctrl+["; context: Qt.WindowShortcut; enabled: root.visible && root.enabled; onActivated: root.activated() }
}
