// The scanner of template text: one pass over the characters that reads literal characters,
// numbered stops, named fields and sections, and notes malformed sections and unknown fields.
// A construct that fails leaves its "$" literal and scanning goes on after it.
//
// A failed outer construct makes the text inside it be read again; without a memo of the
// constructs that failed, crafted nesting would cost time exponential in its depth. A construct
// first met nested too deeply fails, and stays failed when its text is read again at a shallower
// depth. Notes are kept once each, in the order first met.
#include <map>
#include <set>
#include <tuple>

#include <unicode/uchar.h>

#include "Templates/Snippet.h"
#include "Templates/TemplateFields.h"
#include "Text/TemplateText.h"

namespace moxel {

namespace {

using Element = Snippet::Element;
using Characters = Snippet::Characters;

// A character here is a string that may hold several bytes; only a one-byte character can match,
// so a longer one that merely begins with ch does not.
bool is(std::string_view c, char ch) { return c.size() == 1 && c[0] == ch; }

bool oneOf(std::string_view c, std::string_view set) { return c.size() == 1 && set.find(c[0]) != std::string_view::npos; }

struct Number {
    int64_t value = 0;
    std::size_t next = 0;
};

// Takes the whole run of digits or nothing: "$1234" gives 1234, while "$12345" gives nullopt
// rather than 1234 followed by a literal 5. The limit of four digits also keeps the value at 9999
// or less, so it cannot overflow.
std::optional<Number> number(const Characters& chars, std::size_t at) {
    std::size_t k = at;
    while (k < chars.size() && chars[k].size() == 1 && chars[k][0] >= '0' && chars[k][0] <= '9') ++k;
    std::size_t run = k - at;
    if (run < 1 || run > 4) return std::nullopt;
    int64_t value = 0;
    for (std::size_t i = at; i < k; ++i) value = value * 10 + (chars[i][0] - '0');
    return Number{value, k};
}

// Choice words from [from, to): "\" before $ } \ , | gives that character; "," ends a word.
std::vector<std::string> choiceWords(const Characters& chars, std::size_t from, std::size_t to) {
    std::vector<std::string> words;
    std::string current;
    for (std::size_t k = from; k < to; ++k) {
        // A backslash before another character, or as the last one in the range, stays in the
        // word. "a,b\,c" gives "a" and "b,c"; an empty range gives one empty word, since the last
        // word is pushed after the loop.
        if (is(chars[k], '\\') && k + 1 < to && oneOf(chars[k + 1], "$}\\,|")) {
            current += chars[k + 1];
            ++k;
        } else if (is(chars[k], ',')) {
            words.push_back(std::move(current));
            current.clear();
        } else {
            current += chars[k];
        }
    }
    words.push_back(std::move(current));
    return words;
}

// The first "|" immediately followed by "}" from `from`; "\" hides the character after it.
std::optional<std::size_t> closingBar(const Characters& chars, std::size_t from) {
    for (std::size_t k = from; k < chars.size(); ++k) {
        if (is(chars[k], '\\')) {
            ++k;
            continue;
        }
        // A bar without "}" right after it is passed over. The index returned is that of the bar,
        // so callers add 2 to get past the closing pair.
        if (is(chars[k], '|') && k + 1 < chars.size() && is(chars[k + 1], '}')) return k;
    }
    return std::nullopt;
}

// Only decides whether a name that is not a known field is worth a note; field() reads the
// construct in the same way either way.
bool startsName(std::string_view c) {
    if (is(c, '_') || is(c, ';')) return true;
    return u_isUAlphabetic(static_cast<UChar32>(templatetext::firstScalar(c)));
}

// Recursive descent over one character list. elements() reads a run and calls braced() at each
// "${"; braced() goes through readBraced() to section() or field(), and the first two come back to
// elements() one level deeper for nested text. The memo is keyed by index alone, so a scanner must
// stay with the list it was made for.
class Scanner {
public:
    Scanner(const Characters& chars, Snippet::Notes& notes) : chars_(chars), notes_(notes) {}

