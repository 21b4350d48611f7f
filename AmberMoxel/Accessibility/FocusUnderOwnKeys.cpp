#include "Accessibility/FocusUnderOwnKeys.h"

#include <algorithm>
#include <string>
#include <vector>

namespace moxel {

namespace {

const std::string* stringOf(const std::optional<AccessValue>& value) { return valueAs<std::string>(value); }

bool textRole(const std::string* role) {
    return role && (*role == AX::textFieldRole || *role == AX::textAreaRole || *role == AX::comboBoxRole);
}

// The window an object lies in: the nearest window above it (or itself), else the object just
// below the application; nothing when the walk up finds neither.
ElementRef windowOf(TextFieldAccess& access, const ElementRef& element) {
    ElementRef at = element;
    for (int depth = 0; at && depth < 48; ++depth) {
        auto role = access.value(at, AX::role);
        if (auto* r = stringOf(role); r && *r == "AXWindow") return at;
        auto up = access.value(at, AX::parent);
        auto* parent = valueAs<ElementRef>(up);
        if (!parent || !*parent) return nullptr;
        auto parentRole = access.value(*parent, AX::role);
        if (auto* r = stringOf(parentRole); r && *r == AX::applicationRole) return at;
        at = *parent;
    }
    return nullptr;
}

// The object no longer answers, or its host marked it defunct.
bool gone(TextFieldAccess& access, const ElementRef& element, const std::optional<AccessValue>& role) {
    auto states = access.value(element, AX::states);
    auto* stateList = valueAs<std::vector<std::string>>(states);
    if (!role && !stateList) return true;
    return stateList && std::find(stateList->begin(), stateList->end(), "defunct") != stateList->end();
}

// Where an object lies on screen, when it tells.
std::optional<Rect> frameOf(TextFieldAccess& access, const ElementRef& element) {
    if (auto frame = access.value(element, AX::frame); valueAs<Rect>(frame)) return *valueAs<Rect>(frame);
    auto position = access.value(element, AX::position);
    auto size = access.value(element, AX::size);
    auto* p = valueAs<Point>(position);
    auto* s = valueAs<Size>(size);
    if (!p || !s) return std::nullopt;
    return Rect{p->x, p->y, s->width, s->height};
}

}  // namespace

FocusUnderOwnKeys::Landing FocusUnderOwnKeys::judge(TextFieldAccess& access, ElementRef told, const ElementRef& field,
                                                    std::optional<Rect> caret, const ElementRef& application) {
    if (!told && application) {
        auto focused = access.value(application, AX::focusedUIElement);
        if (auto* e = valueAs<ElementRef>(focused)) told = *e;
    }
    if (!told) return Landing::gone;
    if (field && sameElement(told, field)) return Landing::theField;
    auto role = access.value(told, AX::role);
    if (gone(access, told, role)) return Landing::gone;
    if (field) {
        ElementRef here = windowOf(access, told), there = windowOf(access, field);
        if (here && there && !sameElement(here, there)) return Landing::anotherWindow;
    }
    // A text field takes keys and tells its text; a host's editor that tells none is read from
    // the screen, and an object of its kind is no other place to type than the one read there.
    if (!textRole(stringOf(role))) return Landing::notAField;
    if (auto editable = access.value(told, AX::editable); valueAs<bool>(editable) && !*valueAs<bool>(editable))
        return Landing::notAField;
    if (!access.value(told, AX::numberOfCharacters) && !access.value(told, AX::value)) return Landing::notAField;
    // The field's object gone and a text field where its caret stood: the host made the field
    // anew in its place (another field beside it would leave the old one there).
    if (caret && caret->height > 0 && field && gone(access, field, access.value(field, AX::role))) {
        auto frame = frameOf(access, told);
        if (frame && frame->width > 0 && frame->height > 0 && frame->contains({caret->midX(), caret->midY()}))
            return Landing::theField;
    }
    return Landing::anotherField;
}

const char* FocusUnderOwnKeys::name(Landing landing) {
    switch (landing) {
    case Landing::gone: return "an object already gone";
    case Landing::theField: return "the field itself";
    case Landing::notAField: return "an object that takes no text";
    case Landing::anotherWindow: return "an object of another window";
    case Landing::anotherField: return "another text field";
    }
    return "?";
}

}  // namespace moxel
