#pragma once
// The plan of one typo fix: from the text before the caret and the spelling findings over it,
// which misspelt words may be corrected without asking, and the text typed in place of the end
// of the field. Offsets and lengths are UTF-16 units of the text before the caret.
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/TextAnalysis.h"

namespace moxel {

// One finding of a checker over a text: its range, its corrections (best first) and whether
// it may be corrected without asking the writer.
struct TypoFinding {
    UTF16Range range;
    std::vector<std::string> fixes;
    bool apply = false;
    std::string kind;  // "spelling" or "grammar"

    // The same finding with its range moved by `offset` units.
    TypoFinding moved(int64_t offset) const;
    bool operator==(const TypoFinding&) const = default;
};

struct TypoFix {
    struct Change {
        int64_t offset = 0;  // where the correction starts in `fixed`
        int64_t length = 0;  // UTF-16 length of `to`
        std::string from;
        std::string to;
        bool operator==(const Change&) const = default;
    };
    struct Word {
        UTF16Range range;  // where the word stands in the text before the caret
        std::string from;
        std::string to;
        bool operator==(const Word&) const = default;
    };

    // A fix is retyped only when its first word starts within this many units of the caret.
    static constexpr int64_t reach = 60;

    std::string original;            // from the first fixed word to the caret, as the field shows it
    std::string fixed;               // `original` with every planned word corrected
    std::vector<std::string> words;  // the planned words as typed
    std::vector<Change> changes;
    bool operator==(const TypoFix&) const = default;

    // Every word after `from` that the findings allow to fix: an applicable finding with a
    // first fix that differs from the text, followed by at least one character, not
    // overlapping an earlier kept word, and not declined (lower case).
    static std::vector<Word> wordsToFix(std::string_view prefix, int64_t from, std::vector<TypoFinding> marks,
                                   const std::set<std::string>& declined);
    // The retype plan for the words within `reach` of the caret; nothing when there is none or
    // the span to retype holds a line break or characters of more than one UTF-16 unit.
    static std::optional<TypoFix> plan(std::string_view prefix, int64_t from, std::vector<TypoFinding> marks,
                                       const std::set<std::string>& declined);
    // The first word lies on the caret's line and within `reach` of the caret.
    static bool canRetype(const std::vector<Word>& words, std::string_view prefix);
};

}  // namespace moxel
