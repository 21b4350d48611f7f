// Field checks (unknown names, close misses, options a field does not take) and joins (blanks
// written against a word), with the spacing repair.
#include <algorithm>

#include <unicode/unistr.h>

#include "Templates/Snippet.h"
#include "Templates/TemplateFields.h"
#include "Text/TemplateText.h"

namespace moxel {

namespace {

const char* const open = "\xE2\x80\x9C";
const char* const close = "\xE2\x80\x9D";
const char* const apostrophe = "\xE2\x80\x99";

}  // namespace

// Known and unknown names arrive separately: scan returns the elements whose fields are checked
// against the schema here, and puts the names it did not recognise into `notes.unknown`. Both
// kinds end up in one list sorted by position. Nothing is reported for a field that is listed and
// takes all its options.
std::vector<Snippet::FieldProblem> Snippet::fieldProblems(const std::string& text) {
    const auto& schema = TemplateFields::list();
    auto chars = templatetext::characters(text);
    // Scanning counts characters, while the reported ranges count UTF-16 units, so both ends of
    // each range go through this table. After one leading emoji that needs a surrogate pair,
    // character 1 becomes unit 2.
    auto utf16 = templatetext::utf16Offsets(chars);
    auto units = [&](const Range& r) {
        return Range{utf16[static_cast<std::size_t>(r.lower)], utf16[static_cast<std::size_t>(r.upper)]};
    };
    Notes notes;
    auto elements = scan(chars, notes);
    std::vector<const Element*> found;
    collectFields(elements, found);

    std::vector<FieldProblem> problems;
    for (const Element* e : found) {
        auto field = schema.field(e->field.name);
        if (!field) continue;
        Range range = units(e->range);
        // A name can resolve without being listed. It is then compared only with names of its own
        // group, and without a near one it passes with no problem.
        if (!schema.listed(e->field.name)) {
            if (const TemplateField* near = schema.closest(e->field.name, field->group)) {
                FieldProblem p;
                p.kind = FieldProblem::Kind::closeMiss;
                p.field = e->field;
                p.suggestion = near->name;
                p.range = range;
                problems.push_back(std::move(p));
            }
        }
        for (const auto& option : e->field.options) {
            // Each refused option gets its own problem, all carrying the range of the whole field,
            // so one field can yield several problems at the same position.
            if (field->takes(option)) continue;
            FieldProblem p;
            p.kind = FieldProblem::Kind::unknownOption;
            p.option = option;
            p.field = e->field;
            p.suggestion = field->closestOption(option);
            p.range = range;
            problems.push_back(std::move(p));
        }
    }

    for (const auto& u : apart(notes.unknown)) {
        FieldProblem p;
        p.kind = FieldProblem::Kind::unknownName;
        p.field = u.field;
        // A listed name with something written straight onto it is tried before a similar
        // spelling. The spelling search gets no group, since an unknown name belongs to none.
        if (const TemplateField* glued = schema.glued(u.field.name)) p.suggestion = glued->name;
        else if (const TemplateField* near = schema.closest(u.field.name, std::nullopt)) p.suggestion = near->name;
        p.range = units(u.written);
        problems.push_back(std::move(p));
    }
    // Unknown names were appended after all the others, so the list is not yet in text order. The
    // sort has to be stable: problems of one field share a start, and its close miss stays ahead
    // of its options.
    std::stable_sort(problems.begin(), problems.end(),
                     [](const FieldProblem& a, const FieldProblem& b) { return a.range.lower < b.range.lower; });
    return problems;
}

// Reads the text with the same scan as fieldProblems but drops the notes, so unrecognised names
// are not reported here.
std::vector<Snippet::Field> Snippet::fields(const std::string& text) {
    auto chars = templatetext::characters(text);
    Notes notes;
    auto elements = scan(chars, notes);
    std::vector<const Element*> found;
    collectFields(elements, found);
    std::vector<Field> out;
    for (const Element* e : found) out.push_back(e->field);
    return out;
}

// Returns what follows `onto` in `name` when that rest begins with "+" or "-". "date+3" onto
// "date" compares four equal characters, finds "+" at index 4 and gives "+3"; "dates" onto "date"
// gives nothing.
std::optional<std::string> Snippet::FieldProblem::glued(const std::string& name, const std::string& onto) {
    auto n = templatetext::characters(name);
    auto s = templatetext::characters(onto);
    // The name must be strictly longer, which is also what makes the read of `n[s.size()]` below
    // valid.
    if (s.size() >= n.size()) return std::nullopt;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (n[i] != s[i]) return std::nullopt;
    }
    if (n[s.size()] != "+" && n[s.size()] != "-") return std::nullopt;
    return templatetext::joined(n, s.size(), n.size());
}

// Builds the field with the suggestion applied and leaves the problem itself unchanged. Nothing
// comes back without a suggestion, or when the refused option is not among the field's options.
std::optional<Snippet::Field> Snippet::FieldProblem::meant() const {
    if (!suggestion) return std::nullopt;
    if (kind == Kind::unknownName || kind == Kind::closeMiss) {
        Field f = field;
        f.name = *suggestion;
        // The part split off the name stood before the written options, so it goes in front of
        // them: "date+3" with the suggestion "date" becomes the name "date" with "+3" as its first
        // option.
        if (auto rest = glued(field.name, *suggestion)) f.options.insert(f.options.begin(), *rest);
        return f;
    }
    Field f = field;
    auto it = std::find(f.options.begin(), f.options.end(), option);
    // Only the first option equal to the refused one is replaced; a repeated one further on stays
    // as written.
    if (it == f.options.end()) return std::nullopt;
    *it = *suggestion;
    return f;
}

