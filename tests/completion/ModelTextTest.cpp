/*
 * Pins down the two steps that make model output fit the passage it continues. First, cleaned
 * unifies line breaks and spaces and drops characters that can't be seen. Then a Repertoire, built
 * from the passage, derives the scripts in use, answers through offers whether a character may
 * appear, and cuts a reply through head. Scripts come back as four-letter codes in the order of a
 * fixed table. The tests need no fixture, since both parts depend only on their input.
 */
#include <gtest/gtest.h>

#include "Completion/ModelText.h"

namespace moxel {
namespace {

TEST(ModelTextTest, CleanedUnifiesLineBreaksAndRemovesInvisibleScalars) {
    struct Case {
        std::string name;
        std::string text;
        std::string expected;
    };
    // CR LF is one break but a lone CR is one too, so "a\r\r\nb" holds two: the first CR, then the
    // pair. Some literals are split because a hex escape takes in all the hex digits that follow:
    // "\xFFb" would be read as one escape, not as a byte and a "b".
    const std::vector<Case> cases = {
        {"CR LF, lone CR and paragraph separator", "a\r\nb\rc\u2029d", "a\nb\nc\nd"},
        {"vertical tab, form feed, next line, line separator", "a\vb\fc\u0085d\u2028e", "a\nb\nc\nd\ne"},
        {"unusual spaces become plain", "a\u00A0b\u2003c", "a b c"},
        {"ideographic space kept", "a\u3000b", "a\u3000b"},
        {"zero width space, soft hyphen, BOM, private use dropped", "a\u200Bb\u00ADc\uFEFFd\uE000e", "abcde"},
        {"replacement and object characters dropped", "a\uFFFDb\uFFFCc", "abc"},
        {"tab and joiners in emoji survive", "x\t\U0001F468\u200D\U0001F469", "x\t\U0001F468\u200D\U0001F469"},
        {"controls dropped", std::string("a\x01") + "b\x7F" + "c", "abc"},
        {"broken UTF-8 dropped", "a\xFF" "b", "ab"},
        {"CR CR LF", "a\r\r\nb", "a\n\nb"},
    };
    for (const auto& c : cases) EXPECT_EQ(ModelText::cleaned(c.text), c.expected) << c.name;
    // Text that is already clean has to come back unchanged; tab and line feed are control
    // characters too, but they are kept.
    std::string plain = "Plain text,\twith tabs\nand lines.";
    EXPECT_EQ(ModelText::cleaned(plain), plain);
}

TEST(ModelTextTest, EnglishPassageChoosesLatinOnly) {
    ModelText::Repertoire repertoire("Hello there, friend.");
    EXPECT_EQ(repertoire.scripts(), std::vector<std::string>{"Latn"});
    struct Case {
        std::string character;
        bool offered;
    };
    // Digits, punctuation, tab and line feed belong to no single script, so they are offered
    // beside the Latin letters. An "e" with its accent is two scalars but one question to offers.
    const std::vector<Case> cases = {
        {"a", true},          {"7", true},          {"?", true},
        {"\xC3\xA9", true},   // é
        {"e\xCC\x81", true},  // e with a combining accent
        {"\xD0\x96", false},  // Cyrillic Zhe
        {"\xE6\xBC\xA2", false},  // CJK
        {"\u00A0", false},    // no-break space
        {"\r", false},        {"\t", true},         {"\n", true},  {" ", true},
        {"\uFFFD", false},
    };
    for (const auto& c : cases) EXPECT_EQ(repertoire.offers(c.character), c.offered) << c.character;
}

TEST(ModelTextTest, JapanesePassageBringsTheWholeEastAsianGroup) {
    ModelText::Repertoire repertoire("\xE4\xBB\x8A\xE6\x97\xA5\xE3\x81\xAF");  // 今日は
    // The passage holds only Han and Hiragana, yet the result names five scripts: one member
    // brings in the group.
    EXPECT_EQ(repertoire.scripts(), (std::vector<std::string>{"Hani", "Hira", "Kana", "Hang", "Bopo"}));
    EXPECT_TRUE(repertoire.offers("\xED\x95\x9C"));   // Hangul
    EXPECT_TRUE(repertoire.offers("\xE3\x82\xAB"));   // Katakana
    EXPECT_FALSE(repertoire.offers("a"));
}

TEST(ModelTextTest, PassageCharactersAreOfferedEvenOutsideTheScriptTable) {
    std::string runic = "\xE1\x9A\xA0";  // ᚠ, a script outside the table
    // The runic letter is let in as a single character. It doesn't open its script, so its
    // neighbour stays out.
    ModelText::Repertoire repertoire("abc " + runic);
    EXPECT_TRUE(repertoire.offers(runic));
    EXPECT_FALSE(repertoire.offers("\xE1\x9A\xA1"));  // another runic letter
    // A no-break space in the passage is still never offered.
    ModelText::Repertoire withSpace("a\u00A0b");
    EXPECT_FALSE(withSpace.offers("\u00A0"));
}

TEST(ModelTextTest, HeadCutsBeforeTheFirstCharacterNotOffered) {
    ModelText::Repertoire repertoire("I will send the");
    EXPECT_EQ(repertoire.head(" report today"), (ModelText::Head{" report today", false}));
    // The cut falls right before the first Cyrillic letter, so the space after "report" stays. The
    // flag tells that something was cut off.
    EXPECT_EQ(repertoire.head(" report \xD0\xBE\xD1\x82"), (ModelText::Head{" report ", true}));
    EXPECT_EQ(repertoire.head(""), (ModelText::Head{"", false}));
    // A raw CR LF ends the head although "\n" is offered, so a reply must go through cleaned first
    // to keep its later lines.
    EXPECT_EQ(repertoire.head("a\r\nb"), (ModelText::Head{"a", true}));
}

TEST(ModelTextTest, SharedLetterChoosesFirstScriptInTableOrder) {
    // The tatweel extends Arabic, Syriac and others: Arabic comes first in the table.
    ModelText::Repertoire tatweel("\u0640");
    EXPECT_EQ(tatweel.scripts(), std::vector<std::string>{"Arab"});
    EXPECT_TRUE(tatweel.offers("\u0628"));   // Arabic beh
    EXPECT_FALSE(tatweel.offers("\u0712"));  // Syriac beth
    // Without a passage there is no script, but shared characters such as digits are still
    // offered.
    ModelText::Repertoire empty;
    EXPECT_TRUE(empty.scripts().empty());
    EXPECT_TRUE(empty.offers("1"));
    EXPECT_FALSE(empty.offers("a"));
}

}  // namespace
}  // namespace moxel
