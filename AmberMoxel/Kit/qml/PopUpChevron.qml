import QtQuick
import AmberMoxel.Kit

// The pop-up pill's chevron: "chevron.down" at 9 points, semibold, ink3.
SymbolIcon {
    name: "chevron.down"
    pointSize: 9
    weight: Font.DemiBold
    color: Colours.ink3
    Accessible.ignored: true
}
