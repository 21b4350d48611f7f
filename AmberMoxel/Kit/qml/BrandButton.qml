import QtQuick
import AmberMoxel.Kit

// The application's push button. `kind` 0 ink (the primary action, filled), 1 quiet (outlined);
// `size` 0 regular (13 pt, 13-point insets, at least 32 square), 1 small (13, 12, 30), 2 compact
// (12.5, 11, 28), 3 mini (12, 10, 26); radius 10. A symbol goes 7 points before the title, a
// trailing symbol 7 points after it (neither is read out: the title names the button). While
// pressed: a 0.12 ink wash and 0.97 scale (the press motion). Disabled at 0.45 without the hand.
Item {
    id: root
    property string text
    property string symbol
    property string trailingSymbol
    property int kind: 0
    property int size: 0
    signal clicked()
    readonly property var fontSizes: [13, 13, 12.5, 12]
    readonly property var insets: [13, 12, 11, 10]
    readonly property real minimum: 32 - 2 * size
    readonly property bool pressed: tap.pressed
    // The label's colour by kind; a button that removes something sets the danger colour.
    property color labelColor: kind === 0 ? Colours.onInkButton : Colours.ink
    // The symbol's colour, the label's unless a state asks for another.
    property color symbolColor: labelColor
    implicitWidth: Math.max(minimum, row.implicitWidth + 2 * insets[size])
    implicitHeight: Math.max(minimum, row.implicitHeight)
    opacity: enabled ? 1 : 0.45
    activeFocusOnTab: true
    Accessible.role: Accessible.Button
    Accessible.name: text
    Accessible.onPressAction: if (enabled) root.clicked()
    Keys.onSpacePressed: if (enabled) root.clicked()
    Keys.onReturnPressed: if (enabled) root.clicked()
    Keys.onEnterPressed: if (enabled) root.clicked()

    Item {
        id: face
        anchors.fill: parent
        scale: root.pressed ? 0.97 : 1
        Behavior on scale { MotionAnimation { motion: Motion.Press } }
        PaperShape {
            objectName: "shape"
            anchors.fill: parent
            radius: 10
            fill: root.kind === 0 ? Colours.inkButton : "transparent"
            stroke: 1
            strokeColor: root.kind === 0 ? Colours.inkButtonEdge : Colours.hairlineAt(0.16, Colours.look)
        }
        Rectangle {
            objectName: "pressWash"
            anchors.fill: parent
            radius: 10
            color: Colours.inkTint(0.12, Colours.look)
            opacity: root.pressed ? 1 : 0
            Behavior on opacity { MotionAnimation { motion: Motion.Press } }
        }
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 7
            SymbolIcon { visible: root.symbol.length > 0; name: root.symbol; pointSize: 12; weight: Font.DemiBold; color: root.symbolColor; anchors.verticalCenter: parent.verticalCenter }
            Text {
                objectName: "title"
                visible: root.text.length > 0
                text: root.text
                font: Kit.systemFont(root.fontSizes[root.size], Font.DemiBold)
                color: root.labelColor
                maximumLineCount: 1
                textFormat: Text.PlainText
                anchors.verticalCenter: parent.verticalCenter
            }
            SymbolIcon { objectName: "trailingSymbol"; visible: root.trailingSymbol.length > 0; name: root.trailingSymbol; pointSize: 12; weight: Font.DemiBold; color: root.symbolColor; anchors.verticalCenter: parent.verticalCenter }
        }
    }
    Rectangle { objectName: "focusRing"; visible: root.activeFocus; anchors.fill: parent; anchors.margins: -3; radius: 13; color: "transparent"; border.width: 2; border.color: Colours.focusRing }
    Hand { active: root.enabled }
    TapHandler { id: tap; enabled: root.enabled; onTapped: root.clicked() }
}