    // Reads from position and leaves it just past the character that ended the run. nested makes
    // "}" end the run and bars makes "|" end it, with the flag in the result telling which it was.
    // A nested run that reaches the end of the text gives nullopt, and position has then moved, so
    // callers pass a local copy.
    std::optional<Snippet::Scanned> elements(std::size_t& position, bool nested, bool bars, int depth) {
        std::vector<Element> list;
        const std::size_t n = chars_.size();
        // At most one element per character: a long text is laid out once, not moved as it grows.
        if (!nested && position + 256 < n) list.reserve(n - position);
        while (position < n) {
            std::string_view c = chars_[position];
            // Must come before the tests for "}", "|" and "$", or an escaped one would end the run
            // or open a construct. "\|" is an escape only where a bar has a meaning; elsewhere the
            // backslash stays as text.
            if (is(c, '\\') && position + 1 < n &&
                (oneOf(chars_[position + 1], "$}\\") || (bars && is(chars_[position + 1], '|')))) {
                list.push_back(character(chars_[position + 1]));
                position += 2;
                continue;
            }
            if (nested && is(c, '}')) {
                ++position;
                return Snippet::Scanned{std::move(list), false};
            }
            if (bars && is(c, '|')) {
                ++position;
                return Snippet::Scanned{std::move(list), true};
            }
            // A bare "$1" is a stop at the top level only; inside nested text it stays literal and
            // the form "${1}" is needed. For "$12a" at offset 0 the stop is 12 with range 0 to 3,
            // and scanning goes on at "a".
            if (is(c, '$') && !nested) {
                if (auto num = number(chars_, position + 1)) {
                    Element stop;
                    stop.kind = Element::Kind::stop;
                    stop.number = num->value;
                    stop.range = {static_cast<int64_t>(position), static_cast<int64_t>(num->next)};
                    list.push_back(std::move(stop));
                    position = num->next;
                    continue;
                }
            }
            // When the read fails, control falls through to the literal case below, which takes
            // the "$" alone, so the "{" and what follows are scanned again as ordinary text.
            if (is(c, '$') && position + 1 < n && is(chars_[position + 1], '{')) {
                if (auto read = braced(position, depth)) {
                    list.push_back(std::move(read->first));
                    position = read->second;
                    continue;
                }
            }
            list.push_back(character(c));
            ++position;
        }
        // The closing "}" was never found. The top-level run has no closing character and ends
        // normally here.
        if (nested) return std::nullopt;
        return Snippet::Scanned{std::move(list), false};
    }

private:
    using Read = std::optional<std::pair<Element, std::size_t>>;
    // A construct that failed, with what reading it noted.
    struct Memo {
        Snippet::Notes notes;
    };

    static Element character(std::string_view c) {
        Element e;
        e.kind = Element::Kind::character;
        e.character = std::string(c);
        return e;
    }

    // The key includes the written range, so the same unknown field at two places is noted twice,
    // while a second reading of one place adds nothing.
    void note(const Snippet::Unknown& unknown) {
        if (seenUnknown_.insert(std::make_tuple(unknown.written.lower, unknown.written.upper, unknown.field.name,
                                                unknown.field.options, unknown.field.choices, unknown.field.fallback))
                .second)
            notes_.unknown.push_back(unknown);
    }
    void note(const Snippet::Broken& broken) {
        if (seenBroken_.insert({broken.id, static_cast<int>(broken.kind), broken.written.lower, broken.written.upper})
                .second)
            notes_.broken.push_back(broken);
    }

