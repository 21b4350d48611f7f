/*
 * Finds the words of a message that would change on the next sending and rewrites the message as
 * template text with numbered blanks. Two sources yield the same Part values: parse() reads a
 * model's answer to prompt(), and detected() searches the message without a model. make() turns a
 * list of parts into the template, and the order of that list matters, because an earlier part
 * keeps any text that a later one also covers. Positions count characters, not bytes, so a range
 * from occurrences() fits only the message it was found in.
 */
#include "Templates/TemplateProposal.h"

#include <unicode/regex.h>
#include <unicode/unistr.h>

#include <algorithm>
#include <memory>

#include "Fill/FillDate.h"
#include "Platform/Platform.h"
#include "Platform/TextAnalysis.h"
#include "Templates/MomentSource.h"
#include "Text/TemplateText.h"
#include "Templates/Templates.h"

namespace moxel::TemplateProposal {

namespace {

using Chars = std::vector<std::string_view>;

// The limit counts characters, so the cut can't fall inside a UTF-8 sequence. Text shorter than n
// comes back whole.
std::string firstCharacters(const std::string& text, std::size_t n) {
    auto chars = templatetext::characters(text);
    return templatetext::joined(chars, 0, std::min(n, chars.size()));
}

// Trims the given characters (one-scalar characters) from both ends.
std::string trimCharacters(const std::string& text, const std::vector<std::string_view>& set) {
    auto chars = templatetext::characters(text);
    auto in = [&](std::string_view c) { return std::find(set.begin(), set.end(), c) != set.end(); };
    // The kept range is [from, to). For text made only of characters in the set, the first loop
    // brings from up to to and the result is empty.
    std::size_t from = 0, to = chars.size();
    while (from < to && in(chars[from])) ++from;
    while (to > from && in(chars[to - 1])) --to;
    return templatetext::joined(chars, from, to);
}

// Tidies one value from a model's reply: the line "Order shipped." becomes "Order shipped", at
// most 160 characters long. Nullopt means nothing was left, which lets callers choose their own
// fallback.
std::optional<std::string> clean(const std::string& text) {
    std::string out = trimCharacters(templatetext::trimHorizontal(text),
                                     {"\"", "'", "\xE2\x80\x9C", "\xE2\x80\x9D", "."});
    if (out.empty()) return std::nullopt;
    return firstCharacters(out, 160);
}

// Occurrences of `words` in `message`, ignoring case, not overlapping, as character ranges.
std::vector<OffsetRange> occurrences(const Chars& message, const std::string& words) {
    std::vector<OffsetRange> out;
    // The window compared below is as many characters long as the words, so a match whose case
    // folding needs a different number of characters is not found. Empty words would match
    // everywhere without advancing, hence the early return.
    std::size_t length = templatetext::count(words);
    if (length == 0) return out;
    icu::UnicodeString target = icu::UnicodeString::fromUTF8(words);
    std::size_t i = 0;
    while (i + length <= message.size()) {
        icu::UnicodeString here = icu::UnicodeString::fromUTF8(templatetext::joined(message, i, i + length));
        if (here.caseCompare(target, U_FOLD_CASE_DEFAULT) == 0) {
            out.push_back({static_cast<int64_t>(i), static_cast<int64_t>(i + length)});
            // Jumping past the whole match keeps the ranges disjoint: "aa" in "aaaa" gives [0, 2)
            // and [2, 4), not three ranges.
            i += length;
        } else {
            ++i;
        }
    }
    return out;
}

// Message text written as template text: backslashes doubled, "$" as "\$", and inside a
// blank's default also "}" as "\}".
std::string escapeText(const std::string& text, bool inBlank) {
    std::string out;
    // Going byte by byte is enough for UTF-8, since the bytes of a multi-byte character are never
    // equal to an ASCII backslash, dollar sign or brace.
    for (char c : text) {
        if (c == '\\') out += "\\\\";
        else if (c == '$') out += "\\$";
        else if (c == '}' && inBlank) out += "\\}";
        else out += c;
    }
    return out;
}

}  // namespace

Request prompt(const std::string& message) {
    Request p;
    p.system =
        "You turn a message the writer wrote into a template they can send again. List the words in it that would "
        "change the next \\\n"
        "time it is sent: names, dates, times, numbers, order or ticket references, places, product names, and the "
        "specific topic. \\\n"
        "Reply with lines: \"title: \" and 3 to 6 words naming the message; \"when: \" and one line on when to send it; "
        "then one line \\\n"
        "per changing part: \"- \", the exact words from the message, \": \", and what they are in 1 to 4 words. Copy "
        "the words exactly. \\\n"
        "Leave out words that stay the same each time, such as greetings, thanks and sign-offs. No other text.";
    p.examples.push_back(Request::Example{
        "<message>Hi Marisol,\n\nYour order 48213 shipped today and should arrive by Thursday 14 November. You can "
        "track it at parcelsite/48213.\n\nThanks,\nJoost</message>",
        "title: Order shipped\nwhen: Telling a customer their order is on its way\n- Marisol: the customer's first "
        "name\n- 48213: order number\n- Thursday 14 November: delivery date\n- Joost: your name"});
    // Only the first 3000 characters are sent, so the model can't name changing words that occur
    // solely after that point.
    p.user = "<message>" + firstCharacters(message, 3000) + "</message>";
    return p;
}

// Reads the reply line by line and skips lines of no known form. A repeated title or when line
// replaces the earlier one. Parts are accepted only if their words occur in the message, so words
// the model made up don't reach the template.
Reply parse(const std::string& reply, const std::string& message) {
    Reply out;
    auto messageChars = templatetext::characters(message);
    for (const auto& raw : templatetext::lines(reply)) {
        std::string line = templatetext::trimHorizontal(raw);
        std::string lower = templatetext::lowercased(line);
        auto chars = templatetext::characters(line);
        if (lower.rfind("title:", 0) == 0) {
            out.title = clean(templatetext::joined(chars, 6, chars.size()));
        } else if (lower.rfind("when:", 0) == 0) {
            out.when = clean(templatetext::joined(chars, 5, chars.size()));
        } else if (!chars.empty() && (chars[0] == "-" || chars[0] == "\xE2\x80\xA2" || chars[0] == "*")) {
            std::string rest = templatetext::trimHorizontal(templatetext::joined(chars, 1, chars.size()));
            // The last colon separates words from name, because the words may hold colons
            // themselves: "10:30: meeting time" gives "10:30" and "meeting time".
            std::size_t colon = rest.rfind(':');
            if (colon == std::string::npos) continue;
            std::string words = trimCharacters(templatetext::trimWhiteSpaceAndLineBreaks(rest.substr(0, colon)),
                                               {"\"", "'", "\xE2\x80\x9C", "\xE2\x80\x9D", "\xE2\x80\x98",
                                                "\xE2\x80\x99", "`"});
            std::string name = clean(rest.substr(colon + 1)).value_or("words");
            if (words.empty() || templatetext::count(words) > 80) continue;
            auto found = occurrences(messageChars, words);
            if (found.empty()) continue;
            // The message's own spelling is taken from the first occurrence, so a reply of
            // "marisol" still yields "Marisol".
            std::string own = templatetext::joined(messageChars, static_cast<std::size_t>(found[0].lower),
                                                   static_cast<std::size_t>(found[0].upper));
            // The type stays open here; make() decides from the name and the words whether the
            // blank is a date.
            out.parts.push_back(Part{own, name, std::nullopt});
        }
    }
    return out;
}

// Platform findings come first and plain numbers last. The lists may overlap, as when digits of a
// phone number are also found as a number; make() settles that in favour of the earlier part.
// Without a platform analysis only the numbers are reported.
std::vector<Part> detected(const std::string& message) {
    std::vector<Part> out;
    if (auto analysis = Platform::text()) {
        for (const auto& match : analysis->detectedData(message)) {
            auto range = textRange(message, match.range);
            if (!range) continue;
            std::string words = message.substr(range->start, range->end - range->start);
            switch (match.kind) {
            case DetectedData::date: out.push_back(Part{words, "date", Template::Blank::Kind::date}); break;
            case DetectedData::phoneNumber: out.push_back(Part{words, "phone number", std::nullopt}); break;
            case DetectedData::link:
                out.push_back(Part{words, words.find('@') != std::string::npos ? "email" : "link", std::nullopt});
                break;
            }
        }
    }
    // Compiled once and shared by later calls; if compiling fails the pointer is null and numbers
    // are skipped. The pattern takes three or more digits with an optional "#", not touching a
    // letter, digit, underscore or dot: "#48213" matches, while "v1234" and "3.141" give nothing.
    static const std::unique_ptr<icu::RegexPattern> numbers = [] {
        UErrorCode status = U_ZERO_ERROR;
        UParseError error;
        return std::unique_ptr<icu::RegexPattern>(
            icu::RegexPattern::compile(icu::UnicodeString(u"(?<![\\w.])#?\\d{3,}(?![\\w.])"), 0, error, status));
    }();
    if (numbers) {
        UErrorCode status = U_ZERO_ERROR;
        icu::UnicodeString text = icu::UnicodeString::fromUTF8(message);
        // The matcher refers to text without copying it, so text has to outlive it. The status is
        // tested before m is used, as a failed creation may leave m null.
        std::unique_ptr<icu::RegexMatcher> m(numbers->matcher(text, status));
        while (U_SUCCESS(status) && m->find(status) && U_SUCCESS(status)) {
            std::string words;
            m->group(status).toUTF8String(words);
            out.push_back(Part{words, "number", Template::Blank::Kind::number});
        }
    }
    return out;
}

// Works in three passes: claim ranges of the message for the parts, write the text from left to
// right with a blank for every claim, then describe each blank. Parts beyond twelve accepted ones
// are ignored.
Template make(const std::string& message, const std::vector<Part>& parts, const std::optional<std::string>& title,
              const std::optional<std::string>& when) {
    auto chars = templatetext::characters(message);
    struct Chosen {
        Part part;
        int64_t number = 0;
    };
    struct Claim {
        OffsetRange range;
        // An index rather than a pointer, because chosen still grows while claims are made and may
        // move its elements.
        std::size_t chosen = 0;
    };
    std::vector<Chosen> chosen;
    std::vector<Claim> claims;
    for (const auto& given : parts) {
        if (chosen.size() >= 12) break;
        std::string words = templatetext::trimWhiteSpaceAndLineBreaks(given.words);
        // A single character would match all over the message, so it never becomes a blank.
        if (templatetext::count(words) < 2) continue;
        bool repeat = std::any_of(chosen.begin(), chosen.end(),
                                  [&](const Chosen& c) { return templatetext::equalIgnoringCase(c.part.words, words); });
        if (repeat) continue;
        std::vector<OffsetRange> left;
        // All free occurrences are claimed, not just the first. After "Thursday 14 November" has
        // been claimed, a part "14" gets only the 14s elsewhere, and is dropped if there are none.
        for (const auto& r : occurrences(chars, words)) {
            bool overlaps = std::any_of(claims.begin(), claims.end(), [&](const Claim& c) {
                // Ranges are half-open, so neighbours such as [3, 6) and [6, 9) don't count as
                // overlapping.
                return r.lower < c.range.upper && c.range.lower < r.upper;
            });
            if (!overlaps) left.push_back(r);
        }
        if (left.empty()) continue;
        chosen.push_back(Chosen{Part{words, given.name, given.type}, 0});
        for (const auto& r : left) claims.push_back(Claim{r, chosen.size() - 1});
    }
    // Parts were claimed in list order, but the text is written from left to right. As claims
    // never overlap, sorting by lower bound is enough for previous to move only forwards.
    std::stable_sort(claims.begin(), claims.end(), [](const Claim& a, const Claim& b) { return a.range.lower < b.range.lower; });

    std::string text;
    int64_t numbered = 0;
    std::size_t previous = 0;
    for (const auto& claim : claims) {
        text += escapeText(templatetext::joined(chars, previous, static_cast<std::size_t>(claim.range.lower)), false);
        Chosen& c = chosen[claim.chosen];
        // Numbers follow first appearance in the message, and repeats share one. With parts Tom
        // and Ann, "Ann, Tom and Ann" becomes "${1:Ann}, ${2:Tom} and ${1:Ann}".
        if (c.number == 0) c.number = ++numbered;
        text += "${" + std::to_string(c.number) + ":" +
                escapeText(templatetext::joined(chars, static_cast<std::size_t>(claim.range.lower),
                                                static_cast<std::size_t>(claim.range.upper)),
                           true) +
                "}";
        previous = static_cast<std::size_t>(claim.range.upper);
    }
    text += escapeText(templatetext::joined(chars, previous, chars.size()), false);

    // Keyed by the same number, as text, that stands in the "${n:" of the template.
    std::map<std::string, Template::Blank> blanks;
    SnippetMoment now = MomentSource::now();
    for (const auto& c : chosen) {
        if (c.number == 0) continue;
        Template::Blank blank;
        blank.hint = firstCharacters(c.part.name, 80);
        std::string lowerName = templatetext::lowercased(c.part.name);
        // An explicit type decides; the name is consulted only for a part without one, so
        // "delivery date" qualifies.
        bool dateLike = c.part.type == Template::Blank::Kind::date ||
                        (!c.part.type && (lowerName.find("date") != std::string::npos ||
                                          lowerName.find("day") != std::string::npos));
        if (c.part.type && c.part.type != Template::Blank::Kind::date) {
            // Other explicit types are taken over unchecked. A date type is set only if FillDate
            // can read the words as a date at this moment; otherwise this code leaves the blank's
            // type unset.
            blank.type = c.part.type;
        } else if (dateLike && FillDate::date(c.part.words, now.now, now.calendar, now.locale)) {
            blank.type = Template::Blank::Kind::date;
        }
        blanks[std::to_string(c.number)] = blank;
    }

    std::string name;
    if (title) {
        name = *title;
    } else {
        auto lines = templatetext::lines(message);
        name = lines.empty() ? "New template" : firstCharacters(lines.front(), 40);
    }
    Template t;
    t.id = Template::newID();
    // The trigger is made from the whole name, before the title is cut to 60 characters.
    t.trigger = Templates::suggestedTrigger(name);
    t.title = firstCharacters(name, 60);
    t.text = text;
    if (when) t.when = firstCharacters(*when, 160);
    if (!blanks.empty()) t.blanks = std::move(blanks);
    return t;
}

}  // namespace moxel::TemplateProposal
