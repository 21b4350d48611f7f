#pragma once
// What the user typed since the caret last moved, as the field should end with it. Texts are
// compared character by character under canonical equivalence; ranges and offsets are UTF-16
// units.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "Platform/TextAnalysis.h"
#include "Typing/TypoFix.h"

namespace moxel {

// Whether `text` ends with `tail` (canonically equivalent characters count as equal).
bool endsWithText(std::string_view text, std::string_view tail);

class TypingBurst {
public:
    static constexpr std::size_t limit = 200;  // characters kept

    const std::string& text() const { return text_; }
    bool empty() const { return text_.empty(); }

    // Appends the text; U+0008 removes the last character instead.
    void type(std::string_view typed);
    // When `text` ends with the burst, the UTF-16 offset in it at which the burst begins.
    std::optional<int64_t> start(std::string_view text) const;
    // The field shows only a beginning (of at least 4 characters) of a burst of 5 or more.
    bool isBehind(std::string_view text) const;
    // Keeps the longest tail that starts after a word end or line break and that `text` ends
    // with; empty when there is none. No change when `text` already ends with the burst.
    void resync(std::string_view text);
    // Replaces the burst's ending `original` with `replacement`; empties the burst and answers
    // false when it does not end with `original`.
    bool replaceEnd(std::string_view original, std::string_view replacement);
    // Replaces the UTF-16 range when it lies inside the burst and holds `original`.
    bool replace(UTF16Range range, std::string_view original, std::string_view replacement);
    void clear() { text_.clear(); }
    // The last character ends a word.
    bool endsWord() const;
    // A space, . , ; : ! ? ) ] }, U+201D, the straight double quote, or a line break.
    static bool endsAWord(std::string_view character);

    bool operator==(const TypingBurst&) const = default;

private:
    void trim();
    std::string text_;
};

}  // namespace moxel
