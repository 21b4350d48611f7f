#pragma once
// The order of version numbers ("1.2.10").
#include <string_view>

namespace moxel {

// True when version `a` is newer than `b`: numbers between full stops compared in order, a
// leading part being older (1.0 is older than 1.0.0); a piece that is not a number reads 0.
bool isNewerVersion(std::string_view a, std::string_view b);

}  // namespace moxel
