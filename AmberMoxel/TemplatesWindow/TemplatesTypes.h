#pragma once

namespace moxel {

// The Templates tab's own QML types (module AmberMoxel.TemplatesWindow); once per process.
void registerTemplatesWindowTypes();

}  // namespace moxel
