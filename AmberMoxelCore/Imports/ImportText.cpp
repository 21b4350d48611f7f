/*
 * Wraps the grapheme and JSON layers for the converters and adds plain string building beside
 * them. Trimming, counting and cutting follow Unicode characters, whereas splitting, replacing and
 * the start and end tests compare bytes. Text results are new strings, so they outlive the views
 * passed in. The addOnce and addAllOnce functions keep a list in the order of first appearance.
 */
#include "Imports/ImportText.h"

#include "Platform/Graphemes.h"
#include "Platform/JSONText.h"

namespace moxel::importtext {

std::string trim(std::string_view text) {
    return std::string(graphemes::trim(text, [](char32_t c) { return graphemes::isSpaceScalar(c); }));
}

std::string trimAll(std::string_view text) { return std::string(graphemes::trimSpacesAndLineBreaks(text)); }

std::string prefix(std::string_view text, std::size_t n) { return std::string(text.substr(0, graphemes::offsetAfter(text, n))); }

std::size_t count(std::string_view text) { return graphemes::count(text); }

// With "," the text "a,,b" gives "a", "" and "b", or just "a" and "b" when dropEmpty is set. An
// empty text gives one empty piece, or none with dropEmpty. The separator must not be empty, since
// the search would then match at the same spot without end.
std::vector<std::string> split(std::string_view text, std::string_view separator, bool dropEmpty) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    while (true) {
        std::size_t at = text.find(separator, start);
        std::string_view piece = text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start);
        if (!dropEmpty || !piece.empty()) parts.emplace_back(piece);
        if (at == std::string_view::npos) break;
        start = at + separator.size();
    }
    return parts;
}

std::string join(const std::vector<std::string>& parts, std::string_view separator) {
    std::string out;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i) out += separator;
        out += parts[i];
    }
    return out;
}

bool startsWith(std::string_view text, std::string_view start) { return text.substr(0, start.size()) == start; }

bool endsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

std::string replaced(std::string text, std::string_view what, std::string_view with) {
    // An empty pattern matches at every position without moving `from` on, so it has to leave
    // before the loop.
    if (what.empty()) return text;
    std::size_t at = text.find(what);
    if (at == std::string::npos) return text;
    // Built anew in one pass: replacing in place moves the rest of the text at every match.
    std::string out;
    out.reserve(text.size());
    std::size_t from = 0;
    for (; at != std::string::npos; at = text.find(what, from)) {
        out.append(text, from, at - from);
        out.append(with);
        from = at + what.size();
    }
    out.append(text, from, std::string::npos);
    return out;
}

void addOnce(std::vector<std::string>& list, const std::string& text) {
    for (const auto& held : list)
        if (held == text) return;
    list.push_back(text);
}

void addAllOnce(std::vector<std::string>& list, const std::vector<std::string>& texts) {
    for (const auto& text : texts) addOnce(list, text);
}

void addOnce(std::vector<std::string>& list, std::unordered_set<std::string>& seen, const std::string& text) {
    // Just the sizes are compared, so `seen` has to belong to this very list. Another list's index
    // of equal size would pass unnoticed.
    if (seen.size() != list.size()) seen = std::unordered_set<std::string>(list.begin(), list.end());
    if (seen.insert(text).second) list.push_back(text);
}

void addAllOnce(std::vector<std::string>& list, std::unordered_set<std::string>& seen,
                const std::vector<std::string>& texts) {
    for (const auto& text : texts) addOnce(list, seen, text);
}

bool letterAt(std::string_view text, std::size_t i) {
    if (i >= text.size()) return false;
    UChar32 c = graphemes::scalarAt(text, i);
    // A negative result is ruled out before the cast, which would turn it into a huge unsigned
    // scalar.
    return c >= 0 && graphemes::isLetterScalar(static_cast<char32_t>(c));
}

std::optional<std::string> string(const nlohmann::json& object, const char* key) {
    if (!object.is_object()) return std::nullopt;
    auto found = object.find(key);
    if (found == object.end() || !found->is_string()) return std::nullopt;
    return found->get<std::string>();
}

bool isArrayOfObjects(const nlohmann::json& value) {
    // An empty array passes, as no element speaks against it.
    if (!value.is_array()) return false;
    for (const auto& element : value)
        if (!element.is_object()) return false;
    return true;
}

std::optional<nlohmann::json> parseJSON(std::string_view text) {
    // Nesting is bounded before parsing: deep documents are refused, never walked.
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (inString) {
            // The character after a backslash is passed over, so an escaped quote does not end the
            // string and brackets in strings stay uncounted.
            if (c == '\\') ++i;
            else if (c == '"') inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            // The 200th open bracket still passes and the 201st refuses the text.
            if (++depth > 200) return std::nullopt;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    auto value = JSONText::parseOrDiscarded(text);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

}  // namespace moxel::importtext
