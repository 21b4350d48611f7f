#pragma once
// The bounded text around the insertion point that every engine is given for an inline
// suggestion. Each field is cut to a fixed budget counted both in UTF-16 code units and in
// UTF-8 bytes, always at character (grapheme cluster) boundaries.
#include <cstdint>
#include <string>
#include <string_view>

#include "Platform/TextAnalysis.h"

namespace moxel {

struct TextContext {
    std::string prefix;     // the field's text before the insertion point (its end is kept)
    std::string suffix;     // the field's text after the insertion point (its start is kept)
    std::string clipboard;  // the clipboard's text, when allowed as context (its start is kept)
    std::string nearby;     // text read from the screen around the field (its end is kept)

    static constexpr int prefixUTF16Limit = 8192;
    static constexpr int prefixUTF8Limit = 12000;
    static constexpr int suffixUTF16Limit = 2048;
    static constexpr int suffixUTF8Limit = 2000;
    static constexpr int clipboardUTF16Limit = 3000;
    static constexpr int clipboardUTF8Limit = 4500;
    static constexpr int nearbyUTF16Limit = 1500;
    static constexpr int nearbyUTF8Limit = 4500;
    static constexpr int followingUTF16Limit = 1000;
    static constexpr int followingUTF8Limit = 3000;
    static constexpr int localContextTokens = 8192;
    static constexpr int outputTokens = 128;
    static constexpr int captureLookaround = 64;
    static constexpr int stableStartDistance = 1024;

    // An empty context.
    TextContext() = default;
    // Each field cut to its budget; a prefix that had to be cut moves to a stable start.
    TextContext(std::string_view prefix, std::string_view suffix, std::string_view clipboard,
                std::string_view nearby);
    // Cuts a whole document at a caret (UTF-16 units, clamped into the document). The
    // clipboard and nearby text are empty. Only the text near the caret is looked at.
    TextContext(std::u16string_view document, int64_t cursorUTF16);
    // The same for a UTF-8 document (finding the caret's byte offset walks the text up to it).
    TextContext(std::string_view document, int64_t cursorUTF16);

    // The two ranges of a document the accessibility reader reads around the caret.
    struct CaptureRanges {
        UTF16Range before;
        UTF16Range after;
        bool operator==(const CaptureRanges&) const = default;
    };
    static CaptureRanges captureRanges(int64_t cursorUTF16, int64_t documentUTF16);

    // The text on the lines after the caret's line, trimmed, within 1000 UTF-16 units and
    // 3000 UTF-8 bytes; empty when the suffix has no line break.
    std::string following() const;

    // The longest start (prefix) or end (suffix) of `text` within both budgets.
    static std::string boundedPrefix(std::string_view text, int64_t utf16, int64_t utf8);
    static std::string boundedSuffix(std::string_view text, int64_t utf16, int64_t utf8);
    // `text` with its start moved forward to a boundary found in its first `within` UTF-16
    // units (a blank line, a line break, a sentence end or white space, in that order of
    // preference); unchanged when there is none.
    static std::string stableStart(std::string_view text, int64_t within);

    // Equal when all four fields are canonically equivalent.
    friend bool operator==(const TextContext& a, const TextContext& b);
};

}  // namespace moxel
