#include "Accessibility/EditableDocument.h"

namespace moxel {

namespace {

bool isEditableElement(const ElementRef& element, TextFieldAccess& access) {
    auto value = access.value(element, AX::editable);
    auto* flag = valueAs<bool>(value);
    return flag && *flag;
}

}  // namespace

std::optional<EditableDocument> EditableDocument::make(const ElementRef& element, TextFieldAccess& access) {
    if (!element) return std::nullopt;
    auto role = access.value(element, AX::role);
    auto* name = valueAs<std::string>(role);
    if (!name || *name != AX::webAreaRole) return std::nullopt;
    auto holder = editableHolding(element, access);
    if (!holder || !sameElement(holder, element)) return std::nullopt;
    return EditableDocument(element, access);
}

std::optional<UTF16Range> EditableDocument::selection() const {
    auto value = access_->value(element_, AX::selectedTextRange);
    auto* range = valueAs<UTF16Range>(value);
    if (!range || range->location < 0 || range->length < 0) return std::nullopt;
    return *range;
}

std::optional<int64_t> EditableDocument::length() const {
    auto value = access_->value(element_, AX::numberOfCharacters);
    auto* count = valueAs<int64_t>(value);
    if (!count || *count < 0) return std::nullopt;
    return *count;
}

std::optional<AttributedText> EditableDocument::attributedString(UTF16Range range) const {
    if (range.location < 0 || range.length < 0) return std::nullopt;
    auto value = access_->value(element_, AX::attributedStringForRange, range);
    auto* text = valueAs<AttributedText>(value);
    if (!text) return std::nullopt;
    return *text;
}

ElementRef EditableDocument::editableHolding(const ElementRef& element, TextFieldAccess& access) {
    if (!element) return nullptr;
    auto focusedValue = access.value(element, AX::focusedUIElement);
    auto* focused = valueAs<ElementRef>(focusedValue);
    if (!focused || !*focused || !isEditableElement(*focused, access)) return nullptr;
    ElementRef outermost = *focused;
    for (int step = 0; step < 64; ++step) {
        if (sameElement(outermost, element)) break;
        auto parentValue = access.value(outermost, AX::parent);
        auto* parent = valueAs<ElementRef>(parentValue);
        if (!parent || !*parent || !isEditableElement(*parent, access)) break;
        outermost = *parent;
    }
    return outermost;
}

}  // namespace moxel
