#pragma once
// Pencil marks under words: the trimming of a marked range to its letters.
#include <string_view>

#include "Platform/TextAnalysis.h"

namespace moxel {

struct PencilMark {
    // The range without the white space and line breaks at both of its ends, never splitting a
    // surrogate pair. A range outside the text answers its location with length 0.
    static UTF16Range letters(UTF16Range range, std::u16string_view text);
    static UTF16Range letters(UTF16Range range, std::string_view utf8);

    // White space or a line break (tab, line feed … carriage return, next line, and the space,
    // line and paragraph separators).
    static bool isSpaceOrLineEnd(char16_t unit);
};

}  // namespace moxel
