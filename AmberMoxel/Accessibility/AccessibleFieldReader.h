#pragma once
// One accessibility element of another application read into a field snapshot: the caret, the
// text around it, the caret rectangle fitted to the typed line, the typeface and the field's
// frame, or the finished sentence saying why nothing can be offered there.
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <utility>
#include <vector>

#include "Accessibility/FieldSnapshot.h"
#include "Accessibility/FieldTypeface.h"
#include "Accessibility/TextFieldAccess.h"
#include "Platform/Clock.h"

namespace moxel {

// The screen rectangle of a range, or nothing.
using RangeMeasure = std::function<std::optional<Rect>(UTF16Range)>;

// UTF-16 helpers of the field readers.
namespace fieldtext {
std::u16string utf16(std::string_view text);
std::string utf8(std::u16string_view text);
// UTF-16 unit that starts a line break character.
bool isLineBreakUnit(char16_t unit);
// The last line of a text (after its last line break).
std::u16string_view lastLine(std::u16string_view text);
// The first line of a text (before its first line break).
std::u16string_view firstLine(std::u16string_view text);
// UTF-16 length of the last character (grapheme cluster) of a text; 0 for the empty text.
int64_t lastCharacterLength(std::u16string_view text);
// The start of the character (grapheme cluster) that holds `offset`.
int64_t characterStart(std::u16string_view text, int64_t offset);
bool isASCII(std::u16string_view text);
}  // namespace fieldtext

// The typed text's tail picked for measuring, and whether more typing is awaited.
struct PickedLine {
    std::optional<TypedLine> line;
    bool awaiting = false;
    bool operator==(const PickedLine&) const = default;
};

namespace TypedLinePick {
// The last one to four words before the caret whose rectangle fits `reference`.
PickedLine pick(std::u16string_view line, Rect reference, const RangeMeasure& bounds);
// False when the text holds a right-to-left scalar.
bool isLeftToRight(std::u16string_view text);
}  // namespace TypedLinePick

// A rectangle as a read value: finite origin and size and a height above 0.
bool isReadRect(const Rect& r);

class AccessibleFieldReader {
public:
    // A static text below a field with its value.
    struct Leaf {
        ElementRef element;
        std::u16string text;
    };
    using Leaves = std::optional<std::vector<Leaf>>;

    AccessibleFieldReader(std::shared_ptr<TextFieldAccess> access, std::shared_ptr<TypefaceMetrics> metrics = nullptr,
                          std::shared_ptr<Clock> clock = Clock::uptime());

    // `ready` or `blocked`, never `canvas`; a refusal names the element it read.
    FieldRead snapshot(const ElementRef& element, pid_t pid, const std::string& bundleID, const std::string& appName);

    // Nothing when the element may be read as a text field, else the reason.
    std::optional<std::string> editableFieldRejection(const ElementRef& element, bool document);
    // Declares that typing is taken: editable, or a settable selected text.
    bool editsItsText(const ElementRef& element);
    // The element or one of its ancestors (40 at most) is a web area.
    bool inWebContent(const ElementRef& element);

    // Where the end of `text` lies in `value`, skipping line breaks the text does not hold and
    // object replacement characters the value does not hold.
    static std::optional<int64_t> valueOffset(std::u16string_view text, std::u16string_view value);
    // Whether the last 40 units of the line are set fixed-pitch; nothing when it cannot be told.
    static std::optional<bool> fixedPitch(std::u16string_view line, int64_t lineStart, const RangeMeasure& measure);
    // The static-text leaf below `root` that shows the piece (offset, length) of `line`, with
    // the piece's range inside that leaf.
    static std::optional<std::pair<ElementRef, UTF16Range>> leaf(int64_t offset, int64_t length,
                                                                std::u16string_view line, const ElementRef& root,
                                                                TextFieldAccess& access, Leaves& leaves);
    // Which leaf text holds the piece, and where.
    static std::optional<std::pair<std::size_t, UTF16Range>> leafRange(int64_t offset, int64_t length,
                                                                      std::u16string_view line,
                                                                      const std::vector<std::u16string>& leaves);

    TextFieldAccess& access() { return *access_; }
    const std::shared_ptr<TextFieldAccess>& sharedAccess() const { return access_; }
    const std::shared_ptr<TypefaceMetrics>& metrics() const { return metrics_; }

private:
    FieldRead readField(const ElementRef& element, pid_t pid, const std::string& bundleID, const std::string& appName);
    std::shared_ptr<TextFieldAccess> access_;
    std::shared_ptr<TypefaceMetrics> metrics_;
    std::shared_ptr<Clock> clock_;
    std::string lastRule_;  // the detail of the last rejection, for the debug log
    // Whether an element lies in a web page, by its identity (bounded).
    std::mutex webContentMutex_;
    std::map<std::string, bool> webContent_;  // guarded by webContentMutex_
};

}  // namespace moxel
