import QtQuick
import AmberMoxel.Kit

// An item of the panel's foot: a symbol and a title, a faint wash under the pointer.
Item {
    id: root
    property string title
    property string symbol
    signal activated()
    implicitWidth: content.implicitWidth + 18
    implicitHeight: 28
    width: implicitWidth
    height: implicitHeight
    Accessible.role: Accessible.Button
    Accessible.name: title
    Accessible.onPressAction: root.activated()
    Rectangle { anchors.fill: parent; radius: 7; color: hover.hovered ? Colours.inkTint(0.06, Colours.look) : "transparent" }
    Row {
        id: content
        anchors.centerIn: parent
        spacing: 6
        SymbolIcon {
            width: 12; height: 12
            anchors.verticalCenter: parent.verticalCenter
            name: root.symbol
            pointSize: 12
            weight: 500
            color: Colours.ink2
        }
        Text { text: root.title; font: Kit.systemFont(13); color: Colours.ink; textFormat: Text.PlainText; Accessible.ignored: true }
    }
    HoverHandler { id: hover }
    Hand { active: true }
    TapHandler { onTapped: root.activated() }
}
