#pragma once
// An editable web area read as one document: its caret and text are offsets of the whole web
// area. Made only for a web area that itself holds the selection.
#include <optional>

#include "Accessibility/TextFieldAccess.h"

namespace moxel {

class EditableDocument {
public:
    // Nothing unless the element is a web area and the editable element holding its
    // selection is the web area itself.
    static std::optional<EditableDocument> make(const ElementRef& element, TextFieldAccess& access);

    const ElementRef& element() const { return element_; }
    // The selection, or nothing when it cannot be read or ends before it starts.
    std::optional<UTF16Range> selection() const;
    // The length of the whole document.
    std::optional<int64_t> length() const;
    // Whether an input method is composing. AT-SPI exposes no composition range: always false.
    bool composing() const { return false; }
    // The text with its attributes of a range; nothing for a negative location or length.
    std::optional<AttributedText> attributedString(UTF16Range range) const;

    // The editable element that holds the selection inside `element`: the outermost editable
    // element around the focused one; nothing when the focused element is not editable.
    static ElementRef editableHolding(const ElementRef& element, TextFieldAccess& access);

private:
    EditableDocument(ElementRef element, TextFieldAccess& access) : element_(std::move(element)), access_(&access) {}

    ElementRef element_;
    TextFieldAccess* access_;
};

}  // namespace moxel
