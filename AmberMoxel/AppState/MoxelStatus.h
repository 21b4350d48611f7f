#pragma once
// Whether suggestions can appear now, and if not, why not.

namespace moxel {

enum class MoxelStatus { ready, loading, downloading, noModel, checking, noAccess, noScreen, paused };
const char* rawValue(MoxelStatus status);

}  // namespace moxel
