#pragma once
// The platform's spell checker: findings for a whole text, and single-word checks.
#include <optional>
#include <string>
#include <vector>

#include "Platform/TextSpan.h"

namespace moxel {

class SpellChecking {
public:
    virtual ~SpellChecking() = default;

    // The spelling and grammar findings of `text`, sorted by start (UTF-16 units).
    // Nothing when the checker did not answer within one second; an empty list for a clean text.
    virtual std::optional<std::vector<TextSpan>> proofread(const std::string& text) = 0;

    // The grammar findings of `text` (spans of kind "grammar"), sorted by start. Nothing when the
    // checker did not answer within its limit; an empty list for a sound text and for a checker
    // without grammar.
    virtual std::optional<std::vector<TextSpan>> grammar(const std::string& text) {
        (void)text;
        return std::vector<TextSpan>{};
    }

    // True when the checker finds no misspelling in `word` for `language` (such as "en" or "en_GB").
    virtual bool isSpelled(const std::string& word, const std::string& language) = 0;
};

}  // namespace moxel
