import QtQuick
import AmberMoxel.Kit

// The raised colour filling the space it is given; opaque under reduced transparency.
Rectangle {
    color: Appearance.opaque ? Colours.raisedSolid : Colours.raised
}
