// Spreadsheet exports (comma- or tab-separated) and the single-brace placeholders of several
// applications.
#include "Extensions/IcuPattern.h"
#include "Imports/ImportStop.h"
#include "Imports/ImportText.h"
#include "Imports/TemplateImport.h"
#include "Platform/Graphemes.h"

namespace moxel::TemplateImport {

namespace {

std::string lowerTrimmed(const std::string& cell) { return graphemes::lowercased(importtext::trim(cell)); }

const std::string itemSeparator = "\x01";

std::optional<std::string> attribute(const std::map<std::string, std::string>& attributes, const char* key) {
    auto found = attributes.find(key);
    if (found == attributes.end()) return std::nullopt;
    return found->second;
}

bool isNameScalar(char32_t c) { return c == '_' || graphemes::isLetterScalar(c); }

}  // namespace

std::vector<std::vector<std::string>> parseCSV(std::string_view input) {
    std::string text(input);
    // The separator is decided on the first non-empty line.
    char separator = ',';
    for (std::size_t start = 0; start < input.size();) {
        std::size_t end = input.find('\n', start);
        std::string_view first = input.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        start = end == std::string_view::npos ? input.size() : end + 1;
        if (!first.empty() && first.back() == '\r') first.remove_suffix(1);
        if (first.empty()) continue;
        if (first.find('\t') != std::string_view::npos && first.find(',') == std::string_view::npos) separator = '\t';
        break;
    }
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
            quoted = true;
        } else if (c == separator) {
            row.push_back(std::move(cell));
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
    auto rows = parseCSV(text);
    if (rows.empty()) return converted;
    std::vector<std::string> header;
    for (const auto& cell : rows[0]) header.push_back(lowerTrimmed(cell));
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
        if (row.size() <= triggerAt || row.size() <= textAt) continue;
        Writer writer;
        convertBraces(row[textAt], "Text Blaze", writer);
        std::optional<std::string> title;
        if (titleAt && row.size() > *titleAt) title = row[*titleAt];
        converted.items.push_back(Item{row[triggerAt], title, writer.out, writer.blanks()});
        importtext::addAllOnce(converted.notes, writer.notes);
    }
    return converted;
}

std::map<std::string, std::string> braceAttributes(std::string_view text) {
    static const IcuPattern pattern("(\\w+)\\s*=\\s*\"([^\"]*)\"");
    std::map<std::string, std::string> attributes;
    auto matches = pattern.findAll(text);
    if (!matches.empty()) {
        for (const auto& match : matches) attributes[match.groups[0].value_or("")] = match.groups[1].value_or("");
        return attributes;
    }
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
            if (auto fallback = attribute(attributes, "default")) {
                options.push_back(*fallback);
                for (const auto& item : items)
                    if (item != *fallback) options.push_back(item);
            } else {
                options = items;
            }
            writer.choice(attribute(attributes, "name"), options, attribute(attributes, "multiple") == std::string("yes"));
        } else {
            writer.text(text.substr(open, close - open + 1));
            writer.note("Some " + app + " placeholders, such as {" + (name.empty() ? inner : name) +
                        "}, have no match and were kept as text.");
        }
        i = close + 1;
    }
}

}  // namespace moxel::TemplateImport
