#include "Accessibility/MarkSource.h"

#include <unicode/unistr.h>

namespace moxel {

namespace marktext {

std::u16string toUTF16(std::string_view utf8) {
    auto units = icu::UnicodeString::fromUTF8(icu::StringPiece(utf8.data(), int32_t(utf8.size())));
    return std::u16string(units.getBuffer(), std::size_t(units.length()));
}

std::string toUTF8(std::u16string_view units) {
    std::string out;
    icu::UnicodeString(units.data(), int32_t(units.size())).toUTF8String(out);
    return out;
}

}  // namespace marktext

std::optional<UTF16Range> MarkSource::fieldRange(UTF16Range range) const {
    std::u16string units = marktext::toUTF16(text);
    auto length = int64_t(units.size());
    if (range.location < 0 || range.length < 0 || length < range.location + range.length) return std::nullopt;
    if (!realigned) return UTF16Range{range.location + start, range.length};
    if (!fieldCaret) return std::nullopt;
    auto breaks = [&](int64_t a, int64_t b) {
        int64_t n = 0;
        for (int64_t i = std::max<int64_t>(a, 0); i < std::min(b, length); ++i)
            if (isBreak(units[std::size_t(i)])) ++n;
        return n;
    };
    int64_t location = caret < range.location
                           ? *fieldCaret + (range.location - caret - breaks(caret, range.location))
                           : *fieldCaret - (caret - range.location - breaks(range.location, caret));
    return UTF16Range{location, range.length - breaks(range.location, range.end())};
}

bool MarkSource::operator==(const MarkSource& other) const {
    return sameElement(element, other.element) && pid == other.pid && bundleID == other.bundleID &&
           text == other.text && start == other.start && caret == other.caret && fieldCaret == other.fieldCaret &&
           realigned == other.realigned && frame == other.frame;
}

}  // namespace moxel
