/*
 * Reads YAML by recursive descent over a list of lines with one shared cursor, `Lines::position`.
 * The text is split into lines, block() looks at the next line that counts and hands over to
 * blockList() or map(), and these call block() for nested structures and scalar() for text beside
 * a key or dash. A reader leaves the cursor on the first line it did not take, and its caller goes
 * on from there. Indentation decides which structure a line belongs to. The list and map loops
 * call checkStopped(), so Stopped can leave these functions as an exception.
 */
#include "Imports/MiniYAML.h"
#include "Imports/ImportStop.h"

#include <algorithm>
#include <cstdint>

#include "Imports/ImportText.h"
#include "Platform/Graphemes.h"

namespace moxel::MiniYAML {

namespace {

// Deeper structures end the reading, as a line that fits nothing would.
constexpr int maxDepth = 100;

// Such lines count as nothing whatever their indentation, so they do not end a map or list. Block
// scalars do not ask here and keep lines that start with `#`.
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

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Where a quoted text closes on `line`, reading from `at`: the closing quote, or nothing when it
// goes on past the line. A doubled single quote and a backslash's next
// character (in double quotes) close nothing.
std::optional<std::size_t> closingQuote(std::string_view line, char quote, std::size_t at) {
    for (std::size_t i = at; i < line.size(); ++i) {
        if (quote == '"' && line[i] == '\\') {
            ++i;
        } else if (line[i] == quote) {
            if (quote == '\'' && i + 1 < line.size() && line[i + 1] == '\'') {
                ++i;
                continue;
            }
            return i;
        }
    }
    return std::nullopt;
}

// The line breaks of a text written over several lines, as YAML folds them: the white space
// around a break goes, a single break becomes a space, and each empty line between two lines
// becomes a line break. `at` is just after the break; the folded text is appended to `out`.
std::size_t fold(std::string_view text, std::size_t at, std::string& out, std::size_t kept) {
    // Trailing blanks go, but nothing before `kept`, which an escape wrote. If `out` holds just
    // blanks, npos + 1 wraps to 0 and `kept` alone sets the limit.
    out.erase(std::max(kept, out.find_last_not_of(" \t") + 1));
    // Counts the breaks after the first, which the caller has already passed. "one \n two" gives
    // "one two", and "one\n\ntwo" counts one and gives "one\ntwo".
    std::size_t breaks = 0;
    while (true) {
        while (at < text.size() && isBlank(text[at])) ++at;
        if (at < text.size() && text[at] == '\n') {
            ++breaks;
            ++at;
            continue;
        }
        break;
    }
    if (breaks == 0) out += ' ';
    else out.append(breaks, '\n');
    return at;
}

void appendHex(std::string& out, std::string_view digits, char escape) {
    uint32_t code = 0;
    for (char d : digits) {
        int value = d >= '0' && d <= '9' ? d - '0' : d >= 'a' && d <= 'f' ? d - 'a' + 10 : d >= 'A' && d <= 'F' ? d - 'A' + 10 : -1;
        if (value < 0) {
            // Digits that are not all hexadecimal stay as text without the backslash: `\xZZ`
            // becomes "xZZ".
            out += escape;
            out.append(digits);
            return;
        }
        // At most eight digits arrive, so 32 bits hold the value; "41" gives 4 * 16 + 1 = 65, the
        // letter A.
        code = code * 16 + static_cast<uint32_t>(value);
    }
    // Values past the Unicode range and surrogates have no UTF-8 form and become the replacement
    // character.
    if (code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF)) code = 0xFFFD;
    graphemes::appendScalar(out, static_cast<char32_t>(code));
}

std::optional<Value> blockList(Lines& lines, int column, int depth) {
    Value list;
    list.kind = Value::Kind::list;
    while (true) {
        TemplateImport::checkStopped();
        skipBlankAndComments(lines);
        if (lines.position >= lines.lines.size()) break;
        const std::string line = lines.lines[lines.position];
        std::string trimmed = importtext::trim(line);
        // A line at another column or without a dash is left unread for the caller.
        if (indentation(line) != column || trimmed.empty() || trimmed[0] != '-') break;
        std::string item = importtext::trim(std::string_view(trimmed).substr(1));
        if (item.empty()) {
            // A dash alone on its line takes the deeper block below it; without one the item is an
            // empty text.
            ++lines.position;
            auto nested = block(lines, column, depth + 1);
            list.list.push_back(nested ? *nested : textValue(""));
        } else if (keyColon(item)) {
            // The dash is overwritten with spaces so that map() can read the item's first key like
            // any other. At column 2, `- a: 1` becomes `a: 1` at column 4, and further keys at
            // column 4 join the same map.
            lines.lines[lines.position] = std::string(static_cast<std::size_t>(column + 2), ' ') + item;
            list.list.push_back(map(lines, column + 2, depth + 1));
        } else {
            ++lines.position;
            // The dash's column is the limit here: lines that continue the text must be indented
            // deeper than the dash.
            list.list.push_back(scalar(lines, item, column));
        }
    }
    return list;
}

}  // namespace

