#pragma once
// The stretch of a field's text that spelling and grammar marks, typo-fix marks and held-line
// commands work on, read around the caret.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "Accessibility/TextFieldAccess.h"
#include "Geometry/Geometry.h"

namespace moxel {

struct MarkSource {
    ElementRef element;    // the text element the marks belong to
    pid_t pid = 0;         // the application that owns it
    std::string bundleID;  // that application's identifier
    std::string text;      // offsets into it are UTF-16 units
    int64_t start = 0;     // the field offset of the text's first unit
    int64_t caret = 0;     // the caret's offset in `text`
    std::optional<int64_t> fieldCaret;  // the caret as the field reported it
    // `text` comes from the field's value, whose line breaks the field's own ranges do not
    // count; ranges are then mapped through the caret.
    bool realigned = false;
    std::optional<Rect> frame;  // the field's frame on screen, when known

    // The units a realigned field does not count: line feed, carriage return, line and
    // paragraph separators.
    static bool isBreak(char16_t unit) { return unit == 0x0A || unit == 0x0D || unit == 0x2028 || unit == 0x2029; }

    // The same stretch as a range of the field, or nothing when the range lies outside `text`
    // or a realigned source has no field caret.
    std::optional<UTF16Range> fieldRange(UTF16Range range) const;

    bool operator==(const MarkSource& other) const;
};

// UTF-16 forms of the texts the mark readers work on.
namespace marktext {
std::u16string toUTF16(std::string_view utf8);
std::string toUTF8(std::u16string_view units);
}  // namespace marktext

}  // namespace moxel
