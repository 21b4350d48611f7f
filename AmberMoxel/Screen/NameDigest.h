#pragma once
// A short stable digest of a text for file and folder names that must not be taken from outside
// text as written: 64-bit FNV-1a as sixteen hexadecimal digits.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

namespace moxel {

inline std::string nameDigest(std::string_view text) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
    char out[17];
    std::snprintf(out, sizeof out, "%016llx", static_cast<unsigned long long>(h));
    return out;
}

}  // namespace moxel
