#include "Accessibility/TextBoxes.h"

#include <cmath>
#include <deque>
#include <memory>

#include <unicode/brkiter.h>
#include <unicode/unistr.h>

#include "Accessibility/AccessibleFieldReader.h"
#include "Accessibility/EditableDocument.h"
#include "Marks/PencilMark.h"

namespace moxel {

namespace {

bool finite(const Rect& r) {
    return std::isfinite(r.x) && std::isfinite(r.y) && std::isfinite(r.width) && std::isfinite(r.height);
}

bool isSurrogate(char16_t unit) { return unit >= 0xD800 && unit <= 0xDFFF; }

bool isLineEnd(char16_t unit) {
    return (unit >= 0x0A && unit <= 0x0D) || unit == 0x85 || unit == 0x2028 || unit == 0x2029;
}

double midY(const Rect& r) { return (r.minY() + r.maxY()) / 2; }

Rect unite(const Rect& a, const Rect& b) {
    double x0 = std::min(a.minX(), b.minX()), y0 = std::min(a.minY(), b.minY());
    double x1 = std::max(a.maxX(), b.maxX()), y1 = std::max(a.maxY(), b.maxY());
    return {x0, y0, x1 - x0, y1 - y0};
}

// Composed character sequences of a UTF-16 text.
class Composed {
public:
    explicit Composed(std::u16string_view text) : text_(text.data(), int32_t(text.size())) {
        UErrorCode status = U_ZERO_ERROR;
        iterator_.reset(icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
        if (U_FAILURE(status)) iterator_.reset();
        else iterator_->setText(text_);
    }
    // The sequence holding the unit at `index` (inside the text).
    UTF16Range at(int64_t index) {
        if (!iterator_) return {index, 1};
        auto i = int32_t(index);
        int32_t start = iterator_->isBoundary(i) ? i : iterator_->preceding(i);
        if (start == icu::BreakIterator::DONE) start = 0;
        int32_t end = iterator_->following(start);
        if (end == icu::BreakIterator::DONE) end = text_.length();
        return {start, end - start};
    }

private:
    icu::UnicodeString text_;
    std::unique_ptr<icu::BreakIterator> iterator_;
};

bool truthy(const std::string& value) {
    if (value == "true" || value == "TRUE" || value == "True" || value == "yes") return true;
    char* end = nullptr;
    double number = std::strtod(value.c_str(), &end);
    return end != value.c_str() && *end == 0 && number != 0;
}

// Whether an attributed text is marked misspelled; nothing when the value is none.
std::optional<bool> marked(const std::optional<AccessValue>& value) {
    auto* text = valueAs<AttributedText>(value);
    if (!text) return std::nullopt;
    for (const auto& run : text->runs)
        for (const auto& [key, v] : run.attributes) {
            if (key == "invalid" && (v == "spelling" || v == "true")) return true;
            for (const auto& name : TextBoxes::misspelledKeys())
                if (key == name && truthy(v)) return true;
        }
    return false;
}

// The text leaf that shows a part of a line, and the part's range in it.
std::optional<std::pair<ElementRef, UTF16Range>> leaf(int64_t offset, int64_t length, std::string_view line,
                                                      const ElementRef& root, TextFieldAccess& access,
                                                      AccessibleFieldReader::Leaves& leaves) {
    if (!root) return std::nullopt;
    return AccessibleFieldReader::leaf(offset, length, marktext::toUTF16(line), root, access, leaves);
}

std::optional<AccessValue> boundsOn(TextFieldAccess& access, const ElementRef& element, UTF16Range range) {
    return access.value(element, AX::boundsForRange, range);
}

}  // namespace

const std::vector<std::string>& TextBoxes::misspelledKeys() {
    static const std::vector<std::string> keys{"AXMarkedMisspelled", "AXMisspelled"};
    return keys;
}

std::optional<Rect> TextBoxes::rect(const std::optional<AccessValue>& value) {
    auto* r = valueAs<Rect>(value);
    if (!r || !finite(*r)) return std::nullopt;
    return *r;
}

std::optional<Rect> TextBoxes::box(const std::optional<AccessValue>& value) {
    auto r = rect(value);
    if (!r || !(r->width > 0) || !(r->height > 0)) return std::nullopt;
    return r;
}

std::optional<Rect> TextBoxes::frame(const ElementRef& element, TextFieldAccess& access) {
    if (!element) return std::nullopt;
    auto position = access.value(element, AX::position);
    auto size = access.value(element, AX::size);
    auto* p = valueAs<Point>(position);
    auto* s = valueAs<Size>(size);
    if (!p || !s || !std::isfinite(p->x) || !std::isfinite(p->y)) return std::nullopt;
    if (!(s->width > 0) || !(s->height > 0) || !std::isfinite(s->width) || !std::isfinite(s->height))
        return std::nullopt;
    return Rect{p->x, p->y, s->width, s->height};
}

std::optional<Rect> TextBoxes::anchor(const ElementRef& element, TextFieldAccess& access) {
    auto f = frame(element, access);
    if (!f) return std::nullopt;
    return Rect{f->x, f->y, 1, std::min(f->height, 18.0)};
}

std::optional<Rect> TextBoxes::intersection(const Rect& a, const Rect& b) {
    double x0 = std::max(a.minX(), b.minX()), y0 = std::max(a.minY(), b.minY());
    double x1 = std::min(a.maxX(), b.maxX()), y1 = std::min(a.maxY(), b.maxY());
    if (x1 < x0 || y1 < y0) return std::nullopt;
    return Rect{x0, y0, x1 - x0, y1 - y0};
}

bool TextBoxes::contains(const Rect& outer, const Rect& inner) {
    return inner.minX() >= outer.minX() && inner.maxX() <= outer.maxX() && inner.minY() >= outer.minY() &&
           inner.maxY() <= outer.maxY();
}

std::string TextBoxes::role(const std::optional<AccessValue>& role, const std::optional<AccessValue>& roleName) {
    auto* r = valueAs<std::string>(role);
    std::string plain = r ? *r : std::string();
    auto* n = valueAs<std::string>(roleName);
    if (!n) return plain;
    static const std::vector<std::pair<std::string, std::string>> names{
        {"scroll pane", "AXScrollArea"},   {"menu bar", "AXMenuBar"},       {"menu", "AXMenu"},
        {"menu item", "AXMenuItem"},       {"check menu item", "AXMenuItem"}, {"radio menu item", "AXMenuItem"},
        {"tearoff menu item", "AXMenuItem"}, {"tool bar", "AXToolbar"},     {"push button", "AXButton"},
        {"toggle button", "AXButton"},     {"button", "AXButton"},          {"check box", "AXCheckBox"},
        {"radio button", "AXRadioButton"}, {"slider", "AXSlider"},          {"scroll bar", "AXScrollBar"},
        {"image", "AXImage"},              {"icon", "AXImage"},             {"spin button", "AXIncrementor"},
        {"color chooser", "AXColorWell"},  {"ruler", "AXRuler"},            {"push button menu", "AXMenuButton"},
    };
    if (!plain.empty() && plain != "AXGroup" && plain != "AXUnknown" && plain != "AXButton") return plain;
    for (const auto& [name, mapped] : names)
        if (*n == name) return mapped;
    return plain;
}

std::string TextBoxes::role(const ElementRef& element, TextFieldAccess& access) {
    auto values = access.values(element, {AX::role, AX::roleDescription});
    return role(values[0], values[1]);
}

std::optional<Rect> TextBoxes::scrollClip(const ElementRef& element, TextFieldAccess& access) {
    std::optional<Rect> clip;
    bool found = false;
    ElementRef current = element;
    for (int step = 0; step < 16 && current; ++step) {
        auto parentValue = access.value(current, AX::parent);
        auto* parent = valueAs<ElementRef>(parentValue);
        if (!parent || !*parent) break;
        current = *parent;
        std::string r = role(current, access);
        if (r == "AXScrollArea") {
            if (auto f = frame(current, access)) {
                if (!found) clip = *f;
                else if (clip) clip = intersection(*clip, *f);
                found = true;
            }
        }
        if (r == "AXWindow" || r == AX::applicationRole) break;
    }
    if (!found) return std::nullopt;
    if (!clip) return Rect{0, 0, 0, 0};
    return clip;
}

std::optional<std::pair<std::string, int64_t>> TextBoxes::line(UTF16Range range, const MarkSource& source) {
    return lineIn(range, marktext::toUTF16(source.text));
}

std::optional<std::pair<std::string, int64_t>> TextBoxes::lineIn(UTF16Range range, std::u16string_view text) {
    auto length = int64_t(text.size());
    if (range.length <= 0 || range.location < 0 || range.end() > length) return std::nullopt;
    // The line range of the location: from after the previous line end to after the next.
    int64_t start = range.location;
    while (start > 0 && !isLineEnd(text[std::size_t(start - 1)])) --start;
    int64_t end = range.location;
    while (end < length && !isLineEnd(text[std::size_t(end)])) ++end;
    // Drop the line end itself: the line stops before it.
    if (range.end() > end) return std::nullopt;
    return std::pair<std::string, int64_t>{
        marktext::toUTF8(text.substr(std::size_t(start), std::size_t(end - start))), range.location - start};
}

std::vector<Rect> TextBoxes::lines(UTF16Range range, const Rect& whole, std::u16string_view text,
                                   const std::function<std::optional<Rect>(UTF16Range)>& measure) {
    if (range.length <= 0 || range.location < 0 || range.end() > int64_t(text.size())) return {whole};
    Composed composed(text);
    auto first = measure(composed.at(range.location));
    auto last = first ? measure(composed.at(range.end() - 1)) : std::nullopt;
    if (!first || !last) return {whole};
    double h = std::max(first->height, last->height);
    if (std::abs(midY(*first) - midY(*last)) <= h / 2 && whole.height <= 1.5 * h) return {whole};
    if (range.length > 400) return {};
    std::vector<Rect> lines;
    double lineMid = 0;
    for (int64_t at = range.location; at < range.end();) {
        UTF16Range character = composed.at(at);
        at = character.end();
        bool blank = true;
        for (int64_t i = character.location; i < character.end() && i < int64_t(text.size()); ++i)
            if (isSurrogate(text[std::size_t(i)]) || !PencilMark::isSpaceOrLineEnd(text[std::size_t(i)])) blank = false;
        if (blank) continue;
        auto r = measure(character);
        if (!r || !(r->width > 0) || !(r->height > 0)) continue;
        if (!lines.empty() && std::abs(midY(*r) - lineMid) <= std::max(r->height, lines.back().height) / 2) {
            lines.back() = unite(lines.back(), *r);
        } else {
            lines.push_back(*r);
            lineMid = midY(*r);
        }
    }
    return lines;
}

std::vector<std::vector<Rect>> TextBoxes::boxes(const std::vector<UTF16Range>& ranges, const MarkSource& source,
                                                TextFieldAccess& access) {
    std::optional<Rect> visible = frame(source.element, access);
    bool nothingVisible = false;
    if (visible) {
        if (auto clip = scrollClip(source.element, access)) {
            visible = clip->width > 0 && clip->height > 0 ? intersection(*visible, *clip) : std::nullopt;
            nothingVisible = !visible;
        }
    }
    std::u16string text = marktext::toUTF16(source.text);
    AccessibleFieldReader::Leaves leaves;
    auto measure = [&](UTF16Range range) -> std::optional<Rect> {
        auto line = lineIn(range, text);
        if (!line) return std::nullopt;
        if (!source.realigned) {
            if (auto r = box(boundsOn(access, source.element, {range.location + source.start, range.length}))) return r;
        }
        auto found = leaf(line->second, range.length, line->first, source.element, access, leaves);
        if (!found) return std::nullopt;
        return box(boundsOn(access, found->first, found->second));
    };
    std::vector<std::vector<Rect>> answer;
    answer.reserve(ranges.size());
    for (const auto& range : ranges) {
        std::vector<Rect> kept;
        UTF16Range trimmed = PencilMark::letters(range, std::u16string_view(text));
        if (trimmed.length > 0 && !nothingVisible) {
            if (auto whole = measure(trimmed)) {
                for (const auto& r : lines(trimmed, *whole, text, measure)) {
                    if (visible && !contains({visible->x - 2, visible->y - 2, visible->width + 4, visible->height + 4}, r))
                        continue;
                    kept.push_back(r);
                }
            }
        }
        answer.push_back(std::move(kept));
    }
    return answer;
}

std::vector<std::optional<bool>> TextBoxes::misspelled(const std::vector<UTF16Range>& ranges, const MarkSource& source,
                                                       TextFieldAccess& access) {
    auto document = EditableDocument::make(source.element, access);
    std::u16string text = marktext::toUTF16(source.text);
    AccessibleFieldReader::Leaves leaves;
    std::vector<std::optional<bool>> answer;
    answer.reserve(ranges.size());
    for (const auto& range : ranges) {
        auto line = lineIn(range, text);
        if (!line) {
            answer.push_back(std::nullopt);
            continue;
        }
        UTF16Range inField{range.location + source.start, range.length};
        if (document) {
            auto styled = document->attributedString(inField);
            answer.push_back(styled ? marked(AccessValue{*styled}) : std::nullopt);
            continue;
        }
        if (!source.realigned) {
            if (auto judged = marked(access.value(source.element, AX::attributedStringForRange, inField))) {
                answer.push_back(judged);
                continue;
            }
        }
        auto found = leaf(line->second, range.length, line->first, source.element, access, leaves);
        answer.push_back(found ? marked(access.value(found->first, AX::attributedStringForRange, found->second))
                               : std::nullopt);
    }
    return answer;
}

std::vector<std::optional<Rect>> TextBoxes::boxes(const std::vector<UTF16Range>& ranges, std::string_view line,
                                                  int64_t lineStart, const ElementRef& element,
                                                  TextFieldAccess& access) {
    AccessibleFieldReader::Leaves leaves;
    std::vector<std::optional<Rect>> answer;
    answer.reserve(ranges.size());
    for (const auto& range : ranges) {
        std::optional<Rect> r;
        if (range.location >= 0 && range.length >= 0)
            r = box(boundsOn(access, element, {range.location + lineStart, range.length}));
        if (!r) {
            if (auto found = leaf(range.location, range.length, line, element, access, leaves))
                r = box(boundsOn(access, found->first, found->second));
        }
        answer.push_back(r);
    }
    return answer;
}

}  // namespace moxel
