#include "Pipeline/ClipboardContext.h"

#include <algorithm>
#include <cctype>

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
}  // namespace

bool isConcealed(const ClipboardContents& contents) {
    for (const auto& [type, data] : contents.types) {
        if (type == concealedType || type == transientType) return true;
        if (type == passwordManagerHint && trimmedLower(data) == "secret") return true;
    }
    return false;
}

std::string usableText(const ClipboardContents& contents) {
    return isConcealed(contents) ? std::string() : contents.text;
}

}  // namespace moxel::ClipboardContext
