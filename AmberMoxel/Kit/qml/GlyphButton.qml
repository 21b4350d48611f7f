import QtQuick
import AmberMoxel.Kit

// A square button showing only a symbol (15 pt, light, ink2 or `color`), with a soft hover wash of radius 7
// and a tooltip (not while `tipShown` is false: the menu it opened covers the tag's place); the
// whole square takes clicks.
Item {
    id: root
    property string symbol
    property string label
    property bool tipShown: true
    property real size: 28
    property color color: Colours.ink2
    signal clicked()
    implicitWidth: size
    implicitHeight: size
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.onPressAction: root.clicked()
    Keys.onSpacePressed: root.clicked()
    Keys.onReturnPressed: root.clicked()
    Keys.onEnterPressed: root.clicked()
    Rectangle { anchors.fill: parent; radius: 7; color: Colours.inkTint(hover.hovered ? 0.08 : 0, Colours.look) }
    SymbolIcon { objectName: "glyph"; anchors.centerIn: parent; name: root.symbol; pointSize: 15; weight: Font.Light; color: root.color }
    KeyboardRing { objectName: "focusRing"; visible: root.activeFocus; cornerRadius: 7 }
    HoverHandler { id: hover }
    Hand { }
    TapHandler { onTapped: root.clicked() }
    ToolTipText { shown: hover.hovered && root.tipShown; text: root.label }
}
