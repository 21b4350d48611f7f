#include "Accessibility/FieldSnapshot.h"

#include <cctype>

#include "Platform/Graphemes.h"

namespace moxel {

const std::map<std::string, std::string>* AttributedText::attributesAt(int64_t at) const {
    for (const auto& run : runs)
        if (at >= run.range.location && at < run.range.end()) return &run.attributes;
    return nullptr;
}

namespace {

bool isLineBreak(char32_t c) {
    return c == 0x0A || c == 0x0B || c == 0x0C || c == 0x0D || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// A character is white space when every scalar of it is.
bool isWhitespaceCharacter(std::string_view character) {
    std::size_t i = 0;
    while (i < character.size()) {
        char32_t c = graphemes::decode(character, i);
        bool space = c == 0x09 || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
                     (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
                     c == 0x205F || c == 0x3000 || (c >= 0x0A && c <= 0x0D);
        if (!space) return false;
    }
    return true;
}

}  // namespace

bool FieldSnapshot::isAtLineEnd() const {
    if (selection.length != 0) return false;
    bool atEnd = true;
    graphemes::forEach(context.suffix, [&](std::size_t start, std::size_t end) {
        std::string_view character(context.suffix.data() + start, end - start);
        if (isLineBreak(graphemes::firstScalar(character))) return false;
        if (!isWhitespaceCharacter(character)) {
            atEnd = false;
            return false;
        }
        return true;
    });
    return atEnd;
}

FieldSnapshot FieldSnapshot::advanced(std::string_view text, double shift) const {
    const int64_t n = graphemes::utf16Units(text);
    FieldSnapshot next = *this;
    next.selection = {selection.location + n, 0};
    next.documentLength = documentLength + n;
    std::string prefix = context.prefix;
    prefix.append(text);
    next.context = TextContext(prefix, context.suffix, context.clipboard, context.nearby);
    next.caret = caret.offsetBy(shift, 0);
    if (fieldCaret) next.fieldCaret = *fieldCaret + n;
    return next;
}

std::optional<std::string> FieldSnapshot::difference(const FieldSnapshot& other) const {
    if (pid != other.pid || !sameElement(element, other.element)) return "focus moved to another field";
    if (selection.location != other.selection.location || selection.length != other.selection.length)
        return "the cursor moved";
    if (documentLength != other.documentLength) return "the text length changed";
    if (!(context == other.context)) return "the text changed";
    return std::nullopt;
}

std::optional<std::string> FieldSnapshot::webHost(TextFieldAccess& access) const {
    ElementRef current = element;
    for (int visited = 0; visited < 40 && current; ++visited) {
        access.setTimeout(current, 0.05);
        auto role = access.value(current, AX::role);
        if (auto* name = valueAs<std::string>(role); name && *name == AX::webAreaRole) {
            auto address = access.value(current, AX::url);
            auto* text = valueAs<std::string>(address);
            return text ? urlHost(*text) : std::nullopt;
        }
        auto parent = access.value(current, AX::parent);
        auto* next = valueAs<ElementRef>(parent);
        if (!next || !*next) return std::nullopt;
        current = *next;
    }
    return std::nullopt;
}

std::optional<std::string> urlHost(std::string_view url) {
    auto colon = url.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    for (std::size_t i = 0; i < colon; ++i) {
        char c = url[i];
        bool ok = std::isalpha(static_cast<unsigned char>(c)) ||
                  (i > 0 && (std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.'));
        if (!ok) return std::nullopt;
    }
    std::string_view rest = url.substr(colon + 1);
    if (rest.substr(0, 2) != "//") return std::nullopt;
    rest.remove_prefix(2);
    std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
    if (auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    std::string_view host;
    if (!authority.empty() && authority.front() == '[') {
        auto close = authority.find(']');
        if (close == std::string_view::npos) return std::nullopt;
        host = authority.substr(1, close - 1);
    } else {
        host = authority.substr(0, authority.find(':'));
    }
    if (host.empty()) return std::nullopt;
    return std::string(host);
}

}  // namespace moxel
