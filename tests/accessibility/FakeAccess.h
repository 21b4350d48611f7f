/*
 * Answers attribute queries from maps that a test fills beforehand through element, set, link and
 * setRanged. Keys use the identity of an element, so two handles with the same identity see the
 * same values. Queries and timeouts are recorded in public fields that tests can check afterwards.
 * The path to the focused element is not stored but worked out from the parent links, unless a
 * test sets it.
 */
#pragma once
// An accessibility tree held in memory: elements with attribute values, for the readers that
// work through the raw access seam.
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Accessibility/TextFieldAccess.h"

namespace moxel::testing {

class FakeAccess final : public TextFieldAccess {
public:
    ElementRef element(const std::string& id) {
        // Indexing inserts a null handle for a new id, which is filled at once. Asking again for
        // the same id returns the same handle.
        auto& e = elements_[id];
        if (!e) e = std::make_shared<AccessElement>(id);
        return e;
    }
    void set(const ElementRef& e, const std::string& attribute, AccessValue value) {
        attributes_[{e->identity(), attribute}] = std::move(value);
    }
    // Makes `child` a child of `parent` (and `parent` its parent).
    void link(const ElementRef& parent, const ElementRef& child) {
        set(child, AX::parent, parent);
        // The full list is kept apart and written out again on each link, so children set by hand
        // are replaced by the next link to that parent.
        auto& list = children_[parent->identity()];
        list.push_back(child);
        set(parent, AX::children, list);
    }
    void setRanged(const ElementRef& e, const std::string& attribute, UTF16Range range, AccessValue value) {
        // The range is part of the key and has to match exactly: a value stored for {0, 10} does
        // not answer a query for {0, 5}.
        ranged_[{e->identity(), attribute, range.location, range.length}] = std::move(value);
    }

    std::optional<AccessValue> value(const ElementRef& e, const std::string& attribute) override {
        ++calls;
        auto it = attributes_.find({e->identity(), attribute});
        // An explicitly set path wins. Otherwise the answer is always a value, an empty list when
        // nothing has focus, and never nullopt.
        if (it == attributes_.end() && attribute == AX::focusedPath) return pathToFocused(e);
        if (it == attributes_.end()) return std::nullopt;
        return it->second;
    }
    std::optional<AccessValue> value(const ElementRef& e, const std::string& attribute, UTF16Range range) override {
        ++calls;
        auto it = ranged_.find({e->identity(), attribute, range.location, range.length});
        if (it == ranged_.end()) return std::nullopt;
        return it->second;
    }
    std::optional<AccessValue> value(const ElementRef& e, const std::string& attribute,
                                     const AccessParameter& parameter) override {
        // The ranged overload does the counting, so other kinds of parameter get no answer and
        // leave `calls` alone.
        if (auto* range = std::get_if<UTF16Range>(&parameter)) return value(e, attribute, *range);
        return std::nullopt;
    }
    std::vector<std::optional<AccessValue>> values(const ElementRef& e, const std::vector<std::string>& names) override {
        std::vector<std::optional<AccessValue>> list;
        // One answer per name in the same order, with nullopt for a missing one. Each name counts
        // as a call, unlike a single batched request.
        for (const auto& n : names) list.push_back(value(e, n));
        return list;
    }
    // Only recorded, never waited for; the last value for an element stays.
    void setTimeout(const ElementRef& e, double seconds) override { timeouts[e->identity()] = seconds; }

    int calls = 0;
    std::map<std::string, double> timeouts;

private:
    // The way down to the element set as `e`'s focused one, through the parents linked between
    // them (the focused one alone when they are not linked); empty when none is set.
    std::vector<ElementRef> pathToFocused(const ElementRef& e) const {
        // Reads the map directly, so working out the path does not add to `calls`.
        auto it = attributes_.find({e->identity(), AX::focusedUIElement});
        const ElementRef* focused = it == attributes_.end() ? nullptr : std::get_if<ElementRef>(&it->second);
        if (!focused || !*focused) return {};
        std::vector<ElementRef> up{*focused};
        // The limit of 64 elements ends the climb if the parent links form a loop.
        for (ElementRef at = *focused; up.size() < 64;) {
            auto parent = attributes_.find({at->identity(), AX::parent});
            const ElementRef* p = parent == attributes_.end() ? nullptr : std::get_if<ElementRef>(&parent->second);
            if (!p || !*p) return {*focused};
            // Collected from the bottom up and returned top down without `e` itself: for app,
            // window, field with the field focused, {field, window} turns into {window, field}.
            if ((*p)->identity() == e->identity()) return {up.rbegin(), up.rend()};
            up.push_back(*p);
            at = *p;
        }
        return {*focused};
    }

    std::map<std::string, ElementRef> elements_;
    std::map<std::pair<std::string, std::string>, AccessValue> attributes_;
    std::map<std::tuple<std::string, std::string, int64_t, int64_t>, AccessValue> ranged_;
    std::map<std::string, std::vector<ElementRef>> children_;
};

}  // namespace moxel::testing
