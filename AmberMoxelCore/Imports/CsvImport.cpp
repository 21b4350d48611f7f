// Spreadsheet exports (comma- or tab-separated) and the single-brace placeholders of several
// applications.
#include <unicode/uchar.h>

#include "Imports/ImportStop.h"
#include "Imports/ImportText.h"
#include "Imports/TemplateImport.h"
#include "Platform/Graphemes.h"

namespace moxel::TemplateImport {

namespace {

// Header names are compared in this form, so " Shortcut " and "SHORTCUT" both match "shortcut".
std::string lowerTrimmed(const std::string& cell) { return graphemes::lowercased(importtext::trim(cell)); }

// braceAttributes joins menu choices with this control character and the formmenu branch of
// convertBraces splits them again, since the attribute map holds one string per key. A comma could
// not serve, as a choice may contain one.
const std::string itemSeparator = "\x01";

std::optional<std::string> attribute(const std::map<std::string, std::string>& attributes, const char* key) {
    auto found = attributes.find(key);
    if (found == attributes.end()) return std::nullopt;
    return found->second;
}

bool isNameScalar(char32_t c) { return c == '_' || graphemes::isLetterScalar(c); }

// A word character and white space as regular expressions have them: letters, marks, decimal
// digits, connector punctuation and the two joiners; tab, line ends and space separators.
bool isWordScalar(char32_t c) {
    // The two joiners are format characters, so neither the alphabetic property nor the categories
    // below would accept them.
    if (c == 0x200C || c == 0x200D) return true;
    // Surrogates and values past the last code point are turned away before the cast, because
    // UChar32 is signed and the ICU lookups expect a code point.
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    auto scalar = static_cast<UChar32>(c);
    if (u_hasBinaryProperty(scalar, UCHAR_ALPHABETIC)) return true;
    switch (u_charType(scalar)) {
        case U_NON_SPACING_MARK:
        case U_ENCLOSING_MARK:
        case U_COMBINING_SPACING_MARK:
        case U_DECIMAL_DIGIT_NUMBER:
        case U_CONNECTOR_PUNCTUATION: return true;
        default: return false;
    }
}

bool isPatternSpace(char32_t c) {
    // Unicode files these four under control characters, so the category test below would miss
    // them. A vertical tab is a control character too and, not being listed, does not count as
    // space.
    if (c == '\t' || c == '\n' || c == '\f' || c == '\r') return true;
    if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return false;
    auto type = u_charType(static_cast<UChar32>(c));
    return type == U_SPACE_SEPARATOR || type == U_LINE_SEPARATOR || type == U_PARAGRAPH_SEPARATOR;
}

// Returns the byte offset of the first scalar that is no space, or text.size() when none is left,
// so callers check the bound before reading. Decoding moves a copy of the offset, which leaves
// that scalar unconsumed.
std::size_t skipPatternSpaces(std::string_view text, std::size_t i) {
    while (i < text.size()) {
        std::size_t next = i;
        if (!isPatternSpace(graphemes::decode(text, next))) break;
        i = next;
    }
    return i;
}

}  // namespace

// Splits in one pass, with a flag for being inside quotes. Rows may differ in length, and rows of
// blank cells are dropped, so rows[0] is the header even after leading empty lines. The line a,"b,
// ""c""" gives two cells: a and b, "c".
std::vector<std::vector<std::string>> parseCSV(std::string_view input) {
    std::string text(input);
    // The separator is decided on the first non-empty line.
    char separator = ',';
    for (std::size_t start = 0; start < input.size();) {
        std::size_t end = input.find('\n', start);
        std::string_view first = input.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        start = end == std::string_view::npos ? input.size() : end + 1;
        // This scan sees the raw input, where an empty line may still hold a carriage return and
        // would otherwise be taken for the first filled one.
        if (!first.empty() && first.back() == '\r') first.remove_suffix(1);
        if (first.empty()) continue;
        // A single comma anywhere in the line, even inside quotes, keeps the comma as separator.
        if (first.find('\t') != std::string_view::npos && first.find(',') == std::string_view::npos) separator = '\t';
        break;
    }
    // The loop below ends rows at a line feed alone; without this step the last cell of each
    // Windows line would keep a carriage return. Line breaks inside quoted cells are unified too.
    text = importtext::replaced(text, "\r\n", "\n");
    if (importtext::startsWith(text, "\xEF\xBB\xBF")) text.erase(0, 3);

    std::vector<std::vector<std::string>> rows;
    std::vector<std::string> row;
    std::string cell;
    bool quoted = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if ((i & 0xFFFF) == 0) checkStopped();
        char c = text[i];
        if (quoted) {
            if (c == '"') {
                // A doubled quote stands for one, and the extra increment steps over the second,
                // which would otherwise close the quotes.
                if (i + 1 < text.size() && text[i + 1] == '"') {
                    cell += '"';
                    ++i;
                } else {
                    quoted = false;
                }
            } else {
                cell += c;
            }
        } else if (c == '"') {
            // Quotes may open in the middle of a cell: ab"c,d"e reads as the single cell abc,de.
            quoted = true;
        } else if (c == separator) {
            row.push_back(std::move(cell));
            // A moved-from string has an unspecified value, so it is cleared before the next cell
            // is gathered.
            cell.clear();
        } else if (c == '\n') {
            row.push_back(std::move(cell));
            cell.clear();
            rows.push_back(std::move(row));
            row.clear();
        } else {
            cell += c;
        }
    }
    // The last line may lack a line end. After a final line end both are empty and no extra row
    // appears.
    if (!cell.empty() || !row.empty()) {
        row.push_back(std::move(cell));
        rows.push_back(std::move(row));
    }
    std::vector<std::vector<std::string>> kept;
    kept.reserve(rows.size());
    for (auto& r : rows) {
        bool blank = true;
        for (const auto& c : r) blank = blank && importtext::trim(c).empty();
        if (!blank) kept.push_back(std::move(r));
    }
    return kept;
}

