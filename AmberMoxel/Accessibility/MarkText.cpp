#include "Accessibility/MarkText.h"

#include "Accessibility/AccessibleFieldReader.h"
#include "Accessibility/EditableDocument.h"
#include "Accessibility/TextBoxes.h"
#include "Platform/Graphemes.h"
#include "Completion/TextContext.h"

namespace moxel {

namespace {

constexpr const char* notEditable = "This editor does not expose an editable text field";
constexpr const char* noCursor = "This editor does not expose the cursor position";
// A range the host reports for text an input method is composing.
constexpr const char* markedTextRange = "AXMarkedTextRange";
// Text-marker ranges; their presence tells a host whose ranges skip line breaks of its value.
constexpr const char* selectedTextMarkerRange = "AXSelectedTextMarkerRange";

std::string withSpaces(std::string text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.compare(i, 2, "\xC2\xA0") == 0) {
            out += ' ';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

bool composing(const ElementRef& element, TextFieldAccess& access) {
    auto marked = access.value(element, markedTextRange);
    auto* range = valueAs<UTF16Range>(marked);
    return range && range->length > 0;
}

std::optional<Rect> tall(const std::optional<AccessValue>& value) {
    auto r = TextBoxes::rect(value);
    if (!r || !(r->height > 0)) return std::nullopt;
    return r;
}

// The snapshot reader over a borrowed access, for its field tests.
AccessibleFieldReader readerOver(TextFieldAccess& access) {
    return AccessibleFieldReader(std::shared_ptr<TextFieldAccess>(std::shared_ptr<void>(), &access));
}

Rect unite(const Rect& a, const Rect& b) {
    double x0 = std::min(a.minX(), b.minX()), y0 = std::min(a.minY(), b.minY());
    double x1 = std::max(a.maxX(), b.maxX()), y1 = std::max(a.maxY(), b.maxY());
    return {x0, y0, x1 - x0, y1 - y0};
}

}  // namespace

SelectionCapture MarkText::captureSelection(const ElementRef& element, TextFieldAccess& access) {
    auto reader = readerOver(access);
    if (auto reason = reader.editableFieldRejection(element, false)) {
        if (*reason != notEditable || !reader.editsItsText(element)) return SelectionCapture::blocked(*reason);
    }
    if (composing(element, access)) return SelectionCapture::blocked("Text composition in progress");
    auto selected = access.value(element, AX::selectedTextRange);
    auto* range = valueAs<UTF16Range>(selected);
    if (!range || range->location < 0) return SelectionCapture::blocked("Selection active or caret unavailable");
    if (range->length < 1) return SelectionCapture::blocked("No selection");

    std::optional<std::string> text;
    auto direct = access.value(element, AX::selectedText);
    if (auto* s = valueAs<std::string>(direct)) {
        text = *s;
    } else {
        auto part = access.value(element, AX::stringForRange, *range);
        if (auto* p = valueAs<std::string>(part)) text = *p;
    }
    if (!text || text->empty()) return SelectionCapture::blocked("No selection");

    int64_t end = range->end();
    auto whole = tall(access.value(element, AX::boundsForRange, *range));
    auto last = tall(access.value(element, AX::boundsForRange, UTF16Range{end - 1, 1}));
    std::optional<Rect> beforeLast;
    if (range->length > 1) beforeLast = tall(access.value(element, AX::boundsForRange, UTF16Range{end - 2, 1}));

    SelectionCapture::Ready ready{withSpaces(*text), *range, {}, std::nullopt};
    if (range->length == 1) {
        if (whole) {
            ready.bounds = *whole;
            ready.end = whole;
        } else if (auto a = TextBoxes::anchor(element, access)) {
            ready.bounds = *a;
        } else {
            return SelectionCapture::blocked(noCursor);
        }
        return SelectionCapture::ready(std::move(ready));
    }
    if (last && last->width > 0) ready.end = last;
    else if (beforeLast && beforeLast->width > 0) ready.end = beforeLast;
    else if (last) ready.end = last;
    else if (beforeLast) ready.end = beforeLast;
    if (whole) {
        ready.bounds = *whole;
        return SelectionCapture::ready(std::move(ready));
    }
    auto first = tall(access.value(element, AX::boundsForRange, UTF16Range{range->location, 1}));
    if (first && ready.end) ready.bounds = unite(*first, *ready.end);
    else if (first) ready.bounds = *first;
    else if (ready.end) ready.bounds = *ready.end;
    else if (auto a = TextBoxes::anchor(element, access)) {
        ready.bounds = *a;
        ready.end.reset();
    } else {
        return SelectionCapture::blocked(noCursor);
    }
    return SelectionCapture::ready(std::move(ready));
}

std::optional<MarkSource> MarkText::markSource(const ElementRef& element, pid_t pid, const std::string& bundleID,
                                               TextFieldAccess& access) {
    auto document = EditableDocument::make(element, access);
    if (readerOver(access).editableFieldRejection(element, document.has_value())) return std::nullopt;
    if (composing(element, access) || (document && document->composing())) return std::nullopt;

    std::optional<UTF16Range> selection;
    if (document) selection = document->selection();
    if (!selection) {
        auto v = access.value(element, AX::selectedTextRange);
        if (auto* r = valueAs<UTF16Range>(v)) selection = *r;
    }
    if (!selection || selection->location < 0 || selection->length != 0) return std::nullopt;
    int64_t caret = selection->location;
    const int64_t reportedCaret = caret;

    std::optional<std::u16string> value;
    if (!document) {
        auto v = access.value(element, AX::value);
        if (auto* s = valueAs<std::string>(v)) {
            auto units = marktext::toUTF16(*s);
            if (int64_t(units.size()) <= valueLimit) value = std::move(units);
        }
    }

    std::optional<int64_t> length;
    auto count = access.value(element, AX::numberOfCharacters);
    if (auto* n = valueAs<int64_t>(count)) length = *n;
    else if (document) length = document->length();
    if (!length && value) length = int64_t(value->size());
    if (!length || *length < caret) return std::nullopt;

    bool realigned = false;
    if (value && int64_t(value->size()) == *length && access.value(element, selectedTextMarkerRange)) {
        bool hasBreak = false;
        for (char16_t unit : *value)
            if (unit == 0x0A || unit == 0x0B || unit == 0x0C || unit == 0x0D || unit == 0x85 || unit == 0x2028 ||
                unit == 0x2029)
                hasBreak = true;
        if (hasBreak) {
            auto read = access.value(element, AX::stringForRange, UTF16Range{0, caret});
            if (auto* s = valueAs<std::string>(read)) {
                auto before = marktext::toUTF16(*s);
                auto prefix = std::u16string_view(*value).substr(0, std::size_t(std::min<int64_t>(caret, int64_t(value->size()))));
                if (before != prefix) {
                    auto offset = AccessibleFieldReader::valueOffset(before, *value);
                    if (!offset) return std::nullopt;
                    caret = *offset;
                    length = int64_t(value->size());
                    realigned = true;
                }
            }
        }
    }

    auto ranges = TextContext::captureRanges(caret, *length);
    UTF16Range whole{ranges.before.location, ranges.after.end() - ranges.before.location};
    // A window whose edge cuts a surrogate pair is narrowed to whole characters.
    std::optional<std::string> text;
    if (value) {
        if (int64_t(value->size()) >= whole.end()) {
            auto isLow = [](char16_t u) { return u >= 0xDC00 && u <= 0xDFFF; };
            if (whole.length > 0 && isLow((*value)[std::size_t(whole.location)])) {
                ++whole.location;
                --whole.length;
            }
            if (whole.length > 0 && whole.end() < int64_t(value->size()) && isLow((*value)[std::size_t(whole.end())]))
                --whole.length;
            text = marktext::toUTF8(std::u16string_view(*value).substr(std::size_t(whole.location), std::size_t(whole.length)));
        }
    } else {
        std::vector<UTF16Range> tries{whole};
        // Only a window cut out of a longer text can cut a pair.
        bool cut = whole.location > 0 || whole.end() < *length;
        if (cut && whole.length >= 2)
            tries.insert(tries.end(), {{whole.location + 1, whole.length - 1}, {whole.location, whole.length - 1}});
        if (cut && whole.length >= 3) tries.push_back({whole.location + 1, whole.length - 2});
        for (const auto& attempt : tries) {
            auto read = access.value(element, AX::stringForRange, attempt);
            if (auto* s = valueAs<std::string>(read); s && graphemes::utf16Units(*s) == attempt.length) {
                text = *s;
                whole = attempt;
                break;
            }
        }
    }
    if (!text || caret < whole.location) return std::nullopt;

    MarkSource source;
    source.element = element;
    source.pid = pid;
    source.bundleID = bundleID;
    source.text = withSpaces(*text);
    source.start = whole.location;
    source.caret = caret - whole.location;
    source.fieldCaret = reportedCaret;
    source.realigned = realigned;
    source.frame = TextBoxes::frame(element, access);
    return source;
}

}  // namespace moxel