// The pointer leads into this value's own map and is valid as long as that entry lives. Other
// kinds than a map give null.
const Value* Value::at(const std::string& key) const {
    if (kind != Kind::map) return nullptr;
    auto found = map.find(key);
    return found == map.end() ? nullptr : &found->second;
}

// A key holding a truth value or a list gives nothing, so an unquoted `true` is not returned as
// the text "true".
std::optional<std::string> Value::textAt(const std::string& key) const {
    const Value* v = at(key);
    if (!v || v->kind != Kind::text) return std::nullopt;
    return v->text;
}

std::optional<Value> document(std::string_view text) { return read(text).root; }

Reading read(std::string_view text) {
    Lines lines;
    // Windows line ends are reduced first, or each line would keep a carriage return at its end.
    lines.lines = importtext::split(importtext::replaced(std::string(text), "\r\n", "\n"), "\n", false);
    Reading reading;
    // The limit -1 lets a root at column 0 pass the test for deeper indentation.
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

// Returns nothing, without taking a line that counts, when the next one is not indented deeper
// than `indent` or the nesting exceeds maxDepth. map() and blockList() then store an empty text
// and go on from that line.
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
        TemplateImport::checkStopped();
        skipBlankAndComments(lines);
        if (lines.position >= lines.lines.size()) break;
        const std::string line = lines.lines[lines.position];
        if (indentation(line) != level) break;
        std::string trimmed = importtext::trim(line);
        auto colon = keyColon(trimmed);
        if (!colon) break;
        std::string key = unquote(importtext::trim(std::string_view(trimmed).substr(0, *colon)));
        std::string valueText = importtext::trim(std::string_view(trimmed).substr(*colon + 1));
        // The cursor moves on before the value is read, because block() and scalar() start at the
        // line after the key.
        ++lines.position;
        Value value;
        if (valueText.empty()) {
            auto nested = block(lines, level, depth + 1);
            value = nested ? *nested : textValue("");
        } else {
            value = scalar(lines, valueText, level);
        }
        // A repeated key keeps its last value.
        result.map[key] = std::move(value);
    }
    return result;
}

// `value` is the trimmed text beside the key or dash and must not be empty, as its first character
// is read unchecked; the cursor is already on the next line. `indent` is the column of that key or
// dash.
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
            // The first line with text sets the width cut from all of them, so deeper lines keep
            // their extra spaces. Under a key at column 2, lines "a" at column 4 and "b" at column
            // 6 give "a\n  b\n" with `|`, and no final break with `|-`.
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
        // `[a, 'b']` gives the texts a and b, and `[]` an empty list.
        for (const auto& piece : importtext::split(std::string_view(value).substr(1, value.size() - 2), ",", true))
            list.texts.push_back(unquote(importtext::trim(piece)));
        return list;
    }
    // The quotes are still on the value here, so a quoted "true" falls through and stays text.
    if (value == "true" || value == "false") {
        Value truth;
        truth.kind = Value::Kind::truth;
        truth.truth = value == "true";
        return truth;
    }
    if (value[0] == '"' || value[0] == '\'') {
        // A quoted text may go on over the next lines (as PyYAML wraps long ones) up to its
        // closing quote; one that never closes is taken as written on its line.
        const char quote = value[0];
        // What follows the closing quote on the line, such as a comment, is dropped.
        if (auto close = closingQuote(value, quote, 1)) return textValue(unquote(std::string_view(value).substr(0, *close + 1)));
        std::string written = value;
        for (std::size_t next = lines.position; next < lines.lines.size(); ++next) {
            const std::string& line = lines.lines[next];
            // A line with text that is not indented deeper belongs to the next structure, so the
            // quote counts as never closed.
            if (indentation(line) <= indent && !importtext::trim(line).empty()) break;
            if (auto close = closingQuote(line, quote, 0)) {
                // The break is kept as written; unquote() folds it later, when it can tell an
                // escaped break from a plain one.
                written += '\n';
                written.append(line, 0, *close + 1);
                // The cursor moves just when the closing quote is found. Otherwise the lines
                // looked at are still unread and the caller reads them as structure.
                lines.position = next + 1;
                return textValue(unquote(written));
            }
            written += '\n';
            written += line;
        }
        return textValue(unquote(value));
    }
    // A `#` starts a comment just after a space, so "a#b" is kept whole.
    std::size_t comment = value.find(" #");
    std::string text = unquote(comment == std::string::npos ? value : value.substr(0, comment));
    if (comment != std::string::npos) return textValue(text);
    // A plain text goes on over the lines indented deeper than its key or dash, each folded into
    // it; a comment, a line that starts a key or a line of another structure ends it.
    std::size_t breaks = 0;
    for (std::size_t next = lines.position; next < lines.lines.size(); ++next) {
        const std::string& line = lines.lines[next];
        std::string trimmed = importtext::trim(line);
        if (trimmed.empty()) {
            ++breaks;
            continue;
        }
        if (indentation(line) <= indent || trimmed[0] == '#' || keyColon(trimmed)) break;
        std::size_t cut = trimmed.find(" #");
        if (breaks == 0) text += ' ';
        else text.append(breaks, '\n');
        breaks = 0;
        text += importtext::trim(std::string_view(trimmed).substr(0, cut));
        // Moves past taken lines alone, so blank lines after the text are left to the caller.
        lines.position = next + 1;
        if (cut != std::string::npos) break;
    }
    return textValue(text);
}