    // Wraps readBraced with the memo and the depth limit. Nothing but failures are stored, each
    // with the notes its reading made.
    Read braced(std::size_t i, int depth) {
        if (auto found = memo_.find(i); found != memo_.end()) {
            // The notes are replayed because an enclosing read may be collecting into an empty
            // list of its own; without them its memo entry would lack what was noted in here.
            for (const auto& u : found->second.notes.unknown) note(u);
            for (const auto& b : found->second.notes.broken) note(b);
            return std::nullopt;
        }
        // Collect what this read notes, to note it again when the memo answers.
        Snippet::Notes saved = std::move(notes_);
        notes_ = {};
        // The seen sets are put aside too. If they stayed, a note already known outside would be
        // suppressed here and be absent from the list kept for the memo.
        auto seenU = std::move(seenUnknown_);
        auto seenB = std::move(seenBroken_);
        seenUnknown_.clear();
        seenBroken_.clear();
        Read read = depth >= Snippet::maximumDepth ? Read() : readBraced(i, depth);
        Snippet::Notes made = std::move(notes_);
        notes_ = std::move(saved);
        seenUnknown_ = std::move(seenU);
        seenBroken_ = std::move(seenB);
        // Replayed only after the outer sets are back, so that they drop the duplicates and keep
        // the order first met.
        for (const auto& u : made.unknown) note(u);
        for (const auto& b : made.broken) note(b);
        // Moves the notes away, so it has to come after the two loops that read them. A failure
        // caused by the depth limit is stored as well.
        if (!read) memo_[i] = Memo{std::move(made)};
        return read;
    }

    // Picks the construct by the character after the number: "}" a plain stop, ":" one with
    // content, "|" one with choices, "=" a section; another character fails. Without a usable
    // number the text is tried as a named field.
    Read readBraced(std::size_t i, int depth) {
        const std::size_t n = chars_.size();
        auto num = number(chars_, i + 2);
        if (!num || num->next >= n) return field(i);
        std::size_t next = num->next;
        std::string_view after = chars_[next];
        Element stop;
        stop.kind = Element::Kind::stop;
        stop.number = num->value;
        if (is(after, '}')) {
            stop.range = {static_cast<int64_t>(i), static_cast<int64_t>(next + 1)};
            return std::make_pair(std::move(stop), next + 1);
        }
        if (is(after, ':')) {
            std::size_t position = next + 1;
            // bars is false, so "|" is ordinary text in the content of a stop, even when that stop
            // sits inside a section's arm.
            auto content = elements(position, true, false, depth + 1);
            if (!content) return std::nullopt;
            stop.content = std::move(content->elements);
            stop.range = {static_cast<int64_t>(i), static_cast<int64_t>(position)};
            return std::make_pair(std::move(stop), position);
        }
        if (is(after, '|')) {
            auto bar = closingBar(chars_, next + 1);
            if (!bar) return std::nullopt;
            // For "${1|a,b|}" at offset 0 the opening bar is at 3 and the closing one at 7: the
            // options are "a" and "b", and the range ends at 9, just past the "}".
            stop.options = choiceWords(chars_, next + 1, *bar);
            stop.range = {static_cast<int64_t>(i), static_cast<int64_t>(*bar + 2)};
            return std::make_pair(std::move(stop), *bar + 2);
        }
        if (is(after, '=')) return section(i, num->value, next, depth);
        return std::nullopt;
    }

