import QtQuick
import AmberMoxel.Kit

// The copper link that ends a margin section: the title in a line box 1.45 times its size high,
// the glyphs centred in it, with the pointing hand over it.
LineBox {
    id: root
    property string title
    property real size: 13.5
    signal clicked()
    text: title
    font: Kit.systemFont(size, Font.DemiBold)
    color: Colours.copper
    boxHeight: 1.45 * size
    activeFocusOnTab: true
    Accessible.role: Accessible.Link
    Accessible.name: title
    Accessible.onPressAction: root.clicked()
    Keys.onSpacePressed: root.clicked()
    Keys.onReturnPressed: root.clicked()
    Hand { }
    TapHandler { onTapped: root.clicked() }
}
