// The import writer: template-language syntax with the escapes each place needs.
#include "Imports/ImportText.h"
#include "Imports/TemplateImport.h"
#include "Text/TemplateText.h"

namespace moxel::TemplateImport {

namespace {

// A backslash is doubled first, then each listed character gets a backslash.
std::string escape(std::string_view text, std::string_view special) {
    return templatetext::escaped(text, std::string("\\") + std::string(special));
}

// A missing or empty name gives no hint; a longer one is cut to 80 characters, not bytes.
std::optional<std::string> hintFor(const std::optional<std::string>& name) {
    if (!name || name->empty()) return std::nullopt;
    return importtext::prefix(*name, 80);
}

}  // namespace

// The place decides what is special. Outside any section just `$` is, inside one `}` would close
// it, and directly in an alternative of a following part `|` would start the next alternative. So
// "a|b}" stays as it is at the top but becomes `a\|b\}` in an alternative.
void Writer::text(std::string_view words) {
    if (!following && depth == 0) out += escape(words, "$");
    else if (following && depth == following->depth) out += escape(words, "$}|");
    else out += escape(words, "$}");
}

void Writer::blank(const std::optional<std::string>& name, const std::string& defaultText,
                   std::optional<Template::Blank::Kind> type, const std::optional<std::string>& format) {
    if (name) {
        auto known = named.find(*name);
        if (known != named.end()) {
            int64_t n = known->second;
            std::string shown = defaultText;
            if (shown.empty()) {
                // A repeated name reuses its number and, without a default of its own, the text of
                // its first appearance. Numbers given out by choiceNumber or openSection have no
                // entry in `starts`, so they show an empty text.
                auto start = starts.find(n);
                if (start != starts.end()) shown = start->second;
            }
            out += "${" + std::to_string(n) + ":" + escape(shown, "$}") + "}";
            return;
        }
    }
    int64_t n = ++number;
    if (name) named[*name] = n;
    // The default wins over the name: with the next number 1, the name "City" and no default write
    // `${1:City}`, while the default "Paris" writes `${1:Paris}`.
    starts[n] = !defaultText.empty() ? defaultText : (name ? *name : std::string());
    out += "${" + std::to_string(n) + ":" + escape(starts[n], "$}") + "}";
    auto hint = hintFor(name);
    if (!type && !format && !hint) return;
    Template::Blank described;
    described.type = type;
    described.hint = hint;
    described.format = format;
    details[std::to_string(n)] = described;
}

void Writer::choice(const std::optional<std::string>& name, const std::vector<std::string>& options, bool many) {
    if (options.empty()) {
        blank(name, "", std::nullopt, std::nullopt);
        return;
    }
    bool hasName = name && !name->empty();
    // A named choice shares its number with earlier uses of the name; an unnamed one takes a new
    // number each time.
    int64_t n = hasName ? choiceNumber(*name, many) : ++number;
    std::vector<std::string> escaped;
    for (const auto& option : options) escaped.push_back(escape(option, "$},|"));
    out += "${" + std::to_string(n) + "|" + importtext::join(escaped, ",") + "|}";
    // For a named choice choiceNumber has already stored the details.
    if (!hasName && many) {
        Template::Blank described;
        described.type = Template::Blank::Kind::many;
        details[std::to_string(n)] = described;
    }
}

// Writes nothing to `out`, so a number can be had before the choice itself is written. The first
// call for a name settles its details; a later, different `many` changes nothing.
int64_t Writer::choiceNumber(const std::string& name, bool many) {
    auto known = named.find(name);
    if (known != named.end()) return known->second;
    int64_t n = ++number;
    named[name] = n;
    Template::Blank described;
    if (many) described.type = Template::Blank::Kind::many;
    described.hint = importtext::prefix(name, 80);
    details[std::to_string(n)] = described;
    return n;
}

void Writer::field(const std::string& name, const std::vector<std::string>& options) {
    out += "${" + name;
    for (const auto& option : options) out += "|" + option;
    out += "}";
}

// Leaves the brace open and counts it in `depth`; closeSection or closeAll writes the matching
// one.
void Writer::openSection(const std::optional<std::string>& name, std::optional<bool> on) {
    int64_t n = ++number;
    if (name) named[*name] = n;
    out += "${" + std::to_string(n) + ":";
    Template::Blank described;
    described.type = Template::Blank::Kind::optional;
    described.hint = hintFor(name);
    described.on = on;
    details[std::to_string(n)] = described;
    ++depth;
}

void Writer::closeSection() {
    // Inside a following part, sections opened before it stay open, because their text lies in
    // `before` and not in `out`. A close without an open section does nothing.
    if ((!following && depth > 0) || (following && depth > following->depth)) {
        --depth;
        out += "}";
    }
}

void Writer::follow(int64_t choice, const std::vector<std::string>& names) {
    if (!following) {
        // The text so far is set aside and `out` then collects the words of one alternative at a
        // time. Later calls file the finished alternative and start the next; the number from the
        // first call holds for the whole part.
        following = Following{out, choice, depth, {}, names};
        out.clear();
        return;
    }
    while (depth > following->depth) closeSection();
    following->parts.push_back(Part{following->names, out});
    following->names = names;
    out.clear();
}

void Writer::endFollowing() {
    if (!following) return;
    while (depth > following->depth) closeSection();
    following->parts.push_back(Part{following->names, out});
    // The set-aside text comes back first, then the alternatives are appended as one piece. For
    // choice 1, "Yes" with the words "a" and "No" with "b" give `${1=Yes:a|No:b}`.
    out = following->before;
    std::vector<std::string> alternatives;
    for (const auto& part : following->parts) {
        // Words collected under no name have nothing to follow and are dropped; if no alternative
        // is left, nothing is written.
        if (part.names.empty()) continue;
        std::vector<std::string> names;
        for (const auto& name : part.names) names.push_back(escape(name, "$},|:"));
        alternatives.push_back(importtext::join(names, ",") + ":" + part.words);
    }
    if (!alternatives.empty())
        out += "${" + std::to_string(following->choice) + "=" + importtext::join(alternatives, "|") + "}";
    following.reset();
}

void Writer::closeAll() {
    // This has to come first: it brings back the outer text, to which the remaining braces belong.
    endFollowing();
    out.append(static_cast<std::size_t>(depth), '}');
    depth = 0;
}

void Writer::note(const std::string& sentence) { importtext::addOnce(notes, notesSeen, sentence); }
void Writer::listUnmatched(const std::string& written) { importtext::addOnce(unmatched, unmatchedSeen, written); }
void Writer::listCondition(const std::string& written) { importtext::addOnce(conditions, conditionsSeen, written); }

std::optional<Blanks> Writer::blanks() const {
    if (details.empty()) return std::nullopt;
    return details;
}

}  // namespace moxel::TemplateImport
