#pragma once
// A text field laid out in memory for the field readers: its text, caret and typeface, each
// character a fixed number of points wide on one row per line; every other element comes from
// a FakeAccess tree. Elements can be made busy: every read of them then times out.
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "Accessibility/AccessibleFieldReader.h"
#include "FakeAccess.h"

namespace moxel::testing {

struct LaidOutField {
    std::u16string text;
    int64_t caret = 0;
    int64_t selected = 0;     // length of the selection at the caret
    Point origin{100, 200};   // top left of the first line's first character
    double advance = 7;       // width of every character
    double lineHeight = 16;
    std::map<std::string, std::string> attributes{{"family-name", "DejaVu Sans"}, {"size", "11"}};
    bool caretBounds = true;  // the host answers bounds for the empty range at the caret
    bool rangeStrings = true; // the host answers strings of ranges

    // Where a character would be drawn.
    Rect box(int64_t offset) const {
        int64_t line = 0, column = 0;
        for (int64_t i = 0; i < offset && i < int64_t(text.size()); ++i) {
            if (fieldtext::isLineBreakUnit(text[std::size_t(i)])) {
                ++line;
                column = 0;
            } else {
                ++column;
            }
        }
        return Rect{origin.x + advance * double(column), origin.y + lineHeight * double(line), advance, lineHeight};
    }
};

class FieldAccess final : public TextFieldAccess {
public:
    FieldAccess() : watch(std::make_shared<AXWatch>()) {}

    FakeAccess tree;
    std::shared_ptr<AXWatch> watch;
    std::set<std::string> busy;  // identities whose reads time out
    std::map<std::string, LaidOutField> fields;
    // Answers a range's bounds instead of the layout, when set (nothing: no bounds).
    std::function<std::optional<Rect>(const std::string& id, UTF16Range)> bounds;
    int calls = 0;

    ElementRef element(const std::string& id) { return tree.element(id); }
    void set(const ElementRef& e, const std::string& attribute, AccessValue value) { tree.set(e, attribute, std::move(value)); }

    // A text field with its text, caret, role and editability.
    ElementRef field(const std::string& id, LaidOutField f, const std::string& role = AX::textAreaRole) {
        auto e = element(id);
        set(e, AX::role, role);
        set(e, AX::editable, true);
        set(e, AX::enabled, true);
        set(e, AX::position, Point{f.origin.x - 4, f.origin.y - 4});
        set(e, AX::size, Size{400, 200});
        fields[id] = std::move(f);
        return e;
    }

    std::optional<AccessValue> value(const ElementRef& e, const std::string& attribute) override {
        ++calls;
        if (busy.count(e->identity())) {
            watch->timedOut = true;
            return std::nullopt;
        }
        if (auto it = fields.find(e->identity()); it != fields.end()) {
            const auto& f = it->second;
            if (attribute == AX::value) return fieldtext::utf8(f.text);
            if (attribute == AX::numberOfCharacters) return int64_t(f.text.size());
            if (attribute == AX::selectedTextRange) return UTF16Range{f.caret, f.selected};
        }
        return tree.value(e, attribute);
    }
    std::optional<AccessValue> value(const ElementRef& e, const std::string& attribute, UTF16Range r) override {
        ++calls;
        if (busy.count(e->identity())) {
            watch->timedOut = true;
            return std::nullopt;
        }
        auto it = fields.find(e->identity());
        if (it == fields.end()) {
            if (attribute == AX::boundsForRange && bounds)
                if (auto answer = bounds(e->identity(), r)) return *answer;
            return tree.value(e, attribute, r);
        }
        const auto& f = it->second;
        if (r.location < 0 || r.length < 0 || r.end() > int64_t(f.text.size())) return std::nullopt;
        if (attribute == AX::stringForRange) {
            if (!f.rangeStrings) return std::nullopt;
            return fieldtext::utf8(f.text.substr(std::size_t(r.location), std::size_t(r.length)));
        }
        if (attribute == AX::boundsForRange) {
            if (bounds) {
                auto answer = bounds(e->identity(), r);
                if (!answer) return std::nullopt;
                return *answer;
            }
            if (r.length == 0) {
                if (!f.caretBounds) return std::nullopt;
                Rect b = f.box(r.location);
                return Rect{b.x, b.y, 1, b.height};
            }
            Rect a = f.box(r.location), b = f.box(r.end() - 1);
            if (a.y != b.y) return Rect{f.origin.x, a.y, 400, b.maxY() - a.y};
            return Rect{a.x, a.y, b.maxX() - a.x, a.height};
        }
        if (attribute == AX::attributedStringForRange) {
            AttributedText t;
            t.text = fieldtext::utf8(f.text.substr(std::size_t(r.location), std::size_t(r.length)));
            t.runs.push_back({UTF16Range{0, r.length}, f.attributes});
            return t;
        }
        return std::nullopt;
    }
    std::optional<AccessValue> value(const ElementRef& e, const std::string& attribute,
                                     const AccessParameter& parameter) override {
        if (auto* r = std::get_if<UTF16Range>(&parameter)) return value(e, attribute, *r);
        return std::nullopt;
    }
    std::vector<std::optional<AccessValue>> values(const ElementRef& e, const std::vector<std::string>& names) override {
        std::vector<std::optional<AccessValue>> list;
        for (const auto& n : names) list.push_back(value(e, n));
        return list;
    }
    void setTimeout(const ElementRef& e, double seconds) override { tree.setTimeout(e, seconds); }
};

}  // namespace moxel::testing