Converted csv(std::string_view text) {
    Converted converted;
    std::unordered_set<std::string> noted;
    auto rows = parseCSV(text);
    if (rows.empty()) return converted;
    std::vector<std::string> header;
    for (const auto& cell : rows[0]) header.push_back(lowerTrimmed(cell));
    // Walks the header from the left, so the leftmost matching column wins, whatever the order of
    // the names.
    auto column = [&](std::initializer_list<const char*> names) -> std::optional<std::size_t> {
        for (std::size_t i = 0; i < header.size(); ++i)
            for (const char* name : names)
                if (header[i] == name) return i;
        return std::nullopt;
    };
    auto triggerColumn = column({"shortcut", "abbreviation", "keyword", "trigger", "snippet shortcut"});
    auto textColumn = column({"text", "content", "snippet", "expansion", "phrase", "snippet text"});
    auto titleColumn = column({"name", "label", "title", "description"});
    std::size_t first = 0;
    std::size_t triggerAt = 0;
    std::size_t textAt = 1;
    std::optional<std::size_t> titleAt;
    // Both columns must be found for the first row to count as a header. Name, Keyword, Content
    // gives title 0, trigger 1 and text 2, with reading from row 1. Otherwise the first row is
    // data as well and the columns go by position, with a title if that row has a third cell.
    if (triggerColumn && textColumn) {
        first = 1;
        triggerAt = *triggerColumn;
        textAt = *textColumn;
        titleAt = titleColumn;
    } else if (rows[0].size() > 2) {
        titleAt = 2;
    }
    converted.items.reserve(rows.size() - first);
    for (std::size_t r = first; r < rows.size(); ++r) {
        checkStopped();
        const auto& row = rows[r];
        // A row too short for its trigger or text is skipped, while one that lacks just the title
        // is kept without it.
        if (row.size() <= triggerAt || row.size() <= textAt) continue;
        Writer writer;
        convertBraces(row[textAt], "Text Blaze", writer);
        std::optional<std::string> title;
        if (titleAt && row.size() > *titleAt) title = row[*titleAt];
        converted.items.push_back(Item{row[triggerAt], title, writer.out, writer.blanks()});
        importtext::addAllOnce(converted.notes, noted, writer.notes);
    }
    return converted;
}

