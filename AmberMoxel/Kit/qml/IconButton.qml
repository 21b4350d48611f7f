import QtQuick
import AmberMoxel.Kit

// A square 28-point button showing one symbol, with a tooltip and hover feedback: plain, tinted
// (a copper square, for a switched-on state) or destructive (danger colours while hovered).
Item {
    id: root
    property string symbol
    property string help
    property string label
    property bool disabled: false
    // The symbol and border colour; unset: the defaults.
    property color color: "transparent"
    property bool tinted: false
    property bool destructive: false
    signal clicked()
    readonly property bool hovered: hover.hovered
    readonly property bool coloured: root.color.a > 0
    readonly property color glyph: disabled ? Colours.faded(Colours.ink4, 0.5)
                                 : tinted ? Colours.onFill
                                 : destructive && hovered ? Colours.danger
                                 : coloured ? root.color : Colours.ink2
    readonly property color fill: tinted ? Colours.copper
                                : destructive && hovered && !disabled ? Colours.faded(Colours.danger, 0.1)
                                : Colours.inkTint(hovered && !disabled ? 0.08 : 0, Colours.look)
    readonly property color border: tinted ? "transparent"
                                  : destructive && hovered && !disabled ? Colours.faded(Colours.danger, 0.4)
                                  : Colours.faded(coloured ? root.color : Colours.ink3, disabled ? 0.3 : 0.55)
    implicitWidth: 28
    implicitHeight: 28
    activeFocusOnTab: !disabled
    Accessible.role: Accessible.Button
    Accessible.name: label
    Accessible.onPressAction: if (!root.disabled) root.clicked()
    Keys.onSpacePressed: if (!root.disabled) root.clicked()
    Keys.onReturnPressed: if (!root.disabled) root.clicked()
    Keys.onEnterPressed: if (!root.disabled) root.clicked()

    Rectangle {
        objectName: "square"
        anchors.fill: parent
        radius: 8
        color: root.fill
        border.width: 1
        border.color: root.border
    }
    SymbolIcon { objectName: "glyph"; anchors.centerIn: parent; name: root.symbol; pointSize: 12.5; weight: Font.DemiBold; color: root.glyph }
    KeyboardRing { objectName: "focusRing"; visible: root.activeFocus; cornerRadius: 8 }
    HoverHandler { id: hover }
    Hand { active: !root.disabled }
    TapHandler { enabled: !root.disabled; onTapped: root.clicked() }
    ToolTipText { shown: hover.hovered; text: root.help }
}
