import QtQuick
import AmberMoxel.Kit

// The dark capsule button that teaches a library item: `small` 12 pt, 10 pt insets, 24 tall;
// otherwise 12.5 pt, 12 pt insets, 28 tall. Disabled at opacity 0.45 without the hand.
Item {
    id: root
    property string text
    property string symbol
    property color symbolColor: Colours.onInkButton
    property bool small: false
    signal clicked()
    readonly property real labelSize: small ? 12 : 12.5
    readonly property bool pressed: tap.pressed
    implicitWidth: row.implicitWidth + 2 * (small ? 10 : 12)
    implicitHeight: small ? 24 : 28
    opacity: enabled ? 1 : 0.45
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: if (enabled) root.clicked()
    Keys.onSpacePressed: if (enabled) root.clicked()
    Keys.onReturnPressed: if (enabled) root.clicked()
    Keys.onEnterPressed: if (enabled) root.clicked()
    PaperShape {
        anchors.fill: parent
        radius: -1
        fill: Colours.inkButton
        stroke: 1
        strokeColor: Colours.inkButtonEdge
    }
    Row {
        id: row
        anchors.centerIn: parent
        height: parent.height
        spacing: 6
        SymbolIcon { objectName: "symbol"; visible: root.symbol.length > 0; name: root.symbol; pointSize: root.labelSize; weight: Font.DemiBold; color: root.symbolColor; anchors.verticalCenter: parent.verticalCenter }
        OpticalLabel { text: root.text; size: root.labelSize; weight: Font.DemiBold; color: Colours.onInkButton; anchors.verticalCenter: parent.verticalCenter }
    }
    Rectangle { anchors.fill: parent; radius: height / 2; color: Colours.inkTint(0.12, Colours.look); visible: root.pressed }
    KeyboardRing { objectName: "focusRing"; visible: root.activeFocus; cornerRadius: root.height / 2 }
    Hand { }
    TapHandler { id: tap; enabled: root.enabled; onTapped: root.clicked() }
}
