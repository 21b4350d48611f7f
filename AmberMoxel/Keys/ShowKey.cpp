#include "Keys/ShowKey.h"

#include "Platform/JSONText.h"

#include <algorithm>
#include <cmath>

namespace moxel {

namespace {

constexpr ShowKey::Modifier allModifiers[] = {ShowKey::Modifier::globe, ShowKey::Modifier::control,
                                              ShowKey::Modifier::option, ShowKey::Modifier::shift,
                                              ShowKey::Modifier::command};

const char* const invalidKeys = "Invalid number of keys found, expected one.";

}  // namespace

ShowKey::Modifiers ShowKey::Modifiers::of(std::initializer_list<Modifier> list) {
    Modifiers m;
    for (Modifier x : list) m.insert(x);
    return m;
}

const char* ShowKey::rawValue(Modifier m) {
    switch (m) {
    case Modifier::globe: return "globe";
    case Modifier::control: return "control";
    case Modifier::option: return "option";
    case Modifier::shift: return "shift";
    case Modifier::command: return "command";
    }
    return "";
}

std::optional<ShowKey::Modifier> ShowKey::modifier(std::string_view raw) {
    for (Modifier m : allModifiers)
        if (raw == rawValue(m)) return m;
    return std::nullopt;
}

const char* ShowKey::name(Modifier m) {
    switch (m) {
    case Modifier::globe: return "Fn";
    case Modifier::control: return "Ctrl";
    case Modifier::option: return "Alt";
    case Modifier::shift: return "Shift";
    case Modifier::command: return "Super";
    }
    return "";
}

ShowKey::Modifiers ShowKey::down(KeyFlags flags) {
    Modifiers m;
    if (flags & KeyFlag::function) m.insert(Modifier::globe);
    if (flags & KeyFlag::control) m.insert(Modifier::control);
    if (flags & KeyFlag::option) m.insert(Modifier::option);
    if (flags & KeyFlag::shift) m.insert(Modifier::shift);
    if (flags & KeyFlag::command) m.insert(Modifier::command);
    return m;
}

std::string ShowKey::display() const {
    if (isChord()) return chord.display();
    std::string out;
    for (Modifier m : allModifiers)
        if (mods.contains(m)) out += (out.empty() ? "" : "+") + std::string(name(m));
    return out;
}

nlohmann::json ShowKey::toJSON() const {
    if (isChord()) return {{"chord", {{"_0", JSONText::parse(JSONText::print(chord.toJSON()))}}}};
    nlohmann::json list = nlohmann::json::array();
    for (Modifier m : allModifiers)
        if (mods.contains(m)) list.push_back(rawValue(m));
    return {{"modifiers", {{"_0", list}}}};
}

ShowKey ShowKey::fromJSON(const nlohmann::json& json) {
    if (!json.is_object()) throw ShowKeyDecodingError("The show key is not an object.");
    bool hasModifiers = json.contains("modifiers");
    bool hasChord = json.contains("chord");
    if (hasModifiers == hasChord) throw ShowKeyDecodingError(invalidKeys);
    const nlohmann::json& body = hasModifiers ? json["modifiers"] : json["chord"];
    if (!body.is_object() || !body.contains("_0"))
        throw ShowKeyDecodingError("The show key has no value.");
    const nlohmann::json& value = body["_0"];
    if (hasChord) {
        auto shortcut = KeyShortcut::fromJSON(value);
        if (!shortcut) throw ShowKeyDecodingError("The show key's chord could not be read.");
        return ofChord(*shortcut);
    }
    if (!value.is_array()) throw ShowKeyDecodingError("The show key's modifiers are not a list.");
    Modifiers m;
    for (const auto& item : value) {
        auto mod = item.is_string() ? modifier(item.get<std::string>()) : std::nullopt;
        if (!mod) throw ShowKeyDecodingError("The show key names an unknown modifier.");
        m.insert(*mod);
    }
    // As a press never records them: no modifier would light on every release, Shift alone at
    // every capital letter held.
    if (m.empty() || m == Modifiers::of({Modifier::shift}))
        throw ShowKeyDecodingError("The show key needs a modifier other than Shift alone.");
    return ofModifiers(m);
}

double rawValue(ShowDelay delay) {
    switch (delay) {
    case ShowDelay::immediately: return 0;
    case ShowDelay::half: return 0.5;
    case ShowDelay::one: return 1;
    case ShowDelay::two: return 2;
    }
    return 0;
}

std::optional<ShowDelay> showDelay(double raw) {
    for (ShowDelay d : {ShowDelay::immediately, ShowDelay::half, ShowDelay::one, ShowDelay::two})
        if (rawValue(d) == raw) return d;
    return std::nullopt;
}

}  // namespace moxel
