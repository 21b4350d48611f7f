import QtQuick
import AmberMoxel.Kit

// The translucent raised fill of floating panels and chips, opaque with `solid`, with reduced
// transparency, or where no compositor blends.
PaperSurface {
    property bool solid: false
    fill: solid || Appearance.opaque ? Colours.raisedSolid : Colours.raised
}