// Reads what follows a placeholder's name in one of two forms. Quoted pairs are tried first, and a
// single match settles it; otherwise the text is a semicolon list, where ": S; M; name=Size" gives
// name as Size and _items holding S and M. In both forms a repeated key keeps its last value.
std::map<std::string, std::string> braceAttributes(std::string_view text) {
    std::map<std::string, std::string> attributes;
    // Every name="value" pair (a word, white space around the equals sign, a value in double
    // quotes that holds no double quote), found in one pass over the text.
    std::size_t i = 0;
    bool matched = false;
    while (i < text.size()) {
        std::size_t start = i;
        std::size_t next = i;
        if (!isWordScalar(graphemes::decode(text, next))) {
            i = next;
            continue;
        }
        std::size_t nameEnd = next;
        while (nameEnd < text.size()) {
            std::size_t after = nameEnd;
            if (!isWordScalar(graphemes::decode(text, after))) break;
            nameEnd = after;
        }
        // Every start inside the word fails or succeeds alike, so a failed pair moves past it.
        i = nameEnd;
        std::size_t at = skipPatternSpaces(text, nameEnd);
        // The search goes on from the end of the word, not from here: in a=b="c" the word a fails,
        // and b must still be tried as a name.
        if (at >= text.size() || text[at] != '=') continue;
        at = skipPatternSpaces(text, at + 1);
        if (at >= text.size() || text[at] != '"') continue;
        std::size_t close = text.find('"', at + 1);
        if (close == std::string_view::npos) break;  // no quote closes this value or any later one
        attributes[std::string(text.substr(start, nameEnd - start))] = std::string(text.substr(at + 1, close - at - 1));
        matched = true;
        i = close + 1;
    }
    if (matched) return attributes;
    std::string_view rest = text;
    while (!rest.empty() && (rest.front() == ':' || rest.front() == ' ')) rest.remove_prefix(1);
    while (!rest.empty() && (rest.back() == ':' || rest.back() == ' ')) rest.remove_suffix(1);
    std::vector<std::string> items;
    for (const auto& part : importtext::split(rest, ";", true)) {
        std::string piece = importtext::trim(part);
        if (piece.empty()) continue;
        auto equals = piece.find('=');
        if (equals == std::string::npos) {
            items.push_back(piece);
        } else {
            attributes[importtext::trim(piece.substr(0, equals))] = importtext::trim(piece.substr(equals + 1));
        }
    }
    if (!items.empty()) attributes["_items"] = importtext::join(items, itemSeparator);
    return attributes;
}

// A placeholder runs to the first closing brace, so nesting is not followed. Recognised names
// become template code, blanks or choices; the rest goes through writer.text as literal text.
void convertBraces(std::string_view text, const std::string& app, Writer& writer) {
    std::size_t i = 0;
    bool closes = true;  // once no "}" follows, none follows any later "{" either
    while (i < text.size()) {
        std::size_t open = text.find('{', i);
        if (open == std::string_view::npos) {
            writer.text(text.substr(i));
            return;
        }
        if (open > i) writer.text(text.substr(i, open - i));
        std::size_t close = closes ? text.find('}', open + 1) : std::string_view::npos;
        if (close == std::string_view::npos) {
            closes = false;
            writer.text("{");
            i = open + 1;
            continue;
        }
        std::string inner = importtext::trim(text.substr(open + 1, close - open - 1));
        std::size_t nameEnd = 0;
        while (nameEnd < inner.size()) {
            std::size_t next = nameEnd;
            char32_t c = graphemes::decode(inner, next);
            if (!isNameScalar(c)) break;
            nameEnd = next;
        }
        std::string name = graphemes::lowercased(inner.substr(0, nameEnd));
        auto attributes = braceAttributes(std::string_view(inner).substr(nameEnd));
        if (name == "clipboard") {
            writer.out += "${clipboard}";
        } else if (name == "selection" || name == "selectedtext") {
            writer.out += "${selection}";
        } else if (name == "cursor") {
            writer.out += "$0";
        } else if (name == "date") {
            writer.blank(std::nullopt, "today", Template::Blank::Kind::date, attribute(attributes, "format"));
        } else if (name == "argument") {
            std::vector<std::string> options;
            for (const auto& piece : importtext::split(attribute(attributes, "options").value_or(""), ",", true)) {
                std::string option = importtext::trim(piece);
                if (!option.empty()) options.push_back(option);
            }
            if (!options.empty()) writer.choice(attribute(attributes, "name"), options, false);
            else writer.blank(attribute(attributes, "name"), attribute(attributes, "default").value_or(""), std::nullopt, std::nullopt);
        } else if (name == "formtext" || name == "formparagraph") {
            std::optional<Template::Blank::Kind> kind;
            if (name == "formparagraph") kind = Template::Blank::Kind::paragraph;
            writer.blank(attribute(attributes, "name"), attribute(attributes, "default").value_or(""), kind, std::nullopt);
        } else if (name == "formmenu") {
            auto items = importtext::split(attribute(attributes, "_items").value_or(""), itemSeparator, true);
            std::vector<std::string> options;
            // The default goes first and its copy in the list is left out: S, M, L with default M
            // gives M, S, L.
            if (auto fallback = attribute(attributes, "default")) {
                options.push_back(*fallback);
                for (const auto& item : items)
                    if (item != *fallback) options.push_back(item);
            } else {
                options = items;
            }
            writer.choice(attribute(attributes, "name"), options, attribute(attributes, "multiple") == std::string("yes"));
        } else {
            // Taken from the source, so spacing and case survive, whereas name is in lower case.
            // With no name, as in {1+1}, the note shows the whole inner text.
            writer.text(text.substr(open, close - open + 1));
            writer.note("Some " + app + " placeholders, such as {" + (name.empty() ? inner : name) +
                        "}, have no match and were kept as text.");
        }
        i = close + 1;
    }
}

}  // namespace moxel::TemplateImport
