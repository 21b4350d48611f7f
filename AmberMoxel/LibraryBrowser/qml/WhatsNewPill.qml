import QtQuick
import AmberMoxel.Kit

// "Learn what’s new" (with " · " and the version when known) on a copper-tinted capsule; the
// capsule takes the click; no hand and no action while disabled.
Item {
    id: root
    property string name
    property string version
    property bool disabled: false
    signal learn()
    enabled: !disabled
    implicitWidth: row.implicitWidth + 20
    implicitHeight: 24
    opacity: enabled ? 1 : 0.45
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: "Learn what\u2019s new in " + name
    Accessible.onPressAction: if (root.enabled) root.learn()
    Keys.onSpacePressed: if (root.enabled) root.learn()
    Rectangle { anchors.fill: parent; radius: height / 2; color: Colours.copperTint(0.12, Colours.look) }
    Row {
        id: row
        anchors.centerIn: parent
        spacing: 5
        SymbolIcon { name: "sparkles"; pointSize: 11; weight: Font.DemiBold; color: Colours.copperText; anchors.verticalCenter: parent.verticalCenter }
        OpticalLabel {
            objectName: "whats-new-text"
            text: root.version === "" ? "Learn what\u2019s new" : "Learn what\u2019s new \u00b7 " + root.version
            size: 12
            weight: Font.DemiBold
            color: Colours.copperText
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    Hand { active: root.enabled }
    TapHandler { enabled: root.enabled; onTapped: root.learn() }
    HoverHandler { id: hover }
    ToolTipText { shown: hover.hovered; text: "Teach Moxel the newer version of " + root.name }
}
