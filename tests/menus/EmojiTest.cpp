#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>

#include "Emoji/EmojiIndex.h"
#include "Emoji/EmojiMenu.h"
#include "Emoji/EmojiTable.h"

namespace moxel {
namespace {

const std::string medium = "\U0001F3FD";

std::vector<std::string> names(const std::vector<SlashEntry>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.name);
    return out;
}
std::vector<std::string> inserts(const std::vector<SlashEntry>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.insert.value_or("?"));
    return out;
}

std::string utf8(char32_t c) {
    std::string out;
    if (c < 0x80) out += char(c);
    else if (c < 0x800) out += {char(0xC0 | (c >> 6)), char(0x80 | (c & 0x3F))};
    else if (c < 0x10000) out += {char(0xE0 | (c >> 12)), char(0x80 | ((c >> 6) & 0x3F)), char(0x80 | (c & 0x3F))};
    else
        out += {char(0xF0 | (c >> 18)), char(0x80 | ((c >> 12) & 0x3F)), char(0x80 | ((c >> 6) & 0x3F)),
                char(0x80 | (c & 0x3F))};
    return out;
}

// Unicode's test data as read here, independently of the table's generator: the fully-qualified
// emoji in order without tone variants and components, and those that have a tone variant.
struct UnicodeEmoji {
    std::vector<std::string> symbols;
    std::set<std::string> toned;  // without U+FE0F
};

UnicodeEmoji readTestData() {
    UnicodeEmoji data;
    std::ifstream in(MOXEL_EMOJI_TEST);
    std::string line, group;
    auto strip = [](const std::string& s) {
        std::string out = s;
        for (std::size_t at; (at = out.find("\uFE0F")) != std::string::npos;) out.erase(at, 3);
        return out;
    };
    while (std::getline(in, line)) {
        if (line.rfind("# group:", 0) == 0) group = line.substr(9);
        if (line.empty() || line[0] == '#') continue;
        std::istringstream points(line.substr(0, line.find(';')));
        std::string symbol, plain;
        bool tone = false;
        for (std::string hex; points >> hex;) {
            char32_t c = char32_t(std::stoul(hex, nullptr, 16));
            if (c >= 0x1F3FB && c <= 0x1F3FF) tone = true;
            else plain += utf8(c);
            symbol += utf8(c);
        }
        if (tone) {
            data.toned.insert(strip(plain));
            continue;
        }
        if (line.find("; fully-qualified") == std::string::npos || group == "Component") continue;
        data.symbols.push_back(symbol);
    }
    return data;
}

TEST(EmojiTableTest, HoldsEveryEmojiOfUnicodesTestDataOnceInItsOrderWithItsSkinFlag) {
    const UnicodeEmoji unicode = readTestData();
    ASSERT_GT(unicode.symbols.size(), 1800u) << MOXEL_EMOJI_TEST;
    std::vector<std::string> symbols;
    std::size_t skins = 0, expectedSkins = 0;
    std::set<std::string> aliases;
    std::istringstream table(emojiTable);
    for (std::string line; std::getline(table, line);) {
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
        if (line.back() == '\t') fields.emplace_back();
        ASSERT_EQ(fields.size(), 5u) << line;
        symbols.push_back(fields[0]);
        ASSERT_FALSE(fields[3].empty()) << line;
        std::istringstream words(fields[3]);
        for (std::string alias; words >> alias;) EXPECT_TRUE(aliases.insert(alias).second) << "alias twice: " << alias;
        if (fields[1] == "1") ++skins;
        std::string plain = fields[0];
        for (std::size_t at; (at = plain.find("\uFE0F")) != std::string::npos;) plain.erase(at, 3);
        if (unicode.toned.count(plain)) ++expectedSkins;
    }
    EXPECT_EQ(symbols, unicode.symbols);
    EXPECT_EQ(skins, expectedSkins);
    EXPECT_EQ(std::size_t(emojiTableRows), unicode.symbols.size());
    EXPECT_EQ(EmojiIndex::count(), unicode.symbols.size());
    EXPECT_EQ(symbols.front(), "\U0001F600");
}

TEST(EmojiIndexTest, FindsEmojiByAliasesAndKeysRankedAndToned) {
    struct Case {
        const char* name;
        std::string query;
        std::string skin;
        std::size_t limit;
        std::vector<std::string> firstInserts;  // the first rows' emoji, in order
    };
    const std::vector<Case> cases = {
        {"the frequent twelve for an empty query", "", "\U0001F44D", 12,
         {"\U0001F602", "\u2764\uFE0F", "\U0001F44D", "\U0001F62D", "\U0001F604", "\U0001F525", "\U0001F44F",
          "\U0001F64F", "\U0001F44B", "\U0001F914", "\U0001F440", "\U0001F389"}},
        {"cut to the limit", "", "", 3, {"\U0001F602", "\u2764\uFE0F", "\U0001F44D"}},
        {"a limit of 0", "joy", "", 0, {}},
        {"spaces only", "   ", "", 12, {}},
        {"an alias equal comes first", "joy", "", 1, {"\U0001F602"}},
        {"capitals match as lower case", "JOY", "", 1, {"\U0001F602"}},
        {"two words must both match", "red heart", "", 1, {"\u2764\uFE0F"}},
        {"a skin tone goes after the first scalar", "wave", medium, 1, {"\U0001F44B" + medium}},
        {"a skin tone goes before the variation selector", "v", medium, 1, {"\u270C" + medium + "\uFE0F"}},
        {"joined sequences are never toned", "red-haired-woman", medium, 1,
         {"\U0001F469\u200D\U0001F9B0"}},
        {"an emoji without tones is never toned", "joy", medium, 1, {"\U0001F602"}},
    };
    for (const auto& c : cases) {
        auto rows = EmojiIndex::matches(c.query, c.skin, c.limit);
        auto got = inserts(rows);
        if (got.size() > c.firstInserts.size() && !c.firstInserts.empty()) got.resize(c.firstInserts.size());
        EXPECT_EQ(got, c.firstInserts) << c.name;
    }
    auto frequent = EmojiIndex::matches("", "", 12);
    EXPECT_EQ(names(frequent).front(), "joy");
    EXPECT_EQ(frequent.front().title, "\U0001F602  face with tears of joy");
    EXPECT_EQ(EmojiIndex::matches("red heart", "", 12).front().name, "red") << "named by the first word's match";
}

