import QtQuick
import AmberMoxel.Kit

// A link that opens a web page in the user's browser (http, https and mailto only), with the
// arrow symbol after its title; its tooltip is the address. Tab reaches it; the kit's ring shows
// its focus, and Space or Return opens it.
Item {
    id: root
    property string title
    property url url
    signal opened(bool handedOver)
    implicitWidth: row.implicitWidth
    implicitHeight: 19.575
    Accessible.role: Accessible.Link
    Accessible.name: title
    Accessible.description: "Opens in your browser"
    Accessible.onPressAction: root.open()
    activeFocusOnTab: true
    Keys.onSpacePressed: root.open()
    Keys.onReturnPressed: root.open()
    Keys.onEnterPressed: root.open()
    function open() { opened(Kit.openLink(url)) }
    Row {
        id: row
        spacing: 5
        y: Kit.lineBoxBaseline(19.575, label.font) - label.baselineOffset
        Text { id: label; text: root.title; font: Kit.systemFont(13.5, Font.DemiBold); color: Colours.copper; textFormat: Text.PlainText }
        SymbolIcon {
            name: "arrow.up.forward.square"; pointSize: 11; weight: Font.DemiBold; color: Colours.copper
            anchors.verticalCenter: label.verticalCenter
        }
    }
    KeyboardRing { objectName: "focusRing"; visible: root.activeFocus; cornerRadius: 4 }
    Hand { }
    TapHandler { onTapped: root.open() }
    HoverHandler { id: tip }
    ToolTipText { shown: tip.hovered; text: root.url.toString() }
}
