#pragma once
// Where ranges of a field's text lie on screen, line by line and clipped to what the field
// shows, and whether the host marks them misspelled. Hosts whose offsets disagree with their
// text are measured through the field's text leaves (its static text descendants).
//
// Everything here runs on the thread that uses the given access (the accessibility reader's
// queue); nothing is cached between calls. Leaves are found as the snapshot reader finds them
// (AccessibleFieldReader::leaf), gathered once per call.
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Accessibility/MarkSource.h"
#include "Accessibility/TextFieldAccess.h"
#include "Geometry/Geometry.h"

namespace moxel {

class TextBoxes {
public:
    // The attribute keys by which a host marks misspelled text (the AT-SPI "invalid" attribute
    // with the value "spelling" counts as well).
    static const std::vector<std::string>& misspelledKeys();

    // One list of rectangles per range of `source.text` (empty where nothing visible was
    // measured).
    static std::vector<std::vector<Rect>> boxes(const std::vector<UTF16Range>& ranges, const MarkSource& source,
                                                TextFieldAccess& access);
    // Per range: whether the host marks it misspelled; nothing when it does not say.
    static std::vector<std::optional<bool>> misspelled(const std::vector<UTF16Range>& ranges,
                                                       const MarkSource& source, TextFieldAccess& access);
    // Per range inside one line (offsets from the line's start): its rectangle, or nothing.
    static std::vector<std::optional<Rect>> boxes(const std::vector<UTF16Range>& ranges, std::string_view line,
                                                  int64_t lineStart, const ElementRef& element,
                                                  TextFieldAccess& access);
    // The visible rectangle of the scroll areas around an element, or nothing when none was
    // found. Scroll areas that do not overlap give an empty rectangle.
    static std::optional<Rect> scrollClip(const ElementRef& element, TextFieldAccess& access);

    // The element's frame: its position and size, when the origin is finite and both sides
    // are above 0.
    static std::optional<Rect> frame(const ElementRef& element, TextFieldAccess& access);
    // A thin anchor at the element's origin: 1 point wide, at most 18 points tall.
    static std::optional<Rect> anchor(const ElementRef& element, TextFieldAccess& access);
    // A value as a rectangle with finite origin and size.
    static std::optional<Rect> rect(const std::optional<AccessValue>& value);
    // A rectangle that is also wider and taller than 0.
    static std::optional<Rect> box(const std::optional<AccessValue>& value);

    // The line of `source.text` holding a range (without its line end) and the range's offset
    // in it; nothing unless the range is non-empty, inside the text and ends within the line.
    static std::optional<std::pair<std::string, int64_t>> line(UTF16Range range, const MarkSource& source);
    static std::optional<std::pair<std::string, int64_t>> lineIn(UTF16Range range, std::u16string_view text);
    // The line rectangles of a range: [whole] when it lies on one line, one rectangle per
    // visual line otherwise (none for a range longer than 400 units across lines).
    static std::vector<Rect> lines(UTF16Range range, const Rect& whole, std::u16string_view text,
                                   const std::function<std::optional<Rect>(UTF16Range)>& measure);
    // The element's role; the platform's own role name fills in roles the plain role does
    // not tell apart ("scroll pane" → "AXScrollArea", ...).
    static std::string role(const std::optional<AccessValue>& role, const std::optional<AccessValue>& roleName);
    static std::string role(const ElementRef& element, TextFieldAccess& access);

    static std::optional<Rect> intersection(const Rect& a, const Rect& b);
    static bool contains(const Rect& outer, const Rect& inner);
};

}  // namespace moxel
