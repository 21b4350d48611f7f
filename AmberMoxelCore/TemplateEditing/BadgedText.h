#pragma once
// The template editor's text: plain characters and badges. Every numbered token, known field
// and unknown field of a template text stands as one object character (U+FFFC) that carries
// the badge, with the exact template text it stands for (`written`). Offsets are UTF-16 units,
// as a text view counts them. Converting to and from template text, the plain reading handed
// to the line guesser, and the spacing rule for a new badge are pure functions; any thread.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "Templates/Snippet.h"

namespace moxel {

// A numbered token: blank, choice, caret mark, or a mark of an optional part.
struct BadgeCell {
    Snippet::Token token;
    std::string written;
    bool flagged = false;
    bool operator==(const BadgeCell&) const = default;
};

// A named field the schema knows.
struct ValueCell {
    Snippet::Field field;
    std::string written;
    bool flagged = false;
    bool entering = false;
    bool operator==(const ValueCell&) const = default;
};

// A named field the schema does not know, with the name it probably meant.
struct UnknownCell {
    Snippet::Field field;
    std::string written;
    std::optional<std::string> suggestion;
    bool operator==(const UnknownCell&) const = default;
};

using Badge = std::variant<BadgeCell, ValueCell, UnknownCell>;

const std::string& writtenOf(const Badge& badge);

class BadgedText {
public:
    static constexpr char16_t objectCharacter = u'\uFFFC';

    BadgedText() = default;
    static BadgedText plain(std::u16string_view text);
    static BadgedText plain(std::string_view utf8);
    static BadgedText of(Badge badge);

    const std::u16string& characters() const { return text_; }
    int64_t length() const { return static_cast<int64_t>(text_.size()); }
    bool empty() const { return text_.empty(); }
    // The badge at an offset; nothing for plain text (a bare U+FFFC is plain text too).
    const Badge* badge(int64_t index) const;
    Badge* badge(int64_t index);
    // The offsets of every badge, ascending.
    std::vector<int64_t> badgeOffsets() const;
    const std::map<int64_t, Badge>& badges() const { return badges_; }

    void append(const BadgedText& other);
    void append(std::u16string_view text);
    // The characters of [from, to) replaced by `with`; offsets clamped to the text.
    void replace(int64_t from, int64_t to, const BadgedText& with);
    BadgedText slice(int64_t from, int64_t to) const;

    bool operator==(const BadgedText&) const = default;

private:
    std::u16string text_;
    std::map<int64_t, Badge> badges_;
};

std::u16string utf16(std::string_view utf8);
std::string utf8(std::u16string_view text);

namespace BlankBadge {
// A token badge's words: a blank's name or "Blank N", a choice's words joined with " / " or
// "Choice N", "Caret", a mark's "If …" words; line breaks folded into spaces, cut to
// limit − 1 characters and "…".
std::string title(const Snippet::Token& token, std::size_t limit);
}  // namespace BlankBadge

namespace BlankEditor {

struct Chip {
    Snippet::Range range;  // UTF-16 units of the template text
    Badge badge;
};

// The badges of a template text, by where they start. A badge whose range overlaps one
// before it stays text, so no badge ever cuts another.
std::vector<Chip> chips(const std::string& text);
BadgedText badged(const std::string& text);
// The text with the given chips (ordered by start) as badges.
BadgedText badged(const std::string& text, std::vector<Chip> chips);
std::string source(const BadgedText& text);
// The plain reading for the line guesser: blank and choice titles, field labels, no marks.
std::string reading(const BadgedText& text);
// Escaped bars and closing braces unescaped; every other backslash pair kept.
std::string unescaped(std::string_view text);
// A backslash before every bar and closing brace not already escaped.
std::string escaped(std::string_view text);

struct Spaces {
    bool before = false;
    bool after = false;
    bool operator==(const Spaces&) const = default;
};
// Whether a badge replacing [from, to) of `text` wants a space before and after it.
Spaces spaces(int64_t from, int64_t to, std::u16string_view text);

// The empty optional part that follows choice `id` with one arm per word.
BadgedText words(int64_t id, const std::vector<std::string>& options);

}  // namespace BlankEditor
}  // namespace moxel