    // Reads arms until one is closed by "}". In "${3=a,b:text|c:other}" at offset 0 the first arm
    // has the words "a" and "b" and the head 0 to 8; the bar at 12 starts the second, with the
    // word "c" and the head 12 to 15. A failure in a later arm discards the earlier ones, and each
    // failure leaves a note.
    Read section(std::size_t i, int64_t id, std::size_t equals, int depth) {
        const std::size_t n = chars_.size();
        auto written = [&](std::size_t end) { return Snippet::Range{static_cast<int64_t>(i), static_cast<int64_t>(end)}; };
        if (id == 0) {
            note(Snippet::Broken{0, Snippet::BrokenKind::notAChoice, written(equals + 1)});
            return std::nullopt;
        }
        Element when;
        when.kind = Element::Kind::when;
        when.number = id;
        std::size_t start = equals + 1;
        std::size_t headStart = i;
        while (true) {
            // The arm's choice words, up to its ":".
            std::vector<std::string> words;
            std::string current;
            std::optional<std::size_t> colon;
            for (std::size_t k = start; k < n; ++k) {
                std::string_view c = chars_[k];
                if (is(c, '\\') && k + 1 < n && oneOf(chars_[k + 1], "$}\\,|:")) {
                    current += chars_[k + 1];
                    ++k;
                } else if (is(c, ',')) {
                    words.push_back(std::move(current));
                    current.clear();
                } else if (is(c, ':')) {
                    words.push_back(std::move(current));
                    colon = k;
                    break;
                } else if (is(c, '|') || is(c, '}')) {
                    break;
                } else {
                    current += c;
                }
            }
            // An unescaped "|" or "}" came before the ":", or the text ran out. If a "}" still
            // follows, the section is noted as lacking words up to that brace; otherwise as
            // lacking an end, up to the end of the text. This search ignores escapes.
            if (!colon) {
                std::optional<std::size_t> close;
                for (std::size_t k = start; k < n; ++k) {
                    if (is(chars_[k], '}')) {
                        close = k;
                        break;
                    }
                }
                if (close) note(Snippet::Broken{id, Snippet::BrokenKind::noWords, written(*close + 1)});
                else note(Snippet::Broken{id, Snippet::BrokenKind::noEnd, written(n)});
                return std::nullopt;
            }
            if (*colon + 1 >= n) {
                note(Snippet::Broken{id, Snippet::BrokenKind::noEnd, written(n)});
                return std::nullopt;
            }
            std::size_t position = *colon + 1;
            // With both flags set, "}" ends the section and "|" ends only this arm. Bars that
            // belong to an inner construct are consumed by its own read and do not split the arm.
            auto text = elements(position, true, true, depth + 1);
            if (!text) {
                note(Snippet::Broken{id, Snippet::BrokenKind::noEnd, written(n)});
                return std::nullopt;
            }
            Snippet::Arm arm;
            arm.choices = std::move(words);
            arm.content = std::move(text->elements);
            arm.head = {static_cast<int64_t>(headStart), static_cast<int64_t>(*colon + 1)};
            when.arms.push_back(std::move(arm));
            if (text->bar) {
                // position is already past the bar, so one is taken off to let the next arm's head
                // include it.
                headStart = position - 1;
                start = position;
                continue;
            }
            when.range = written(position);
            return std::make_pair(std::move(when), position);
        }
    }

