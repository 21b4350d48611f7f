import QtQuick
import AmberMoxel.Kit

// One card of a keyboard grid: a pressable button (scale 0.985 while pressed) with the pointing
// hand, wearing the focus ring while the grid's focused card is this one, and telling
// accessibility it has focus then. Return and Space on the grid open it through the grid.
// `extras` lie over the face beside the button, so a control of their own stays reachable.
// `hovered`: the pointer is over the card, its extras included. The card's own tracker also gives
// the pointing hand, so no item lies over the face and the face's own trackers see the pointer.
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
    KeyboardRing { objectName: "ring"; visible: root.focusedCard === root.card && root.card.length > 0; cornerRadius: root.radius }
    Item { id: extrasHolder; anchors.fill: parent }
    HoverHandler {
        id: cardHover
        onPointChanged: root.reportHand()
        onHoveredChanged: root.reportHand()
    }
    readonly property real handRegion: Pointer.newRegion()
    function reportHand() {
        if (cardHover.hovered && root.enabled) Pointer.enterRegion(handRegion, 0, root.Window.window)
        else Pointer.leaveRegion(handRegion)
    }
    onEnabledChanged: if (!enabled) Pointer.leaveRegion(handRegion)
    Component.onDestruction: Pointer.leaveRegion(handRegion)
}
