#include "Accessibility/VisibleTextResolver.h"

#include <algorithm>
#include <cmath>
#include <deque>

namespace moxel {

using namespace fieldtext;

namespace {

std::optional<Rect> valid(const std::optional<AccessValue>& v) {
    auto* r = valueAs<Rect>(v);
    if (!r || !isReadRect(*r)) return std::nullopt;
    return *r;
}

}  // namespace

std::optional<VisibleTextResolver::Placement> VisibleTextResolver::resolve(const ElementRef& input,
                                                                           const TextContext& context,
                                                                           std::optional<Rect> hiddenCaret) const {
    std::u16string before(lastLine(utf16(context.prefix)));
    std::u16string after(firstLine(utf16(context.suffix)));
    std::u16string visible = before + after;
    if (visible.empty() || visible.size() > 2048) return std::nullopt;

    auto parentValue = access.value(input, AX::parent);
    auto* parentRef = valueAs<ElementRef>(parentValue);
    if (!parentRef || !*parentRef) return std::nullopt;
    ElementRef parent = *parentRef;

    auto bounds = [&](const ElementRef& e, UTF16Range r) { return valid(access.value(e, AX::boundsForRange, r)); };
    auto frameOf = [&](const ElementRef& e) -> std::optional<Rect> {
        auto p = access.value(e, AX::position);
        auto s = access.value(e, AX::size);
        auto* point = valueAs<Point>(p);
        auto* size = valueAs<Size>(s);
        if (!point || !size) return std::nullopt;
        Rect r{point->x, point->y, size->width, size->height};
        if (!isReadRect(r) || !std::isfinite(r.width)) return std::nullopt;
        return r;
    };

    auto started = clock->now();
    std::vector<Placement> candidates;
    std::deque<std::pair<ElementRef, int>> queue{{parent, 0}};
    int taken = 0;
    while (!queue.empty() && taken < 200 && seconds(clock->now() - started) < 0.05) {
        auto [element, depth] = queue.front();
        queue.pop_front();
        ++taken;
        bool isInput = sameElement(element, input);
        if (isInput) continue;

        [&, &element = element] {
            auto role = access.value(element, AX::role);
            auto* r = valueAs<std::string>(role);
            if (!r || *r != AX::staticTextRole) return;
            auto v = access.value(element, AX::value);
            auto* s = valueAs<std::string>(v);
            if (!s) return;
            std::u16string value = utf16(*s);
            int64_t k;
            if (value == visible) {
                k = int64_t(before.size());
            } else if (after.empty() && !value.empty() && value != u" " && before.size() >= value.size() &&
                       before.compare(before.size() - value.size(), value.size(), value) == 0) {
                k = int64_t(value.size());
            } else {
                return;
            }
            // The attributed text.
            std::optional<AttributedText> attributed;
            UTF16Range whole{0, int64_t(value.size())};
            auto own = access.value(element, AX::attributedStringForRange, whole);
            auto* ownText = valueAs<AttributedText>(own);
            auto* first = ownText ? ownText->attributesAt(0) : nullptr;
            if (ownText && !ownText->text.empty() && first && !first->empty()) {
                attributed = *ownText;
            } else {
                auto fromParent = access.value(parent, AX::attributedStringForRange, whole);
                if (auto* t = valueAs<AttributedText>(fromParent); t && !t->text.empty())
                    attributed = *t;
                else if (ownText)
                    attributed = *ownText;
            }
            int64_t n = before.empty() ? 1 : lastCharacterLength(before);
            auto lastBox = bounds(element, UTF16Range{k - n, n});
            auto caretBox = bounds(element, UTF16Range{k, 0});
            std::optional<Rect> caret = caretBox;
            if (!caret) {
                if (isASCII(before) && lastBox) {
                    caret = Rect{lastBox->maxX(), lastBox->minY(), 0, lastBox->height};
                } else if (after.empty()) {
                    if (auto f = frameOf(element)) caret = Rect{f->maxX(), f->minY(), 0, f->height};
                }
            }
            if (!caret || caret->height < 5) return;
            if (hiddenCaret) {
                double reach = std::max(3 * caret->height, 64.0);
                if (std::abs(caret->minX() - hiddenCaret->minX()) > reach ||
                    std::abs(caret->minY() - hiddenCaret->minY()) > reach)
                    return;
            }
            Placement placement;
            placement.caret = *caret;
            if (attributed && !attributed->text.empty()) {
                int64_t units = utf16Length(attributed->text);
                if (auto* attributes = attributed->attributesAt(units - 1))
                    placement.typeface = HostTypeface::fromAttributes(*attributes);
            }
            std::u16string lineText = value.substr(0, std::size_t(k));
            Rect reference = lastBox ? *lastBox : *caret;
            RangeMeasure measure = [&, element = element](UTF16Range r) { return bounds(element, r); };
            placement.line = TypedLinePick::pick(lineText, reference, measure);
            placement.monospaced = AccessibleFieldReader::fixedPitch(lineText, 0, measure);
            placement.editor = frameOf(parent);
            candidates.push_back(std::move(placement));
        }();

        if (depth < 6) {
            auto children = access.value(element, AX::children);
            if (auto* list = valueAs<std::vector<ElementRef>>(children)) {
                std::size_t room = std::size_t(std::max(0, 200 - taken));
                for (std::size_t i = 0; i < list->size() && i < room; ++i) queue.emplace_back((*list)[i], depth + 1);
            }
        }
    }

    if (candidates.size() == 1) return candidates.front();
    if (candidates.empty() || !hiddenCaret) return std::nullopt;
    auto distance = [&](const Placement& p) {
        return std::hypot(p.caret.minX() - hiddenCaret->minX(), p.caret.minY() - hiddenCaret->minY());
    };
    std::stable_sort(candidates.begin(), candidates.end(),
                     [&](const Placement& a, const Placement& b) { return distance(a) < distance(b); });
    const auto& nearest = candidates[0];
    double reach = std::max(3 * nearest.caret.height, 64.0);
    if (distance(nearest) <= reach && distance(candidates[1]) >= distance(nearest) + 8) return nearest;
    return std::nullopt;
}

}  // namespace moxel
