import QtQuick
import AmberMoxel.Kit

// One card of a keyboard grid: a pressable button (scale 0.985 while pressed) with the pointing
// hand, wearing the focus ring while the grid's focused card is this one, and telling
// accessibility it has focus then. Return and Space on the grid open it through the grid.
// `extras` lie over the face beside the button, so a control of their own stays reachable.
// `hovered`: the pointer is over the card, its extras included (tracked on the card itself: a
// tracker on the face would lie beneath the hand and never see the pointer).
Item {
    id: root
    readonly property alias hovered: cardHover.hovered
    property string card
    property real radius: 16
    property string focusedCard
    property string label
    signal activated()
    default property alias face: holder.data
    property alias extras: extrasHolder.data
    implicitWidth: holder.childrenRect.width
    implicitHeight: holder.childrenRect.height
    Pressable { id: press; anchors.fill: parent; scaleWhilePressed: 0.985; onClicked: root.activated()
        Accessible.role: Accessible.Button
        Accessible.name: root.label
        Accessible.focusable: true
        Accessible.focused: root.focusedCard === root.card && root.card.length > 0
        Accessible.onPressAction: root.activated()
        Item { id: holder; anchors.fill: parent }
    }
    Hand { }
    KeyboardRing { objectName: "ring"; visible: root.focusedCard === root.card && root.card.length > 0; cornerRadius: root.radius }
    Item { id: extrasHolder; anchors.fill: parent }
    HoverHandler { id: cardHover }
}
