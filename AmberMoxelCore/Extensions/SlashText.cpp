#include "Extensions/SlashText.h"

#include "Platform/Graphemes.h"
#include "Text/SentenceCase.h"

namespace moxel {

namespace {

bool isAlnumASCII(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

// ^[A-Za-z0-9-]{least,most}$
bool isCommandWord(std::string_view text, std::size_t least, std::size_t most) {
    if (text.size() < least || text.size() > most) return false;
    for (char c : text) {
        if (!isAlnumASCII(c) && c != '-') return false;
    }
    return true;
}

std::string asciiLower(std::string_view text) {
    std::string out(text);
    for (char& c : out) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return out;
}

bool isSpaceOrTab(char c) { return c == ' ' || c == '\t'; }

std::string_view trimHorizontal(std::string_view text) { return graphemes::trim(text, graphemes::isSpaceScalar); }

// The byte offset after the last line-break scalar (0 when there is none).
std::size_t lastLineStart(std::string_view text) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = graphemes::decode(text, i);
        if (graphemes::isLineBreakScalar(c)) start = i;
    }
    return start;
}

struct Body {
    std::string_view text;  // the last line without its leading spaces and tabs
    int64_t lineUTF16 = 0;  // the UTF-16 length of the whole last line
};

Body bodyOf(std::string_view prefix) {
    std::string_view line = prefix.substr(lastLineStart(prefix));
    Body body;
    body.lineUTF16 = utf16Length(line);
    std::size_t skip = 0;
    while (skip < line.size() && isSpaceOrTab(line[skip])) ++skip;
    body.text = line.substr(skip);
    return body;
}

// A "/" at the body's start or right after a space or tab.
bool standsAlone(std::string_view body, std::size_t at) { return at == 0 || isSpaceOrTab(body[at - 1]); }

std::optional<std::size_t> calculationSlash(std::string_view body) {
    std::optional<std::size_t> found;
    for (std::size_t i = 0; i + 1 < body.size(); ++i) {
        if (body[i] == '/' && body[i + 1] == '=' && standsAlone(body, i)) found = i;
    }
    return found;
}

std::optional<std::size_t> commandSlash(std::string_view body) {
    for (std::size_t i = body.size(); i-- > 0;) {
        if (body[i] == '/' && standsAlone(body, i)) return i;
    }
    return std::nullopt;
}

int64_t replaceLength(const Body& body, std::size_t slash) {
    return slash == 0 ? body.lineUTF16 : utf16Length(body.text.substr(slash));
}

// The first line (split at line-break scalars) that is not empty; empty when there is none.
std::string_view firstNonEmptyLine(std::string_view text) {
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t at = i;
        char32_t c = graphemes::decode(text, i);
        if (!graphemes::isLineBreakScalar(c)) continue;
        if (at > start) return text.substr(start, at - start);
        start = i;
    }
    return text.substr(start);
}

bool opensTrigger(std::string_view body, std::size_t at) {
    if (at == 0) return true;
    UChar32 before = graphemes::scalarBefore(body, at);
    switch (before) {
    case ' ':
    case '\t':
    case '(':
    case '[':
    case '{':
    case '"':
    case '\'':
    case 0x201C:
    case 0x2018:
    case 0x00AB:
        return true;
    default:
        return false;
    }
}

}  // namespace

// MARK: Abbreviation

const std::vector<std::string>& Abbreviation::prefixes() {
    static const std::vector<std::string> list = {";", ";;", ",,"};
    return list;
}

std::optional<Abbreviation::Match> Abbreviation::match(std::string_view prefix, const Table& expansions) {
    if (expansions.empty() || prefix.empty()) return std::nullopt;
    std::size_t start = 0;  // after the last white-space scalar
    bool endsInWhiteSpace = false;
    for (std::size_t i = 0; i < prefix.size();) {
        char32_t c = graphemes::decode(prefix, i);
        endsInWhiteSpace = graphemes::isWhiteSpaceScalar(c);
        if (endsInWhiteSpace) start = i;
    }
    if (endsInWhiteSpace) return std::nullopt;
    std::string word(prefix.substr(start));
    auto found = expansions.find(word);
    if (found == expansions.end()) return std::nullopt;
    return Match{word, fitted(found->second, prefix.substr(0, start))};
}

std::string Abbreviation::fitted(std::string_view text, std::string_view after) {
    std::string_view first = graphemes::first(text);
    if (first.empty() || !graphemes::isLetter(first)) return std::string(text);
    std::string head = SentenceCase::startsSentence(after) ? graphemes::uppercased(first) : graphemes::lowercased(first);
    return head + std::string(text.substr(first.size()));
}

std::optional<std::string> Abbreviation::slashText(std::string_view name, const Table& expansions) {
    if (name.empty() || name.front() != '~') return std::nullopt;
    std::string_view rest = name.substr(1);
    if (rest.empty() || rest.size() > 40) return std::nullopt;
    for (char c : rest) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-')) return std::nullopt;
    }
    if (auto exact = expansions.find(std::string(rest)); exact != expansions.end()) return exact->second;
    for (const auto& [trigger, text] : expansions) {
        if (graphemes::lowercased(trigger) == rest) return text;
    }
    return std::nullopt;
}

