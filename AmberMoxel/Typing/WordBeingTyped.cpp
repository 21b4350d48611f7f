#include "Typing/WordBeingTyped.h"

#include "Platform/Graphemes.h"
#include "Typing/TypingBurst.h"

namespace moxel {

std::optional<int64_t> WordBeingTyped::caretOf(std::string_view before, int64_t caret,
                                               std::string_view typedSinceMove) {
    if (typedSinceMove.empty() || caret < 0) return std::nullopt;
    if (TypingBurst::endsAWord(graphemes::last(typedSinceMove))) return std::nullopt;
    if (!endsWithText(before, typedSinceMove)) return std::nullopt;
    return caret;
}

bool WordBeingTyped::holds(const InlineFinding& finding, std::optional<int64_t> typingCaret) {
    return typingCaret && finding.lower < finding.upper && finding.upper == *typingCaret;
}

std::vector<InlineFinding> WordBeingTyped::shown(std::vector<InlineFinding> found, std::optional<int64_t> typingCaret,
                                                 std::vector<InlineFinding>* waiting) {
    if (!typingCaret) return found;
    std::vector<InlineFinding> out;
    for (auto& f : found) {
        if (!holds(f, typingCaret)) out.push_back(std::move(f));
        else if (waiting) waiting->push_back(std::move(f));
    }
    return out;
}

}  // namespace moxel
