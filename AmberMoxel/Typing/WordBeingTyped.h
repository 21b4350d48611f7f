#pragma once
// The word the writer is still typing gets no mark: a finding that ends at the caret while the
// caret stands where the writer's own keys left it, with no word end typed after the word yet.
// The word is marked once the writer leaves it: types a space or a punctuation mark after it,
// or moves the caret (a click, an arrow key), even back to the word's end. Offsets are UTF-16
// units of the checked text.
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "Selection/InlineFinding.h"

namespace moxel {

struct WordBeingTyped {
    // Where the writer's typing left the caret of a field: `caret`, when the text before it ends
    // with what was typed since the caret last moved and that does not end in a word end;
    // nothing otherwise (nothing typed since the move, or the field shows other text there).
    static std::optional<int64_t> caretOf(std::string_view before, int64_t caret, std::string_view typedSinceMove);
    // The finding lies over the word being typed at `typingCaret` (it ends there).
    static bool holds(const InlineFinding& finding, std::optional<int64_t> typingCaret);
    // The findings to draw now; those over the word being typed go to `waiting` when given.
    static std::vector<InlineFinding> shown(std::vector<InlineFinding> found, std::optional<int64_t> typingCaret,
                                            std::vector<InlineFinding>* waiting = nullptr);
};

}  // namespace moxel
