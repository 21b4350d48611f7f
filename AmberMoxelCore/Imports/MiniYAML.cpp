#include "Imports/MiniYAML.h"

#include "Imports/ImportText.h"
#include "Platform/Graphemes.h"

namespace moxel::MiniYAML {

namespace {

// Deeper structures end the reading, as a line that fits nothing would.
constexpr int maxDepth = 100;

bool skippable(const std::string& line) {
    std::string trimmed = importtext::trim(line);
    return trimmed.empty() || trimmed[0] == '#';
}

void skipBlankAndComments(Lines& lines) {
    while (lines.position < lines.lines.size() && skippable(lines.lines[lines.position])) ++lines.position;
}

Value textValue(std::string text) {
    Value v;
    v.text = std::move(text);
    return v;
}

std::optional<Value> blockList(Lines& lines, int column, int depth) {
    Value list;
    list.kind = Value::Kind::list;
    while (true) {
        skipBlankAndComments(lines);
        if (lines.position >= lines.lines.size()) break;
        const std::string line = lines.lines[lines.position];
        std::string trimmed = importtext::trim(line);
        if (indentation(line) != column || trimmed.empty() || trimmed[0] != '-') break;
        std::string item = importtext::trim(std::string_view(trimmed).substr(1));
        if (item.empty()) {
            ++lines.position;
            auto nested = block(lines, column, depth + 1);
            list.list.push_back(nested ? *nested : textValue(""));
        } else if (keyColon(item)) {
            lines.lines[lines.position] = std::string(static_cast<std::size_t>(column + 2), ' ') + item;
            list.list.push_back(map(lines, column + 2, depth + 1));
        } else {
            ++lines.position;
            list.list.push_back(scalar(lines, item, column));
        }
    }
    return list;
}

}  // namespace

const Value* Value::at(const std::string& key) const {
    if (kind != Kind::map) return nullptr;
    auto found = map.find(key);
    return found == map.end() ? nullptr : &found->second;
}

std::optional<std::string> Value::textAt(const std::string& key) const {
    const Value* v = at(key);
    if (!v || v->kind != Kind::text) return std::nullopt;
    return v->text;
}

std::optional<Value> document(std::string_view text) { return read(text).root; }

Reading read(std::string_view text) {
    Lines lines;
    lines.lines = importtext::split(importtext::replaced(std::string(text), "\r\n", "\n"), "\n", false);
    Reading reading;
    reading.root = block(lines, -1);
    skipBlankAndComments(lines);
    if (lines.position < lines.lines.size()) reading.stoppedAt = lines.position + 1;
    return reading;
}

int indentation(std::string_view line) {
    int n = 0;
    while (static_cast<std::size_t>(n) < line.size() && line[static_cast<std::size_t>(n)] == ' ') ++n;
    return n;
}

std::optional<Value> block(Lines& lines, int indent, int depth) {
    skipBlankAndComments(lines);
    if (lines.position >= lines.lines.size() || depth > maxDepth) return std::nullopt;
    const std::string& line = lines.lines[lines.position];
    int c = indentation(line);
    if (c <= indent) return std::nullopt;
    std::string trimmed = importtext::trim(line);
    if (importtext::startsWith(trimmed, "- ") || trimmed == "-") return blockList(lines, c, depth);
    return map(lines, c, depth);
}

Value map(Lines& lines, int level, int depth) {
    Value result;
    result.kind = Value::Kind::map;
    while (true) {
        skipBlankAndComments(lines);
        if (lines.position >= lines.lines.size()) break;
        const std::string line = lines.lines[lines.position];
        if (indentation(line) != level) break;
        std::string trimmed = importtext::trim(line);
        auto colon = keyColon(trimmed);
        if (!colon) break;
        std::string key = unquote(importtext::trim(std::string_view(trimmed).substr(0, *colon)));
        std::string valueText = importtext::trim(std::string_view(trimmed).substr(*colon + 1));
        ++lines.position;
        Value value;
        if (valueText.empty()) {
            auto nested = block(lines, level, depth + 1);
            value = nested ? *nested : textValue("");
        } else {
            value = scalar(lines, valueText, level);
        }
        result.map[key] = std::move(value);
    }
    return result;
}

Value scalar(Lines& lines, const std::string& value, int indent) {
    if (value == "|" || value == "|-" || value == ">" || value == ">-" || value == "|+") {
        std::vector<std::string> taken;
        std::optional<int> width;
        while (lines.position < lines.lines.size()) {
            const std::string& line = lines.lines[lines.position];
            if (importtext::trim(line).empty()) {
                taken.emplace_back();
                ++lines.position;
                continue;
            }
            int n = indentation(line);
            if (n <= indent) break;
            if (!width) width = n;
            if (n < *width) break;
            taken.push_back(line.substr(static_cast<std::size_t>(*width)));
            ++lines.position;
        }
        while (!taken.empty() && taken.back().empty()) taken.pop_back();
        std::string joined = importtext::join(taken, value[0] == '|' ? "\n" : " ");
        if (value.back() != '-') joined += "\n";
        return textValue(joined);
    }
    if (value.size() >= 2 && value.front() == '[' && value.back() == ']') {
        Value list;
        list.kind = Value::Kind::texts;
        for (const auto& piece : importtext::split(std::string_view(value).substr(1, value.size() - 2), ",", true))
            list.texts.push_back(unquote(importtext::trim(piece)));
        return list;
    }
    if (value == "true" || value == "false") {
        Value truth;
        truth.kind = Value::Kind::truth;
        truth.truth = value == "true";
        return truth;
    }
    if (value[0] == '"' || value[0] == '\'') return textValue(unquote(value));
    std::size_t comment = value.find(" #");
    return textValue(unquote(comment == std::string::npos ? value : value.substr(0, comment)));
}

std::optional<std::size_t> keyColon(std::string_view text) {
    if (text.empty()) return std::nullopt;
    std::size_t i = 0;
    if (text[0] == '"' || text[0] == '\'') {
        std::size_t close = text.find(text[0], 1);
        if (close == std::string_view::npos) return std::nullopt;
        i = close + 1;
    }
    for (; i < text.size(); ++i) {
        char c = text[i];
        if (c == ':' && (i + 1 == text.size() || text[i + 1] == ' ')) return i;
        if (c == '{' || c == '[') return std::nullopt;
    }
    return std::nullopt;
}

std::string unquote(std::string_view text) {
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        std::string_view inner = text.substr(1, text.size() - 2);
        std::string out;
        for (std::size_t i = 0; i < inner.size(); ++i) {
            char c = inner[i];
            if (c != '\\' || i + 1 == inner.size()) {
                out += c;
                continue;
            }
            char next = inner[++i];
            if (next == 'n') out += '\n';
            else if (next == 't') out += '\t';
            else out += next;
        }
        return out;
    }
    if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'')
        return importtext::replaced(std::string(text.substr(1, text.size() - 2)), "''", "'");
    return std::string(text);
}

}  // namespace moxel::MiniYAML