std::string Snippet::FieldProblem::message() const {
    const std::string& name = field.name;
    std::string hint;
    if (suggestion) {
        // For an unknown option the suggestion is an option and not a field name; the hint built
        // here is left out of that message, which words its own.
        const TemplateField* listed = TemplateFields::list().listed(*suggestion);
        if (kind == Kind::unknownName && glued(name, *suggestion)) {
            // meant() has a value here, because a suggestion is set and the kind is unknownName.
            // Its source shows the whole repaired field, including the split-off option that the
            // plain name would lose.
            hint = ": did you mean " + meant()->source() + "?";
        } else if (listed) {
            hint = ": did you mean ${" + listed->name + "}, " + listed->label + "?";
        }
    }
    switch (kind) {
    case Kind::unknownOption: {
        std::string out = "${" + name + "} doesn" + apostrophe + "t take the option " + open + option + close;
        if (suggestion) out += ": did you mean " + *suggestion + "?";
        return out;
    }
    case Kind::unknownName: return "${" + name + "} is not a field Moxel knows, so it is typed as written" + hint;
    case Kind::closeMiss: return "${" + name + "} is a detail of the writer" + apostrophe + "s own" + hint;
    }
    return {};
}

// ---- Joins

namespace {

// Positions outside the text count as no word, so callers may probe one before the start or one
// past the end. Surrogate halves count as no word either, so a word stops at any character outside
// the basic plane.
bool isWordUnit(const std::u16string& units, int64_t at) {
    if (at < 0 || at >= static_cast<int64_t>(units.size())) return false;
    char16_t u = units[static_cast<std::size_t>(at)];
    if (u >= 0xD800 && u <= 0xDFFF) return false;
    return templatetext::isLetterOrNumberScalar(u);
}

std::u16string toUTF16(const std::string& text) {
    icu::UnicodeString u = icu::UnicodeString::fromUTF8(text);
    return std::u16string(u.getBuffer(), u.getBuffer() + u.length());
}

std::string fromUTF16(const std::u16string& units, std::size_t from, std::size_t to) {
    icu::UnicodeString u(units.data() + from, static_cast<int32_t>(to - from));
    std::string out;
    u.toUTF8String(out);
    return out;
}

// Judges the first or last character by its first scalar, so a letter followed by combining marks
// still counts as a letter. An empty word gives false.
bool letterOrNumberAt(const std::string& word, bool first) {
    auto chars = templatetext::characters(word);
    if (chars.empty()) return false;
    std::string_view c = first ? chars.front() : chars.back();
    return templatetext::isLetterOrNumberScalar(templatetext::firstScalar(c));
}

}  // namespace

// A join is a blank or choice touching a word, where the filled-in text would run into it. "re"
// directly before a blank with the fallback "do" gives the word "re", the shown text "do", the
// offset of the blank's start and the result "redo". One token can give two joins, one at each
// side.
std::vector<Snippet::Join> Snippet::joins(const std::string& text) {
    std::vector<Join> out;
    auto tokens = Snippet::tokens(text);
    if (tokens.empty()) return out;
    std::u16string units = toUTF16(text);
    for (const auto& token : tokens) {
        if (token.kind != Token::Kind::blank && token.kind != Token::Kind::choice) continue;
        // Collects the texts that may fill the token, leaving out empty options. An empty list
        // means the filling is unknown.
        std::vector<std::string> words;
        if (token.options) {
            for (const auto& o : *token.options) {
                if (!o.empty()) words.push_back(o);
            }
        } else if (!token.fallback.empty()) {
            words.push_back(token.fallback);
        }
        std::string shown;
        if (token.kind == Token::Kind::choice) shown = words.empty() ? std::string() : words.front();
        else shown = !token.fallback.empty() ? token.fallback : "blank " + std::to_string(token.id);
        // An unknown filling is taken to begin and end with a letter. Otherwise one candidate is
        // enough: "-ish" and "er" count as starting alike because of "er", even though the shown
        // text is the first one, "-ish".
        bool startsAlike = words.empty() || std::any_of(words.begin(), words.end(), [](const std::string& w) {
                               return letterOrNumberAt(w, true);
                           });
        bool endsAlike = words.empty() || std::any_of(words.begin(), words.end(), [](const std::string& w) {
                             return letterOrNumberAt(w, false);
                         });
        if (startsAlike && isWordUnit(units, token.range.lower - 1)) {
            int64_t from = token.range.lower;
            while (isWordUnit(units, from - 1)) --from;
            std::string word = fromUTF16(units, static_cast<std::size_t>(from), static_cast<std::size_t>(token.range.lower));
            // The offset is the border between word and token, on either side, which is where
            // spacingJoins puts its space.
            out.push_back(Join{word, shown, token.range.lower, word + shown});
        }
        if (endsAlike && isWordUnit(units, token.range.upper)) {
            int64_t to = token.range.upper;
            while (isWordUnit(units, to)) ++to;
            std::string word = fromUTF16(units, static_cast<std::size_t>(token.range.upper), static_cast<std::size_t>(to));
            out.push_back(Join{word, shown, token.range.upper, shown + word});
        }
    }
    return out;
}

std::string Snippet::spacingJoins(const std::string& text) {
    auto found = joins(text);
    std::u16string units = toUTF16(text);
    // Goes from the last join to the first, so that an insertion does not shift the offsets still
    // to come. With joins at 4 and 9, starting at 4 would move the second border to 10.
    for (auto it = found.rbegin(); it != found.rend(); ++it)
        units.insert(units.begin() + it->offset, u' ');
    return fromUTF16(units, 0, units.size());
}

}  // namespace moxel
