/*
 * Gates clipboard text for prompts in two stateless steps: bytes become text whole or not at all,
 * and contents yield a bounded prefix unless a type marks them concealed.
 */
#include "Pipeline/ClipboardContext.h"

#include <algorithm>
#include <cctype>

#include "Completion/FieldGuidance.h"
#include "Completion/TextContext.h"

namespace moxel::ClipboardContext {

namespace {
// Trailing NULs go with the whitespace, so "Secret\0\n" still compares equal to "secret".
std::string trimmedLower(const std::string& s) {
    size_t a = 0, b = s.size();
    while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
    while (b > a && (std::isspace(static_cast<unsigned char>(s[b - 1])) || s[b - 1] == '\0')) --b;
    std::string out = s.substr(a, b - a);
    std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return std::tolower(c); });
    return out;
}

}  // namespace

bool isConcealed(const ClipboardContents& contents) {
    for (const auto& [type, data] : contents.types) {
        if (type == concealedType || type == transientType || type == passwordManagerType) return true;
        // The types above conceal by presence alone; the hint counts by its value.
        if (type == passwordManagerHint && trimmedLower(data) == "secret") return true;
    }
    return false;
}

std::string plainText(std::string_view bytes) {
    // Tested first so the scans below stay bounded; exactly 65536 bytes still pass.
    if (bytes.size() > maximumBytes) return {};
    if (bytes.find('\0') != std::string_view::npos) return {};
    if (!BuiltInRequest::validUTF8(bytes)) return {};
    return std::string(bytes);
}

std::string usableText(const ClipboardContents& contents) {
    if (isConcealed(contents)) return {};
    // Long text is cut, not refused: 5000 ASCII letters give 4096, the UTF-16 limit binding before
    // the 8192 bytes.
    return TextContext::boundedPrefix(contents.text, contextUTF16, contextUTF8);
}

}  // namespace moxel::ClipboardContext