// A colon counts when a space or the end of the text follows: "time: 12:30" gives 4, while "12:30"
// has no key. A quoted key is passed over first, so `"a: b": c` gives 6.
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
        // A brace or bracket before the colon means the text is a value, so `{{name}}: x` is not
        // taken for a key.
        if (c == '{' || c == '[') return std::nullopt;
    }
    return std::nullopt;
}

std::string unquote(std::string_view text) {
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"') {
        std::string_view inner = text.substr(1, text.size() - 2);
        std::string out;
        std::size_t kept = 0;  // what an escape wrote stays when a break trims white space
        for (std::size_t i = 0; i < inner.size(); ++i) {
            char c = inner[i];
            if (c == '\n') {
                // fold() returns the next character to read; the loop's own step makes up for the
                // 1 taken off.
                i = fold(inner, i + 1, out, kept) - 1;
                continue;
            }
            // A backslash at the very end has nothing to escape and is kept.
            if (c != '\\' || i + 1 == inner.size()) {
                out += c;
                continue;
            }
            char next = inner[++i];
            switch (next) {
                case '\n':  // an escaped break joins the lines without a space
                    while (i + 1 < inner.size() && isBlank(inner[i + 1])) ++i;
                    break;
                case '0': out += '\0'; break;
                case 'a': out += '\a'; break;
                case 'b': out += '\b'; break;
                case 't': out += '\t'; break;
                case 'n': out += '\n'; break;
                case 'v': out += '\v'; break;
                case 'f': out += '\f'; break;
                case 'r': out += '\r'; break;
                case 'e': out += '\x1B'; break;
                // This and the next three write the UTF-8 bytes of U+0085, U+00A0, U+2028 and
                // U+2029.
                case 'N': out += "\xC2\x85"; break;
                case '_': out += "\xC2\xA0"; break;
                case 'L': out += "\xE2\x80\xA8"; break;
                case 'P': out += "\xE2\x80\xA9"; break;
                case 'x':
                case 'u':
                case 'U': {
                    std::size_t length = next == 'x' ? 2 : next == 'u' ? 4 : 8;
                    // With too few characters left for the digits, just the escape's letter is
                    // written and the rest is read as ordinary text.
                    if (inner.size() - (i + 1) >= length) {
                        appendHex(out, inner.substr(i + 1, length), next);
                        i += length;
                    } else {
                        out += next;
                    }
                    break;
                }
                // Covers the escaped quote and backslash, which stand for themselves; an unknown
                // escape loses its backslash.
                default: out += next;
            }
            kept = out.size();
        }
        return out;
    }
    if (text.size() >= 2 && text.front() == '\'' && text.back() == '\'') {
        std::string_view inner = text.substr(1, text.size() - 2);
        std::string out;
        std::size_t kept = 0;
        for (std::size_t i = 0; i < inner.size(); ++i) {
            if (inner[i] == '\n') {
                i = fold(inner, i + 1, out, kept) - 1;
            } else {
                out += inner[i];
                // The second of two quotes is passed over, so `'it''s'` reads "it's".
                if (inner[i] == '\'' && i + 1 < inner.size() && inner[i + 1] == '\'') ++i;
            }
        }
        return out;
    }
    return std::string(text);
}

}  // namespace moxel::MiniYAML
