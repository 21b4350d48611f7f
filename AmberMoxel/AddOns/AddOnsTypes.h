#pragma once
// Registers the Add-ons tab's QML module, AmberMoxel.AddOns (EvenGrid). Once per process.
namespace moxel {
void registerAddOnsTypes();
}
