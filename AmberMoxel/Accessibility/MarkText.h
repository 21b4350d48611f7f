#pragma once
// Reads of a field beside the suggestion snapshot: the selected text with where it lies and
// ends, and the text around the caret that marks are found on.
//
// Runs on the thread that uses the given access (the accessibility reader's queue). Which
// fields may be read, and how offsets are realigned, is the snapshot reader's own test.
#include <optional>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "Accessibility/FieldSnapshot.h"
#include "Accessibility/MarkSource.h"
#include "Accessibility/TextFieldAccess.h"

namespace moxel {

class MarkText {
public:
    // Longest field value used (UTF-16 units).
    static constexpr int64_t valueLimit = 65536;

    // The selected text of a field, its range, a rectangle to anchor a card at and the
    // rectangle of its last character; or the reason there is none.
    static SelectionCapture captureSelection(const ElementRef& element, TextFieldAccess& access);

    // The text around the caret of a field, or nothing when the field cannot be read for marks
    // (protected, composing, a selection, no text).
    static std::optional<MarkSource> markSource(const ElementRef& element, pid_t pid, const std::string& bundleID,
                                                TextFieldAccess& access);

};

}  // namespace moxel
