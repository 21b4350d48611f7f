#pragma once
// What the writing checker's options leave on: spelling marks, grammar marks, typo fixes, and the
// words never marked or fixed. Without a writing checker the desktop's spelling is marked and its
// typos fixed, as always; with the checker turned off nothing is.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Selection/InlineFinding.h"

namespace moxel {

class ExtensionStore;

struct WritingChoice {
    bool spelling = true;
    bool grammar = false;
    bool fix = true;
    std::vector<std::string> accepted;  // in lower case
    // The writing checker's id, the source of its spelling findings (their cards' accept adds to
    // its accepted words); none without a checker.
    std::optional<std::string> checker;

    static WritingChoice of(const ExtensionStore& store);

    // The word is one of the accepted words, ignoring case.
    bool accepts(std::string_view word) const;
    // The spelling and grammar findings of `text` that the options ask for, without the accepted
    // words, sorted by start.
    std::vector<InlineFinding> findings(const std::string& text) const;
    // Findings whose words are accepted left out.
    std::vector<InlineFinding> withoutAccepted(const std::string& text, std::vector<InlineFinding> found) const;
};

}  // namespace moxel
