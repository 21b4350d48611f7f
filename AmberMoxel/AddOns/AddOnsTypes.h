#pragma once
// Registers the Add-ons tab's QML module, AmberMoxel.AddOns (EvenGrid, StageColumns). Once per process.
namespace moxel {
void registerAddOnsTypes();
}