    // Reads a name, then options, choices or a fallback, up to the closing "}". The whole
    // construct is read before the name is checked, so a malformed one fails without a note.
    Read field(std::size_t i) {
        const std::size_t n = chars_.size();
        std::size_t k = i + 2;
        std::string name;
        std::size_t length = 0;
        while (true) {
            if (k >= n) return std::nullopt;
            std::string_view c = chars_[k];
            if (oneOf(c, "|:}")) break;
            if (oneOf(c, "{$\\\"") || templatetext::isWhiteSpaceScalar(templatetext::firstScalar(c))) return std::nullopt;
            // Counts characters, not bytes: a name of 40 passes and the 41st character makes the
            // read fail.
            if (++length > 40) return std::nullopt;
            name += c;
            ++k;
        }
        if (name.empty()) return std::nullopt;
        Snippet::Field f(name);
        std::optional<std::size_t> end;
        while (!end) {
            if (k >= n) return std::nullopt;
            std::string_view c = chars_[k];
            // A quoted option keeps its quotes and may contain "|", ":" and "}". There is no
            // escape inside it: the next quote ends it.
            if (is(c, '|') && k + 1 < n && is(chars_[k + 1], '"')) {
                std::size_t open = k + 1;
                if (open + 1 >= n) return std::nullopt;
                std::optional<std::size_t> close;
                for (std::size_t q = open + 1; q < n; ++q) {
                    if (is(chars_[q], '"')) {
                        close = q;
                        break;
                    }
                }
                if (!close) return std::nullopt;
                f.options.push_back(templatetext::joined(chars_, open, *close + 1));
                k = *close + 1;
            } else if (is(c, '|')) {
                std::optional<std::size_t> stop;
                for (std::size_t q = k + 1; q < n; ++q) {
                    if (is(chars_[q], '\\')) {
                        ++q;
                        continue;
                    }
                    if (is(chars_[q], '|') || is(chars_[q], '}')) {
                        stop = q;
                        break;
                    }
                }
                // Only a "|" directly followed by "}" makes this a choice list. "${x|a,b|}" gives
                // the choices "a" and "b", while "${x|a|b}" stops at a bar followed by "b" and so
                // gives the options "a" and "b".
                if (stop && is(chars_[*stop], '|') && *stop + 1 < n && is(chars_[*stop + 1], '}')) {
                    f.choices = choiceWords(chars_, k + 1, *stop);
                    end = *stop + 2;
                    break;
                }
                // A plain option runs to the next "|", ":" or "}" and is trimmed. That character
                // is left in place for the next turn of the loop.
                std::size_t q = k + 1;
                while (q < n && !oneOf(chars_[q], "|:}")) ++q;
                f.options.push_back(templatetext::trimWhiteSpaceAndLineBreaks(templatetext::joined(chars_, k + 1, q)));
                k = q;
            } else if (is(c, ':')) {
                std::string fallback;
                std::optional<std::size_t> close;
                for (std::size_t q = k + 1; q < n; ++q) {
                    // Unlike a stop's content, the fallback is flat text: the first unescaped "}"
                    // ends it, and a "${" inside it opens nothing.
                    if (is(chars_[q], '\\') && q + 1 < n && oneOf(chars_[q + 1], "}\\$")) {
                        fallback += chars_[q + 1];
                        ++q;
                        continue;
                    }
                    if (is(chars_[q], '}')) {
                        close = q;
                        break;
                    }
                    fallback += chars_[q];
                }
                if (!close) return std::nullopt;
                f.fallback = std::move(fallback);
                end = *close + 1;
            } else if (is(c, '}')) {
                end = k + 1;
            } else {
                // Reached when something other than "|", ":" or "}" follows a quoted option.
                return std::nullopt;
            }
        }
        Snippet::Range range{static_cast<int64_t>(i), static_cast<int64_t>(*end)};
        if (Snippet::isValue(f.name)) {
            Element e;
            e.kind = Element::Kind::field;
            e.field = std::move(f);
            e.range = range;
            return std::make_pair(std::move(e), *end);
        }
        // The unknown field is noted but still fails, so its text stays in the result as literal
        // characters.
        if (startsName(chars_[i + 2])) note(Snippet::Unknown{std::move(f), range});
        return std::nullopt;
    }

    const Characters& chars_;
    Snippet::Notes& notes_;
    // Keyed by the index of the "$" that opens the construct.
    std::map<std::size_t, Memo> memo_;
    std::set<std::tuple<int64_t, int64_t, std::string, std::vector<std::string>, std::optional<std::vector<std::string>>,
                        std::optional<std::string>>>
        seenUnknown_;
    std::set<std::tuple<int64_t, int, int64_t, int64_t>> seenBroken_;
};

}  // namespace

// Each call makes a new scanner, so the memo and the seen sets last for this call only, and notes
// already in the list are not compared with new ones.
std::optional<Snippet::Scanned> Snippet::elements(const Characters& characters, std::size_t& position, bool nested,
                                                  bool bars, Notes& notes, int depth) {
    Scanner scanner(characters, notes);
    return scanner.elements(position, nested, bars, depth);
}

std::vector<Snippet::Element> Snippet::scan(const Characters& characters, Notes& notes) {
    std::size_t position = 0;
    auto scanned = elements(characters, position, false, false, notes);
    return scanned ? std::move(scanned->elements) : std::vector<Element>{};
}

// Appends fields in text order, going down into stop content and arms. The pointers refer into
// elements and hold only while that tree is neither changed nor destroyed.
void Snippet::collectFields(const std::vector<Element>& elements, std::vector<const Element*>& out) {
    for (const auto& e : elements) {
        if (e.kind == Element::Kind::field) {
            out.push_back(&e);
        } else if (e.kind == Element::Kind::stop && e.content) {
            collectFields(*e.content, out);
        } else if (e.kind == Element::Kind::when) {
            for (const auto& arm : e.arms) collectFields(arm.content, out);
        }
    }
}

bool Snippet::isValue(const std::string& name) { return TemplateFields::list().field(name).has_value(); }

}  // namespace moxel
