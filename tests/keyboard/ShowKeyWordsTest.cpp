// Choosing the show key by pressing it, and what the settings say about it.
#include <gtest/gtest.h>

#include "Keyboard/ShowKeyWords.h"

namespace moxel {
namespace {

using M = ShowKey::Modifier;
using Mods = ShowKey::Modifiers;

const ShowKey globe = ShowKey::ofModifiers(Mods::of({M::globe}));

// Each call passes the modifiers held at that moment. The capture answers only when the set falls
// back to empty, and then with the largest set the press reached. One capture serves every press
// here, so each release must also leave it ready for the next.
TEST(ShowKeyCapture, ThePeakOfOnePress) {
    ShowKeyCapture c;
    EXPECT_FALSE(c.modifiers(Mods::of({M::globe})));
    EXPECT_EQ(c.modifiers({}), globe);

    EXPECT_FALSE(c.modifiers(Mods::of({M::shift})));
    EXPECT_FALSE(c.modifiers({}));  // Shift alone is never a show key

    // Control, then Control+Shift, then Control, then nothing gives Control+Shift: the key let go
    // first still counts, though only Control was down just before the end. Shift is accepted here
    // because it is not alone.
    c.modifiers(Mods::of({M::control}));
    c.modifiers(Mods::of({M::control, M::shift}));
    c.modifiers(Mods::of({M::control}));
    EXPECT_EQ(c.modifiers({}), ShowKey::ofModifiers(Mods::of({M::control, M::shift})));

    c.modifiers(Mods::of({M::option}));
    // The caller sets this flag. It turns the press into ordinary typing, so the release yields no
    // show key although Option alone would be one.
    c.keyed = true;  // a letter typed during the press
    EXPECT_FALSE(c.modifiers({}));
    // The release clears the flag, or the next press would be thrown away too.
    EXPECT_FALSE(c.keyed);
    EXPECT_FALSE(c.modifiers({}));  // nothing held, nothing pressed
}

// A missing setting and numbers with no known meaning, here 7 and -1, become unknown and not
// doNothing. The difference shows in the words below: for Fn, unknown warns, while doNothing with
// a key already seen does not.
TEST(FnUsage, FromTheStoredSetting) {
    EXPECT_EQ(FnUsages::fromSetting(std::nullopt), FnUsage::unknown);
    EXPECT_EQ(FnUsages::fromSetting(0), FnUsage::doNothing);
    EXPECT_EQ(FnUsages::fromSetting(2), FnUsage::emoji);
    EXPECT_EQ(FnUsages::fromSetting(7), FnUsage::unknown);
    EXPECT_EQ(FnUsages::fromSetting(-1), FnUsage::unknown);
}

TEST(ShowKeyWords, NoteQuickPressAndWarning) {
    // The common ending of the three notes about a clash over Fn. It starts with the full stop
    // that closes their first sentence.
    const std::string fix = ". In your desktop\u2019s keyboard settings, give Fn nothing else to do, or choose another key here.";
    ShowKey chord = ShowKey::ofChord(KeyShortcut(38, KeyFlag::control, "J"));
    ShowKey ctrlOpt = ShowKey::ofModifiers(Mods::of({M::control, M::option}));
    ShowKey opt = ShowKey::ofModifiers(Mods::of({M::option}));
    struct Case {
        // In order: the key, its delay, what the desktop does with Fn, and whether an Fn key has
        // been seen. A clash outranks an unseen key: the first row has both and expects only the
        // clash note.
        ShowKeyWords words;
        std::optional<std::string> note;
        std::string quick;
        // Separate from the note, since a note may merely inform: Ctrl+J with a delay has one and
        // does not warn.
        bool warns;
    } cases[] = {
        {{globe, ShowDelay::half, FnUsage::emoji, false},
         "Your desktop also uses Fn to show Emoji & Symbols" + fix, "A quick press still shows Emoji & Symbols.", true},
        {{globe, ShowDelay::half, FnUsage::doNothing, true}, std::nullopt,
         "A quick press of Fn does nothing, as before.", false},
        {{globe, ShowDelay::half, FnUsage::doNothing, false},
         "Moxel has not seen an Fn key yet: press yours once to check. Some keyboards have none that your "
         "desktop can see, and then another key is the one to choose.",
         "A quick press of Fn does nothing, as before.", true},
        {{globe, ShowDelay::two, FnUsage::unknown, true},
         "Your desktop may also use Fn to change the input source, show Emoji & Symbols or start Dictation" + fix,
         "A quick press of Fn still does what your desktop makes it do.", true},
        {{globe, ShowDelay::immediately, FnUsage::changeInputSource, true},
         "Your desktop also uses Fn to change the input source" + fix,
         "Lights up as you press Fn, and clears the moment another key joins it.", true},
        {{chord, ShowDelay::immediately, FnUsage::unknown, false}, std::nullopt,
         "Moxel takes Ctrl+J every time, so the app never gets it.", false},
        {{chord, ShowDelay::one, FnUsage::unknown, false},
         "Held past the delay, Ctrl+J is Moxel\u2019s and never reaches the app.", "A quick Ctrl+J still goes to the app.",
         false},
        {{ctrlOpt, ShowDelay::half, FnUsage::unknown, false},
         "Moxel only watches Ctrl+Alt, so shortcuts that use these keys keep working.",
         "A quick press of Ctrl+Alt still does what it did.", false},
        {{opt, ShowDelay::half, FnUsage::unknown, false}, "Moxel only watches Alt, so shortcuts that use it keep working.",
         "A quick press of Alt still does what it did.", false},
        // The standard key on a fresh settings file: Ctrl alone, a key X reports on every keyboard.
        {{}, "Moxel only watches Ctrl, so shortcuts that use it keep working.",
         "A quick press of Ctrl still does what it did.", false},
    };
    for (const auto& c : cases) {
        // Keys are named in words: no Mac key glyph, no Globe glyph the desktop's fonts lack.
        for (const std::string& words : {c.words.note().value_or(""), c.words.quickPress()})
            for (const char* glyph : {"\U0001F310", "\u2303", "\u2325", "\u21E7", "\u2318", "\u21E5"})
                EXPECT_EQ(words.find(glyph), std::string::npos) << words;
        // The message names the key, not the row, and five rows share Fn; the compared texts tell
        // those apart.
        EXPECT_EQ(c.words.note(), c.note) << c.words.key.display();
        EXPECT_EQ(c.words.quickPress(), c.quick) << c.words.key.display();
        EXPECT_EQ(c.words.warns(), c.warns) << c.words.key.display();
    }
}

}  // namespace
}  // namespace moxel
