/*
 * Turns a template and its holes into the short texts a page shows, keeping no state. The holes
 * come from parsing the template's text, and each is then named from its own words and described
 * through the template, which knows its hint and type.
 */
#include "Kit/TemplatePageFoot.h"

#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include "Templates/MomentSource.h"

namespace moxel::TemplatePageFoot {

namespace {

bool lineBreak(UChar32 c) {
    return c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// The text's lines that are not empty, joined with single spaces.
std::string joinedLines(const std::string& text) {
    const icu::UnicodeString units = icu::UnicodeString::fromUTF8(text);
    std::string out, line;
    // Ends the current line. Empty lines add nothing, so CR LF or a blank line gives one space:
    // "Dear", CR LF, CR LF, "Ann" becomes "Dear Ann". A line of spaces counts as text and is kept.
    auto flush = [&] {
        if (line.empty()) return;
        if (!out.empty()) out += ' ';
        out += line;
        line.clear();
    };
    for (int32_t i = 0; i < units.length();) {
        const UChar32 c = units.char32At(i);
        // Steps over both halves of a surrogate pair, so a character outside the basic plane is
        // copied whole.
        i += U16_LENGTH(c);
        if (lineBreak(c)) {
            flush();
            continue;
        }
        icu::UnicodeString(c).toUTF8String(line);
    }
    flush();
    return out;
}

std::optional<std::string> byKind(const Snippet::Hole& hole, Template::Blank::Kind kind) {
    // A hole without options counts as 0 choices.
    const size_t n = hole.options ? hole.options->size() : 0;
    switch (kind) {
    case Template::Blank::Kind::text: return std::nullopt;
    case Template::Blank::Kind::paragraph: return "A few lines";
    case Template::Blank::Kind::choice: return "One of " + std::to_string(n) + " choices";
    case Template::Blank::Kind::many: return "Any of " + std::to_string(n);
    case Template::Blank::Kind::date: return "A date, like \u201Cnext Friday\u201D";
    case Template::Blank::Kind::number: return "A number";
    case Template::Blank::Kind::optional: return "A part you can leave out";
    }
    return std::nullopt;
}

}  // namespace

std::string name(const Snippet::Hole& hole) {
    const std::string words =
        hole.options && !hole.options->empty() ? joinedLines(hole.options->front()) : joinedLines(hole.fallback);
    // When options exist only the first is tried: if it is blank, hole 2 is named "blank 2" even
    // if it has a fallback.
    return words.empty() ? "blank " + std::to_string(hole.id) : words;
}

std::optional<std::string> described(const Snippet::Hole& hole, const Template& t) {
    // An empty hint counts as none and falls through to the kind's text.
    if (const auto blank = t.blank(hole.id); blank && blank->hint && !blank->hint->empty()) return blank->hint;
    return byKind(hole, t.type(hole));
}

std::optional<std::string> kind(const Snippet::Hole& hole, const Template& t) { return byKind(hole, t.type(hole)); }

std::string note(const Template& t) {
    return t.effectiveKind() == Template::Kind::reply ? "Moxel fills them from what you\u2019re replying to"
                                                     : "The card asks for them when you type it";
}

std::string caption(const std::string& prefix, const std::string& trigger, bool blanks) {
    return "Opens Write with " + prefix + trigger +
           (blanks ? " typed, so you can fill it in as you would anywhere." : " typed, and types it out as it would anywhere.");
}

// Parsing needs a moment, so the current one is passed; only the holes are kept.
std::vector<Snippet::Hole> blanks(const Template& t) { return Snippet::parse(t.text, {}, MomentSource::now()).holes; }

}  // namespace moxel::TemplatePageFoot
