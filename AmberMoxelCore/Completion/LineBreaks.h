#pragma once
// Line breaks in UTF-8 text: line feed, vertical tab, form feed, carriage return, U+0085, U+2028
// and U+2029. Pure functions, any thread.
#include <cstddef>
#include <string_view>

namespace moxel {

// The byte length of the line break starting at byte `at` of `text`, or 0 when none starts there.
inline std::size_t lineBreakLength(std::string_view text, std::size_t at) {
    unsigned char c = static_cast<unsigned char>(text[at]);
    if (c >= 0x0A && c <= 0x0D) return 1;
    if (c == 0xC2 && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) == 0x85) return 2;
    if (c == 0xE2 && at + 2 < text.size() && static_cast<unsigned char>(text[at + 1]) == 0x80) {
        unsigned char d = static_cast<unsigned char>(text[at + 2]);
        if (d == 0xA8 || d == 0xA9) return 3;
    }
    return 0;
}

}  // namespace moxel
