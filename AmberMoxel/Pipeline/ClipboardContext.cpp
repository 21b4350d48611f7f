#include "Pipeline/ClipboardContext.h"

#include <algorithm>
#include <cctype>

#include "Completion/TextContext.h"

#include <unicode/utf8.h>

namespace moxel::ClipboardContext {

namespace {
std::string trimmedLower(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && (std::isspace(static_cast<unsigned char>(s[b - 1])) || s[b - 1] == '\0')) --b;
    std::string out = s.substr(a, b - a);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

bool wholeUTF8(std::string_view bytes) {
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
    const int32_t length = static_cast<int32_t>(bytes.size());
    int32_t i = 0;
    while (i < length) {
        UChar32 c;
        U8_NEXT(data, i, length, c);
        if (c < 0) return false;
    }
    return true;
}
}  // namespace

bool isConcealed(const ClipboardContents& contents) {
    for (const auto& [type, data] : contents.types) {
        if (type == concealedType || type == transientType || type == passwordManagerType) return true;
        if (type == passwordManagerHint && trimmedLower(data) == "secret") return true;
    }
    return false;
}

std::string plainText(std::string_view bytes) {
    if (bytes.size() > maximumBytes) return {};
    if (bytes.find('\0') != std::string_view::npos) return {};
    if (!wholeUTF8(bytes)) return {};
    return std::string(bytes);
}

std::string usableText(const ClipboardContents& contents) {
    if (isConcealed(contents)) return {};
    return TextContext::boundedPrefix(contents.text, contextUTF16, contextUTF8);
}

}  // namespace moxel::ClipboardContext
