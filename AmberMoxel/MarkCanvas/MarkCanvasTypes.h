#pragma once
// The QML types of the marks' windows (module AmberMoxel.MarkCanvas); registered once.
namespace moxel::markcanvas {
void registerTypes();
}  // namespace moxel::markcanvas