std::vector<ExtensionPackage::SlashEntry> Abbreviation::slashEntries(const Table& expansions, const Table& titles) {
    std::vector<ExtensionPackage::SlashEntry> rows;
    std::vector<std::string> names;
    for (const auto& [trigger, unused] : expansions) {
        if (!isCommandWord(trigger, 1, 40)) continue;
        std::string name = std::string(slash) + asciiLower(trigger);
        if (std::find(names.begin(), names.end(), name) != names.end()) continue;
        auto text = slashText(name, expansions);
        if (!text) continue;
        names.push_back(name);
        std::string title;
        if (auto given = titles.find(trigger); given != titles.end() && !given->second.empty()) {
            title = given->second;
        } else {
            std::string_view line = firstNonEmptyLine(*text);
            std::string_view trimmed = trimHorizontal(line);
            title = trimmed.empty() ? *text : std::string(trimmed);
        }
        ExtensionPackage::SlashEntry row;
        row.name = name;
        row.title = title;
        rows.push_back(std::move(row));
    }
    return rows;
}

// MARK: SkinTone

bool SkinTone::isModifier(char32_t scalar) { return scalar >= 0x1F3FB && scalar <= 0x1F3FF; }

std::string SkinTone::modifier(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        char32_t c = graphemes::decode(text, i);
        if (isModifier(c)) {
            std::string out;
            graphemes::appendScalar(out, c);
            return out;
        }
    }
    return {};
}

// MARK: SlashCommand

std::optional<SlashCommand::Trigger> SlashCommand::templateTrigger(std::string_view body, std::string_view prefix,
                                                                   bool finished) {
    if (prefix.empty()) return std::nullopt;
    std::string_view search = body;
    if (finished) {
        while (!search.empty() && isSpaceOrTab(search.back())) search.remove_suffix(1);
    }
    std::size_t at = search.rfind(prefix);
    if (at == std::string_view::npos) return std::nullopt;
    std::string_view trigger = search.substr(at + prefix.size());
    if (trigger.empty() || !isAlnumASCII(trigger.front()) || !isCommandWord(trigger, 1, 40)) return std::nullopt;
    if (!opensTrigger(body, at)) return std::nullopt;
    return Trigger{std::string(Abbreviation::slash) + asciiLower(trigger), utf16Length(body.substr(at))};
}

std::optional<SlashCommand> SlashCommand::match(std::string_view prefix, std::string_view templates) {
    Body body = bodyOf(prefix);
    if (body.text.empty()) return std::nullopt;
    if (auto trigger = templateTrigger(body.text, templates, true)) return SlashCommand{trigger->name, "", trigger->used};
    if (auto calculation = calculationSlash(body.text)) {
        std::string_view args = trimHorizontal(body.text.substr(*calculation + 2));
        return SlashCommand{ExtensionPackage::equals, std::string(args), replaceLength(body, *calculation)};
    }
    auto slash = commandSlash(body.text);
    if (!slash) return std::nullopt;
    int64_t replace = replaceLength(body, *slash);
    std::string_view after = body.text.substr(*slash + 1);
    if (!after.empty() && after.front() == '/') {
        return SlashCommand{ExtensionPackage::doubleSlash, std::string(trimHorizontal(after.substr(1))), replace};
    }
    std::size_t space = after.find(' ');
    std::string_view name = after.substr(0, space);
    if (!isCommandWord(name, 1, 40)) return std::nullopt;
    std::string_view rest = space == std::string_view::npos ? std::string_view() : after.substr(space);
    return SlashCommand{asciiLower(name), std::string(trimHorizontal(rest)), replace};
}

std::optional<std::string> SlashCommand::typing(std::string_view prefix, std::string_view templates) {
    Body body = bodyOf(prefix);
    if (auto trigger = templateTrigger(body.text, templates, false)) return trigger->name;
    if (calculationSlash(body.text)) {
        if (body.text.size() >= 2 && body.text.substr(body.text.size() - 2) == "/=") return std::string(ExtensionPackage::equals);
        return std::nullopt;
    }
    auto slash = commandSlash(body.text);
    if (!slash) return std::nullopt;
    std::string_view after = body.text.substr(*slash + 1);
    if (after == "/") return std::string(ExtensionPackage::doubleSlash);
    if (after.find_first_of(" \t") != std::string_view::npos) return std::nullopt;
    if (!isCommandWord(after, 0, 40)) return std::nullopt;
    return asciiLower(after);
}

std::vector<UTF16Range> SlashCommand::latentRanges(std::string_view text, std::string_view templates) {
    std::vector<UTF16Range> ranges;
    int64_t lineStart = 0;  // UTF-16 offset of the current line
    std::size_t start = 0;
    auto visit = [&](std::string_view line) {
        int64_t lineUnits = utf16Length(line);
        int64_t length = 0;
        bool found = false;
        if (auto command = match(line, templates)) {
            length = std::min(lineUnits, command->replaceUTF16);
            found = true;
        } else if (typing(line, templates)) {
            std::size_t slash = line.rfind('/');
            length = slash == std::string_view::npos ? 0 : utf16Length(line.substr(slash));
            found = true;
        }
        if (found && length > 0) ranges.push_back(UTF16Range{lineStart + lineUnits - length, length});
        return lineUnits;
    };
    for (std::size_t i = 0; i < text.size();) {
        std::size_t at = i;
        char32_t c = graphemes::decode(text, i);
        if (!graphemes::isLineBreakScalar(c)) continue;
        int64_t units = visit(text.substr(start, at - start));
        lineStart += units + (c > 0xFFFF ? 2 : 1);
        start = i;
    }
    visit(text.substr(start));
    return ranges;
}

}  // namespace moxel
