#include "Keys/AcceptKey.h"

#include <algorithm>

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include "Platform/Graphemes.h"
#include "Text/KeyGlyph.h"

namespace moxel {

namespace {

constexpr std::pair<KeyFlags, std::string_view> glyphOrder[] = {
    {KeyFlag::control, "\u2303"},
    {KeyFlag::option, "\u2325"},
    {KeyFlag::shift, "\u21E7"},
    {KeyFlag::command, "\u2318"},
};

std::string upper(const std::string& text) {
    icu::UnicodeString s = icu::UnicodeString::fromUTF8(text);
    s.toUpper(icu::Locale::getRoot());
    std::string out;
    s.toUTF8String(out);
    return out;
}

bool refusedScalar(char32_t c) {
    return c <= 0x20 || c == 0x7F || (c >= 0xF700 && c <= 0xF8FF);
}

// A key code or modifier set read leniently: a whole non-negative number in range.
template <typename T>
std::optional<T> number(const nlohmann::json& object, const char* key, uint64_t max) {
    auto it = object.find(key);
    if (it == object.end()) return std::nullopt;
    if (it->is_number_unsigned()) {
        uint64_t v = it->get<uint64_t>();
        if (v <= max) return T(v);
        return std::nullopt;
    }
    if (it->is_number_integer()) {
        int64_t v = it->get<int64_t>();
        if (v >= 0 && uint64_t(v) <= max) return T(v);
        return std::nullopt;
    }
    if (it->is_number_float()) {
        double v = it->get<double>();
        if (v >= 0 && v <= double(max) && v == double(uint64_t(v))) return T(uint64_t(v));
    }
    return std::nullopt;
}

std::optional<std::string> text(const nlohmann::json& object, const char* key) {
    auto it = object.find(key);
    if (it == object.end() || !it->is_string()) return std::nullopt;
    return it->get<std::string>();
}

}  // namespace

std::string modifierGlyphs(KeyFlags modifiers) {
    std::string out;
    for (const auto& [flag, glyph] : glyphOrder)
        if (modifiers & flag) out += glyph;
    return out;
}

const std::vector<std::pair<uint16_t, std::string>>& AcceptKey::names() {
    static const std::vector<std::pair<uint16_t, std::string>> table = [] {
        std::vector<std::pair<uint16_t, std::string>> t = {
            {48, "\u21E5"}, {49, "Space"}, {36, "\u21A9"}, {76, "\u2305"}, {123, "\u2190"},
            {124, "\u2192"}, {125, "\u2193"}, {126, "\u2191"}, {51, "\u232B"}, {117, "\u2326"},
        };
        const uint16_t fkeys[] = {122, 120, 99, 118, 96, 97, 98, 100, 101, 109, 103, 111,
                                  105, 107, 113, 106, 64, 79, 80, 90};
        for (int i = 0; i < 20; ++i) t.emplace_back(fkeys[i], "F" + std::to_string(i + 1));
        return t;
    }();
    return table;
}

std::optional<std::string> AcceptKey::name(uint16_t keyCode) {
    for (const auto& [code, name] : names())
        if (code == keyCode) return name;
    return std::nullopt;
}

bool AcceptKey::isFunctionKey(uint16_t keyCode) {
    const auto& n = names();
    for (std::size_t i = 10; i < n.size(); ++i)
        if (n[i].first == keyCode) return true;
    return false;
}

// Escape, the key that asks for a suggestion now, and a key the keyboard layer has no code for
// (it cannot be claimed from the window system, so it would never be taken) are no key to record.
bool AcceptKey::refused(uint16_t keyCode, KeyFlags modifiers) {
    if (keyCode == KeyCode::unknown || keyCode == KeyCode::escape) return true;
    return keyCode == KeyCode::space && KeyFlag::set(modifiers) == (KeyFlag::control | KeyFlag::option);
}

std::optional<AcceptKey> AcceptKey::fromEvent(const KeyEvent& event) {
    KeyFlags set = KeyFlag::set(event.flags);
    if (refused(event.keyCode, set)) return std::nullopt;
    std::string keyName;
    if (auto n = name(event.keyCode)) {
        keyName = *n;
    } else {
        if (event.charactersIgnoringModifiers.empty()) return std::nullopt;
        keyName = upper(event.charactersIgnoringModifiers);
        if (graphemes::count(keyName) != 1) return std::nullopt;
        for (char32_t c : graphemes::scalars(keyName))
            if (refusedScalar(c)) return std::nullopt;
    }
    return AcceptKey(event.keyCode, set, modifierGlyphs(set) + keyName);
}

nlohmann::ordered_json AcceptKey::toJSON() const {
    nlohmann::ordered_json j;
    j["keyCode"] = keyCode;
    j["modifiers"] = modifiers;
    j["label"] = label;
    return j;
}

std::optional<AcceptKey> AcceptKey::fromJSON(const nlohmann::json& json) {
    if (!json.is_object()) return std::nullopt;
    auto code = number<uint16_t>(json, "keyCode", 0xFFFF);
    auto mods = number<KeyFlags>(json, "modifiers", UINT64_MAX);
    auto label = text(json, "label");
    if (!code || !mods || !label) return std::nullopt;
    // A stored key that recording would refuse (or with flags beyond the four modifiers) could
    // never be taken: it does not decode, and the setting keeps its default.
    if ((*mods & ~KeyFlag::modifierMask) || refused(*code, *mods)) return std::nullopt;
    return AcceptKey(*code, *mods, *label);
}

const std::vector<std::string>& KeyShortcut::reserved() {
    static const std::vector<std::string> keys = {"A", "C", "V", "X", "Z", "Q", "W", "H", "M"};
    return keys;
}

bool KeyShortcut::refused(uint16_t keyCode, KeyFlags modifiers, const std::string& key) {
    if (AcceptKey::refused(keyCode, modifiers)) return true;
    KeyFlags set = KeyFlag::set(modifiers);
    // Without Control, Option and Command only a function key; with Command alone no reserved key.
    if (!(set & KeyFlag::controlOptionOrCommand) && !AcceptKey::isFunctionKey(keyCode)) return true;
    if ((set & KeyFlag::controlOptionOrCommand) == KeyFlag::command) {
        const auto& r = reserved();
        if (std::find(r.begin(), r.end(), key) != r.end()) return true;
    }
    return false;
}

std::optional<KeyShortcut> KeyShortcut::fromHeldKeyEvent(const KeyEvent& event) {
    auto accept = AcceptKey::fromEvent(event);
    if (!accept) return std::nullopt;
    KeyFlags set = KeyFlag::set(event.flags);
    std::string key = accept->label;
    for (bool dropped = true; dropped;) {
        dropped = false;
        for (const auto& [flag, glyph] : glyphOrder) {
            if (key.starts_with(glyph)) {
                key.erase(0, glyph.size());
                dropped = true;
            }
        }
    }
    if (refused(event.keyCode, set, key)) return std::nullopt;
    return KeyShortcut(event.keyCode, set, key);
}

// As a Linux desktop writes a shortcut: each modifier's name and "+" in the fixed order, then the
// key ("Ctrl+Super+/"), the keys Linux keyboards label in words named so (⇥ "Tab", ⌫ "Backspace",
// ⌦ "Delete", ⌅ "Enter"; ↩ and the arrows stay arrows, as on the keys). Stored shortcuts keep their
// key as recorded.
std::string KeyShortcut::display() const {
    static constexpr std::pair<KeyFlags, std::string_view> names[] = {
        {KeyFlag::control, "Ctrl"}, {KeyFlag::option, "Alt"}, {KeyFlag::shift, "Shift"}, {KeyFlag::command, "Super"}};
    static constexpr std::pair<std::string_view, std::string_view> keyWords[] = {
        {"\u21E5", "Tab"}, {"\u232B", "Backspace"}, {"\u2326", "Delete"}, {"\u2305", "Enter"}};
    std::string out;
    for (const auto& [flag, name] : names)
        if (modifiers & flag) out += std::string(name) + "+";
    for (const auto& [glyph, word] : keyWords)
        if (key == glyph) return out + std::string(word);
    return out + key;
}

nlohmann::ordered_json KeyShortcut::toJSON() const {
    nlohmann::ordered_json j;
    j["keyCode"] = keyCode;
    j["modifiers"] = modifiers;
    j["key"] = key;
    return j;
}

std::optional<KeyShortcut> KeyShortcut::fromJSON(const nlohmann::json& json) {
    if (!json.is_object()) return std::nullopt;
    auto code = number<uint16_t>(json, "keyCode", 0xFFFF);
    auto mods = number<KeyFlags>(json, "modifiers", UINT64_MAX);
    auto key = text(json, "key");
    if (!code || !mods || !key) return std::nullopt;
    // As recording refuses it: a plain letter stored as the selection shortcut would take that
    // letter from every application.
    if ((*mods & ~KeyFlag::modifierMask) || refused(*code, *mods, *key)) return std::nullopt;
    return KeyShortcut(*code, *mods, *key);
}

std::vector<KeyGlyphPart> keyGlyphParts(std::string_view label) {
    std::vector<KeyGlyphPart> parts;
    std::size_t from = 0;
    bool first = true;
    while (true) {
        std::size_t at = label.find(KeyGlyph::globe, from);
        std::string_view piece = label.substr(from, at == std::string_view::npos ? std::string_view::npos : at - from);
        if (!first) parts.push_back({true, ""});
        if (!piece.empty() || (first && at == std::string_view::npos))
            parts.push_back({false, std::string(piece)});
        first = false;
        if (at == std::string_view::npos) break;
        from = at + KeyGlyph::globe.size();
    }
    return parts;
}

}  // namespace moxel
