import QtQuick
import AmberMoxel.Mascot

// The mascot of the application's own state (the tray panel's head): the figure at `place` with
// the mood, the reactions and the look of `moxel`, the app model's mascot state. No label, so
// assistive technologies pass it by.
MoxelFigure {
    id: root
    property QtObject moxel: null
    objectName: "app-moxel"
    place: "menuBar"
    mood: moxel ? moxel.mood : "ready"
    wearing: moxel ? moxel.wearing : "AppIcon"
    reactionKind: moxel ? moxel.reactionKind : ""
    reactionStart: moxel ? moxel.reactionStart : -1
}