TEST(EmojiIndexTest, RanksEqualBeforeBeginsBeforeContainsAndShortNamesFirst) {
    auto joy = EmojiIndex::matches("joy", "", 20);
    ASSERT_GE(joy.size(), 3u);
    EXPECT_EQ(joy[0].name, "joy");
    std::size_t cat = 99, stick = 99;
    for (std::size_t i = 0; i < joy.size(); ++i) {
        if (joy[i].insert == "\U0001F639") cat = i;
        if (joy[i].name == "joystick") stick = i;
    }
    EXPECT_LT(cat, stick) << "a key equal to the word ranks before an alias that begins with it";
    // One character: only names equal to it or beginning with it, never containing it.
    for (const auto& row : EmojiIndex::matches("s", "", 200)) EXPECT_EQ(row.name.front(), 's') << row.name;
    auto two = EmojiIndex::matches("ca", "", 200);
    bool containing = false;
    for (const auto& row : two) containing = containing || row.name.rfind("ca", 0) != 0;
    EXPECT_TRUE(containing) << "two characters also match inside a name";
}

TEST(EmojiMenuTest, TriggersAreShortMarksOnly) {
    struct Case {
        std::string text;
        std::optional<std::string> stored;
    };
    for (const auto& c : std::vector<Case>{{"::", "::"},
                                           {";;", ";;"},
                                           {"\u00A6", "\u00A6"},
                                           {"  ::  ", "::"},
                                           {"", std::nullopt},
                                           {"::::", std::nullopt},
                                           {":a", std::nullopt},
                                           {":)", std::nullopt},
                                           {"/a", std::nullopt},
                                           {": :", std::nullopt}})
        EXPECT_EQ(EmojiMenu::trigger(c.text), c.stored) << c.text;
}

TEST(EmojiMenuTest, TheQueryIsReadAfterTheLastTriggerOfTheCaretsLine) {
    struct Case {
        std::string prefix;
        std::optional<std::string> query;
    };
    const std::string forty(40, 'a');
    for (const auto& c : std::vector<Case>{{"hello ::", ""},
                                           {"hello::", std::nullopt},
                                           {"::smi", "smi"},
                                           {"x ::Smi", "smi"},
                                           {"a ::b ::cd", "cd"},
                                           {"::ab cd", std::nullopt},
                                           {"::" + forty, forty},
                                           {"::" + forty + "a", std::nullopt},
                                           {"::smile\nno trigger here", std::nullopt},
                                           {"a::", std::nullopt},
                                           {"a\t::", ""},
                                           {"first\n::')", "')"},
                                           {"::sm!", std::nullopt},
                                           {"", std::nullopt}})
        EXPECT_EQ(EmojiMenu::typing(c.prefix, "::"), c.query) << c.prefix;
    EXPECT_EQ(EmojiMenu::typing("x ;;wave", ";;"), "wave");
}

TEST(EmojiMenuTest, OneKeyExtendsTheQueryOrEndsIt) {
    struct Case {
        std::string query, key;
        std::optional<std::string> next;
    };
    for (const auto& c : std::vector<Case>{{"sm", "\b", "s"},
                                           {"", "\b", std::nullopt},
                                           {"", "D", "d"},
                                           {"", "!", std::nullopt},
                                           {"sm", " ", std::nullopt},
                                           {"", ")", ")"},
                                           {"a", "bc", std::nullopt},
                                           {std::string(39, 'a'), "a", std::string(40, 'a')},
                                           {std::string(40, 'a'), "a", std::nullopt}})
        EXPECT_EQ(EmojiMenu::query(c.query, c.key), c.next) << c.query << "+" << c.key;
}

TEST(EmojiMenuTest, EmoticonsComeFirstAndNamedRowsOfTheSameEmojiAreDropped) {
    auto shown = [](const std::string& query) {
        return EmojiMenu::rows(EmojiMenu::faces(), EmojiIndex::matches(query, "", 12), query, 12);
    };
    EXPECT_EQ(names(shown("")),
              (std::vector<std::string>{")", "D", "(", "P", "/", "|", "O", "*", "3", "-)", "'(", "')"}));
    EXPECT_EQ(names(shown(")")), (std::vector<std::string>{")", "-)", "')"}));
    auto o = shown("o");
    ASSERT_GE(o.size(), 2u);
    EXPECT_EQ(o[0].name, "O");
    EXPECT_EQ(o[1].name, "o") << "the named emoji with the alias o";
    // A named row inserting an emoticon's emoji goes; two emoticons with one emoji both stay.
    SlashEntry smiling;
    smiling.name = "blush";
    smiling.insert = "\U0001F60A";
    auto merged = EmojiMenu::rows(EmojiMenu::faces(), {smiling}, "", 20);
    EXPECT_EQ(merged.size(), 12u);
    SlashEntry bare;
    bare.name = "x";
    EXPECT_TRUE(EmojiMenu::rows({}, {bare}, "", 12).empty()) << "rows without an insert are dropped";
}

}  // namespace
}  // namespace moxel
