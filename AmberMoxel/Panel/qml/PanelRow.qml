import QtQuick
import AmberMoxel.Kit

// One row of the panel: a warning dot when it needs attention, the title and a grey remark;
// lit in copper under the pointer or when chosen, at 45 % while disabled. The whole rectangle
// takes clicks.
Item {
    id: root
    property string title
    property string trailing
    property real minHeight: 28
    property bool chosen: false
    property bool attention: false
    signal activated()
    readonly property bool lit: enabled && (hover.hovered || chosen)
    implicitHeight: Math.max(minHeight, label.implicitHeight + 8)
    opacity: enabled ? 1 : 0.45
    Accessible.role: Accessible.Button
    Accessible.name: trailing !== "" ? title + ", " + trailing : title
    Accessible.onPressAction: if (enabled) root.activated()

    Rectangle { anchors.fill: parent; radius: 7; color: root.lit ? Colours.copper : "transparent" }
    Row {
        id: label
        x: 10
        width: root.width - 20
        anchors.verticalCenter: parent.verticalCenter
        spacing: 9
        Rectangle {
            visible: root.attention
            width: 7; height: 7; radius: 3.5
            anchors.verticalCenter: parent.verticalCenter
            color: Colours.warning
        }
        Text {
            id: titleText
            text: root.title
            font: Kit.systemFont(13.5)
            color: root.lit ? Colours.onFill : Colours.ink
            maximumLineCount: 1
            textFormat: Text.PlainText
            Accessible.ignored: true
        }
        Item { width: Math.max(8, label.width - titleText.width - remark.width - (root.attention ? 16 : 0) - 18); height: 1 }
        Text {
            id: remark
            visible: root.trailing !== ""
            text: root.trailing
            font: Kit.systemFont(12.5)
            color: root.lit ? Colours.faded(Colours.onFill, 0.8) : Colours.ink4
            maximumLineCount: 1
            textFormat: Text.PlainText
            Accessible.ignored: true
        }
    }
    HoverHandler { id: hover }
    Hand { active: root.enabled }
    TapHandler { enabled: root.enabled; onTapped: root.activated() }
}
