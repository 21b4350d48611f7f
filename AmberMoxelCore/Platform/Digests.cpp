/*
 * Passes the bytes straight on to the platform layer's digest.
 */
#include "Platform/Digests.h"

namespace moxel::Digests {

std::string sha256Hex(std::string_view bytes) { return platform_defaults::sha256Hex(bytes); }

}  // namespace moxel::Digests
