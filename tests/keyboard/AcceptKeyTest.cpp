// Recorded accept keys and shortcuts: which key events make one, their labels and stored form.
#include <gtest/gtest.h>

#include "Keys/AcceptKey.h"
#include "ModifierFlags.h"

namespace moxel {
namespace {

KeyEvent keyEvent(uint16_t code, KeyFlags flags, std::string chars = "") {
    KeyEvent e;
    e.keyCode = code;
    e.flags = flags;
    e.text = chars;
    e.charactersIgnoringModifiers = chars;
    return e;
}

using testing::Command;
using testing::Control;
using testing::Option;
using testing::Shift;

TEST(AcceptKey, FromKeyEvents) {
    struct Case {
        KeyEvent event;
        std::optional<std::string> label;
    } cases[] = {
        {keyEvent(48, 0, "\t"), "\u21E5"},
        {keyEvent(48, Option, "\t"), "\u2325\u21E5"},
        {keyEvent(40, Shift | Command, "k"), "\u21E7\u2318K"},
        {keyEvent(96, Control), "\u2303F5"},
        {keyEvent(49, 0, " "), "Space"},
        {keyEvent(49, Control, " "), "\u2303Space"},
        {keyEvent(49, Option, " "), "\u2325Space"},
        {keyEvent(40, 0, "k"), "K"},
        // Caps Lock and Function are not part of the modifier set.
        {keyEvent(40, KeyFlag::capsLock | KeyFlag::function, "k"), "K"},
        {keyEvent(53, 0, "\x1b"), std::nullopt},
        {keyEvent(53, Control), std::nullopt},
        {keyEvent(49, Control | Option, " "), std::nullopt},
        {keyEvent(40, 0, ""), std::nullopt},
        {keyEvent(27, 0, "\u00DF"), std::nullopt},  // ß becomes SS
        {keyEvent(KeyCode::unknown, 0, "\x7f"), std::nullopt},
        {keyEvent(KeyCode::unknown, 0, "\uF704"), std::nullopt},
        {keyEvent(14, 0, "\u00E9"), "\u00C9"},
    };
    for (const auto& c : cases) {
        auto k = AcceptKey::fromEvent(c.event);
        ASSERT_EQ(k.has_value(), c.label.has_value()) << c.event.keyCode << " " << c.event.flags;
        if (!k) continue;
        EXPECT_EQ(k->label, *c.label);
        EXPECT_EQ(k->keyCode, c.event.keyCode);
        EXPECT_EQ(k->modifiers, c.event.flags & KeyFlag::modifierMask);
    }
}

TEST(KeyShortcut, FromHeldKeyEvents) {
    struct Case {
        KeyEvent event;
        std::optional<std::string> key;
    } cases[] = {
        {keyEvent(40, 0, "k"), std::nullopt},        // a plain letter is no shortcut
        {keyEvent(40, Shift, "k"), std::nullopt},    // nor with Shift alone
        {keyEvent(97, 0), "F6"},                     // function keys may stand alone
        {keyEvent(97, Shift), "F6"},
        {keyEvent(12, Command, "q"), std::nullopt},  // reserved with Command alone
        {keyEvent(6, Command, "z"), std::nullopt},
        {keyEvent(6, Shift | Command, "z"), std::nullopt},
        {keyEvent(6, Control | Command, "z"), "Z"},
        {keyEvent(12, Option | Command, "q"), "Q"},
        {keyEvent(40, Control | Option | Shift, "k"), "K"},
        {keyEvent(53, Control), std::nullopt},
        {keyEvent(49, Control | Option, " "), std::nullopt},
        {keyEvent(48, Control, "\t"), "\u21E5"},
    };
    for (const auto& c : cases) {
        auto s = KeyShortcut::fromHeldKeyEvent(c.event);
        ASSERT_EQ(s.has_value(), c.key.has_value()) << c.event.keyCode << " " << c.event.flags;
        if (s) {
            EXPECT_EQ(s->key, *c.key);
        }
    }
}

// Shown in this desktop's words, never in Mac glyphs, modifiers in the fixed order.
TEST(KeyShortcut, DisplayNamesTheModifiersInTheFixedOrder) {
    struct Case {
        KeyShortcut shortcut;
        const char* shown;
    } cases[] = {
        {KeyShortcut(40, Command | Shift, "K"), "Shift+Super+K"},
        {KeyShortcut(40, Command | Shift | Option | Control, "K"), "Ctrl+Alt+Shift+Super+K"},
        {KeyShortcut(44, Control | Command, "/"), "Ctrl+Super+/"},
        {KeyShortcut(48, Control, "\u21E5"), "Ctrl+Tab"},
        {KeyShortcut(97, 0, "F6"), "F6"},
        // The keys a Linux keyboard labels in words are named so; Return and the arrows keep
        // the arrows printed on them.
        {KeyShortcut(51, Control, "\u232B"), "Ctrl+Backspace"},
        {KeyShortcut(117, Option, "\u2326"), "Alt+Delete"},
        {KeyShortcut(76, Control | Shift, "\u2305"), "Ctrl+Shift+Enter"},
        {KeyShortcut(36, Control, "\u21A9"), "Ctrl+\u21A9"},
        {KeyShortcut(125, Option, "\u2193"), "Alt+\u2193"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.shortcut.display(), c.shown);
}

TEST(RecordedKeys, StoredFormKeepsKeyOrderAndReadsBack) {
    AcceptKey a(48, Option, "\u2325\u21E5");
    EXPECT_EQ(a.toJSON().dump(), R"({"keyCode":48,"modifiers":524288,"label":"⌥⇥"})");
    EXPECT_EQ(AcceptKey::fromJSON(nlohmann::json::parse(a.toJSON().dump())), a);
    KeyShortcut s(40, Control | Option, "K");
    EXPECT_EQ(s.toJSON().dump(), R"({"keyCode":40,"modifiers":786432,"key":"K"})");
    EXPECT_EQ(KeyShortcut::fromJSON(nlohmann::json::parse(s.toJSON().dump())), s);

    const char* bad[] = {
        R"({"keyCode":48,"modifiers":0})",              // missing label
        R"({"keyCode":"48","modifiers":0,"label":"x"})",
        R"({"keyCode":-1,"modifiers":0,"label":"x"})",
        R"({"keyCode":70000,"modifiers":0,"label":"x"})",
        R"({"keyCode":48.5,"modifiers":0,"label":"x"})",
        R"([48,0,"x"])",
        R"(48)",
    };
    for (const char* b : bad) EXPECT_FALSE(AcceptKey::fromJSON(nlohmann::json::parse(b)).has_value()) << b;
    EXPECT_FALSE(KeyShortcut::fromJSON(nlohmann::json::parse(R"({"keyCode":40,"modifiers":0,"label":"K"})")));
}

// A key the keyboard layer has no code for (a letter beyond the ANSI layout, as é on a French
// keyboard) cannot be claimed from the window system, so it would never be taken: recording
// refuses it, and a stored key that recording would refuse does not decode, leaving the default.
TEST(RecordedKeys, KeysThatCouldNeverBeTakenAreRefused) {
    struct Case {
        const char* name;
        KeyEvent event;
        bool accept, shortcut;
    } recorded[] = {
        {"a letter without a code", keyEvent(KeyCode::unknown, 0, "\u00E9"), false, false},
        {"the same with Control", keyEvent(KeyCode::unknown, Control, "\u00E9"), false, false},
        {"the same with Option and Command", keyEvent(KeyCode::unknown, Option | Command, "\u00E9"), false, false},
        {"a letter with a code", keyEvent(14, Control, "e"), true, true},
    };
    for (const auto& c : recorded) {
        EXPECT_EQ(AcceptKey::fromEvent(c.event).has_value(), c.accept) << c.name;
        EXPECT_EQ(KeyShortcut::fromHeldKeyEvent(c.event).has_value(), c.shortcut) << c.name;
    }

    struct Stored {
        const char* json;
        bool accept, shortcut;
    } stored[] = {
        {R"({"keyCode":48,"modifiers":0,"label":"\u21E5","key":"\u21E5"})", true, false},
        {R"({"keyCode":97,"modifiers":0,"label":"F6","key":"F6"})", true, true},
        {R"({"keyCode":12,"modifiers":1572864,"label":"\u2325\u2318Q","key":"Q"})", true, true},
        {R"({"keyCode":65535,"modifiers":262144,"label":"\u2303\u00C9","key":"\u00C9"})", false, false},
        {R"({"keyCode":53,"modifiers":262144,"label":"\u2303Esc","key":"Esc"})", false, false},
        {R"({"keyCode":49,"modifiers":786432,"label":"\u2303\u2325Space","key":"Space"})", false, false},
        // Caps Lock is no modifier of a key: one stored with it would match no key down.
        {R"({"keyCode":40,"modifiers":327680,"label":"\u2303K","key":"K"})", false, false},
        // A plain letter, or a reserved key with Command alone, is no shortcut.
        {R"({"keyCode":0,"modifiers":0,"label":"A","key":"A"})", true, false},
        {R"({"keyCode":0,"modifiers":131072,"label":"\u21E7A","key":"A"})", true, false},
        {R"({"keyCode":12,"modifiers":1048576,"label":"\u2318Q","key":"Q"})", true, false},
    };
    for (const auto& c : stored) {
        auto json = nlohmann::json::parse(c.json);
        EXPECT_EQ(AcceptKey::fromJSON(json).has_value(), c.accept) << c.json;
        EXPECT_EQ(KeyShortcut::fromJSON(json).has_value(), c.shortcut) << c.json;
    }
}

TEST(KeyGlyphParts, GlobeGlyphsBecomeSymbols) {
    using P = KeyGlyphPart;
    EXPECT_EQ(keyGlyphParts("\U0001F310 + \u21E7"), (std::vector<P>{{true, ""}, {false, " + \u21E7"}}));
    EXPECT_EQ(keyGlyphParts("\u2325\u21E5"), (std::vector<P>{{false, "\u2325\u21E5"}}));
    EXPECT_EQ(keyGlyphParts("a\U0001F310b\U0001F310"),
              (std::vector<P>{{false, "a"}, {true, ""}, {false, "b"}, {true, ""}}));
    EXPECT_EQ(keyGlyphParts(""), (std::vector<P>{{false, ""}}));
}

}  // namespace
}  // namespace moxel
