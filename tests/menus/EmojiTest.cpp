/*
 * Checks emoji lookup at three levels: the stored table, the index that searches it, and the menu
 * that reads the typed query and merges rows. The table is compared with Unicode's test file,
 * parsed here by a small reader of its own, and with rows written out by hand. Search results
 * travel as SlashEntry values, which the index returns ranked and the menu puts behind its own
 * emoticons. Tests built on a list of cases print the case that failed, and the helpers hand out
 * fresh values, so no test depends on another having run.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "Emoji/EmojiIndex.h"
#include "Emoji/EmojiMenu.h"
#include "Emoji/EmojiTable.h"
#include "support/SourceTree.h"

namespace moxel {
namespace {

// The medium skin tone modifier, a single scalar inside the range that readTestData treats as
// tones.
const std::string medium = "\U0001F3FD";

std::vector<std::string> names(const std::vector<SlashEntry>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.name);
    return out;
}
// A row without an insert becomes "?", so it shows up as a mismatch in the comparison instead of
// throwing.
std::vector<std::string> inserts(const std::vector<SlashEntry>& rows) {
    std::vector<std::string> out;
    for (const auto& r : rows) out.push_back(r.insert.value_or("?"));
    return out;
}

// Encodes one Unicode scalar value, with the lead byte giving the length and each later byte
// carrying six bits. For example 0x1F44D takes the last branch: the shifts by 18, 12, 6 and 0
// leave 0, 0x1F, 0x11 and 0x0D, which gives the bytes F0 9F 91 8D.
std::string utf8Of(char32_t c) {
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

// Each data line holds hexadecimal code points, a semicolon and a status. A file that can't be
// opened gives empty lists, which the caller's size check turns into a failure that prints the
// path.
UnicodeEmoji readTestData() {
    UnicodeEmoji data;
    std::ifstream in(MOXEL_EMOJI_TEST);
    std::string line, group;
    // U+FE0F takes three bytes in UTF-8, hence the erase of 3. Symbols are compared without it
    // because a toned sequence can lack the selector its plain form has: the victory hand is 270C
    // FE0F, but with a tone it is 270C 1F3FD.
    auto strip = [](const std::string& s) {
        std::string out = s;
        for (std::size_t at; (at = out.find("\uFE0F")) != std::string::npos;) out.erase(at, 3);
        return out;
    };
    while (std::getline(in, line)) {
        // Group names stand in comment lines, so they must be read before the next check skips
        // those. Matching at position 0 keeps "# subgroup:" lines from changing the group.
        if (line.rfind("# group:", 0) == 0) group = line.substr(9);
        if (line.empty() || line[0] == '#') continue;
        std::istringstream points(line.substr(0, line.find(';')));
        std::string symbol, plain;
        bool tone = false;
        for (std::string hex; points >> hex;) {
            char32_t c = char32_t(std::stoul(hex, nullptr, 16));
            // The five tone modifiers are left out of plain, so every toned form of an emoji
            // reduces to the same base symbol, also when a sequence holds two tones.
            if (c >= 0x1F3FB && c <= 0x1F3FF) tone = true;
            else plain += utf8Of(c);
            symbol += utf8Of(c);
        }
        // This comes before the status check, so a toned line adds its base symbol to the set
        // whatever its status and never reaches the ordered list.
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
    // Stops here when the file was missing or barely read; otherwise the comparisons below would
    // run against next to nothing.
    ASSERT_GT(unicode.symbols.size(), 1800u) << MOXEL_EMOJI_TEST;
    std::vector<std::string> symbols;
    std::size_t skins = 0, expectedSkins = 0;
    std::set<std::string> aliases;
    std::istringstream table(emojiTable);
    for (std::string line; std::getline(table, line);) {
        std::vector<std::string> fields;
        std::istringstream split(line);
        for (std::string field; std::getline(split, field, '\t');) fields.push_back(field);
        // Splitting with getline yields no last field when the line ends in a tab. A row without
        // keys, such as the robot's, would come out with four fields, so the empty fifth is added
        // by hand.
        if (line.back() == '\t') fields.emplace_back();
        ASSERT_EQ(fields.size(), 5u) << line;
        symbols.push_back(fields[0]);
        ASSERT_FALSE(fields[3].empty()) << line;
        std::istringstream words(fields[3]);
        // The set spans the whole table, so an alias may belong to one emoji only; insert reports
        // false on the second sight of it.
        for (std::string alias; words >> alias;) EXPECT_TRUE(aliases.insert(alias).second) << "alias twice: " << alias;
        if (fields[1] == "1") ++skins;
        std::string plain = fields[0];
        for (std::size_t at; (at = plain.find("\uFE0F")) != std::string::npos;) plain.erase(at, 3);
        // Counts the rows that should carry the skin flag, looked up by the symbol without its
        // selector because the toned set is stored that way.
        if (unicode.toned.count(plain)) ++expectedSkins;
    }
    // Comparing whole vectors catches a missing, extra, doubled or misplaced emoji in one go.
    EXPECT_EQ(symbols, unicode.symbols);
    EXPECT_EQ(skins, expectedSkins);
    EXPECT_EQ(std::size_t(emojiTableRows), unicode.symbols.size());
    EXPECT_EQ(EmojiIndex::count(), unicode.symbols.size());
    EXPECT_EQ(symbols.front(), "\U0001F600");
}

// The table's lines by symbol, split into their five fields.
std::map<std::string, std::vector<std::string>> emojiTestRows() {
    std::map<std::string, std::vector<std::string>> rows;
    std::istringstream table(emojiTable);
    for (std::string line; std::getline(table, line);) {
        std::vector<std::string> fields;
        std::size_t start = 0;
        for (std::size_t tab; (tab = line.find('\t', start)) != std::string::npos; start = tab + 1)
            fields.push_back(line.substr(start, tab - start));
        // The rest after the last tab is always added, even when empty, so a row without keys
        // still gets its fifth field here.
        fields.push_back(line.substr(start));
        rows.emplace(fields.front(), fields);
    }
    return rows;
}

TEST(EmojiTableTest, RowsTakeGemojisShortCodesAndBuildKeysFromItsTagsAndTheName) {
    struct Case {
        std::string symbol, skin, title, aliases, keys;
    };
    // The expected keys show the order: parts of a dashed alias, then tags, then words of the
    // name, without repeating a word or a whole alias. For U+1F602 the alias "joy" takes that word
    // out of the name, "with" and "of" do not appear, and "tears face" is left.
    const std::vector<Case> cases = {
        {"\U0001F600", "0", "grinning face", "grinning", "smile happy face"},
        {"\U0001F606", "0", "grinning squinting face", "laughing satisfied", "happy haha grinning squinting face"},
        {"\U0001F602", "0", "face with tears of joy", "joy", "tears face"},
        {"\U0001F62D", "0", "loudly crying face", "sob", "sad cry bawling loudly crying face"},
        {"\U0001F44D", "1", "thumbs up", "thumbsup", "approve ok thumbs"},
        {"\U0001F44E", "1", "thumbs down", "-1 thumbsdown", "disapprove bury thumbs down"},
        {"\u270C\uFE0F", "1", "victory hand", "v", "victory peace hand"},
        {"\U0001F469\u200D\U0001F9B0", "1", "woman: red hair", "red-haired-woman", "red haired woman hair"},
        {"\U0001F4A9", "0", "pile of poo", "hankey poop shit", "crap pile poo"},
        {"\U0001F51F", "0", "keycap: 10", "keycap-ten", "keycap ten"},
        {"\U0001F1FA\U0001F1F8", "0", "flag: United States", "us", "flag united america states"},
        {"\U0001F916", "0", "robot", "robot", ""},
        // A tag of two words gives two keys.
        {"\u26F1\uFE0F", "0", "umbrella on ground", "parasol-on-ground", "parasol on ground beach umbrella"},
    };
    const auto rows = emojiTestRows();
    for (const auto& c : cases) {
        auto row = rows.find(c.symbol);
        // Must stop the test on a missing symbol, since the next line dereferences the iterator.
        ASSERT_NE(row, rows.end()) << c.title;
        EXPECT_EQ(row->second, (std::vector<std::string>{c.symbol, c.skin, c.title, c.aliases, c.keys})) << c.title;
    }
    // Aliases and keys are lower-case ASCII words (aliases joined by "-"), one to three aliases, at
    // most eight keys: gemoji's "+1" and "beach_umbrella" do not pass as they are.
    auto words = [](const std::string& field) {
        std::vector<std::string> out;
        std::istringstream in(field);
        for (std::string word; in >> word;) out.push_back(word);
        return out;
    };
    auto plain = [](const std::string& word, bool dashes) {
        return std::all_of(word.begin(), word.end(), [&](char c) {
            return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || (dashes && c == '-');
        });
    };
    for (const auto& [symbol, fields] : rows) {
        const auto aliases = words(fields[3]), keys = words(fields[4]);
        EXPECT_TRUE(aliases.size() >= 1 && aliases.size() <= 3) << fields[2];
        EXPECT_LE(keys.size(), 8u) << fields[2];
        for (const auto& alias : aliases) EXPECT_TRUE(plain(alias, true)) << fields[2] << ": " << alias;
        // Keys may hold no dash and need two characters, so a dashed alias can only appear among
        // them as separate words, as "keycap-ten" does with "keycap" and "ten".
        for (const auto& key : keys) EXPECT_TRUE(key.size() >= 2 && plain(key, false)) << fields[2] << ": " << key;
    }
}

TEST(EmojiIndexTest, CommonWordsFindTheirEmoji) {
    struct Case {
        std::string query;
        std::vector<std::string> firstInserts;  // the first rows' emoji, in order
        std::vector<std::string> firstNames;    // and their names, where they tell
        bool whole;                             // the rows are exactly these
    };
    const std::vector<Case> cases = {
        // The alias, then the keys equal to the word in table order, then an alias beginning with it.
        {"joy",
         {"\U0001F602", "\U0001F603", "\U0001F604", "\U0001F639", "\U0001F579\uFE0F"},
         {"joy", "joy", "joy", "joy", "joystick"},
         false},
        {"happy", {"\U0001F600", "\U0001F603", "\U0001F604", "\U0001F606"}, {"happy"}, false},
        {"sad", {"\U0001F625", "\U0001F622", "\U0001F62D", "\U0001F61E", "\U0001F63F"}, {"sad"}, false},
        {"yes", {"\U0001F197"}, {"yes"}, false},
        {"heart", {"\u2764\uFE0F", "\U0001F60D", "\U0001F618"}, {"heart", "heart", "heart"}, false},
        {"Sad", {"\U0001F625"}, {"sad"}, false},
        // Every word must match: "red" a key, "heart" the alias; named by the first word.
        {"red heart", {"\u2764\uFE0F"}, {"red"}, true},
        {"thumbs up", {"\U0001F44D"}, {"thumbs"}, true},
        // Equal ranks: the shorter name first, though the snowboarder comes first in the table.
        {"snow", {"\U0001F3D4\uFE0F", "\U0001F328\uFE0F", "\u2603\uFE0F", "\u26C4", "\u2744\uFE0F", "\U0001F3C2"},
         {"snow", "snow", "snow", "snow", "snowflake", "snowboarder"}, false},
        {"zzzzqx", {}, {}, true},
    };
    for (const auto& c : cases) {
        const auto rows = EmojiIndex::matches(c.query, "", 12);
        auto got = inserts(rows);
        auto gotNames = names(rows);
        // Only ever shortens: a plain resize would pad a short result with empty strings and blur
        // the failure message. For a case marked whole nothing is cut, so a surplus row fails it.
        if (!c.whole) got.resize(std::min(got.size(), c.firstInserts.size()));
        // Names may be given for fewer rows than emoji: "happy" lists four emoji but checks only
        // the first name.
        gotNames.resize(std::min(gotNames.size(), c.firstNames.size()));
        EXPECT_EQ(got, c.firstInserts) << c.query;
        EXPECT_EQ(gotNames, c.firstNames) << c.query;
    }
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
        // An empty expectation is not used for cutting, since that would trim any result to
        // nothing and pass. The limit of 0 and the query of spaces therefore really have to return
        // no rows.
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
    // With a limit of 20 no index reaches 99, so the value stands for "not found"; if the cat is
    // missing, the comparison below fails.
    std::size_t cat = 99, stick = 99;
    for (std::size_t i = 0; i < joy.size(); ++i) {
        if (joy[i].insert == "\U0001F639") cat = i;
        if (joy[i].name == "joystick") stick = i;
    }
    EXPECT_LT(cat, stick) << "a key equal to the word ranks before an alias that begins with it";
    // One character: only names equal to it or beginning with it, never containing it.
    for (const auto& row : EmojiIndex::matches("s", "", 200)) EXPECT_EQ(row.name.front(), 's') << row.name;
    // Names that merely contain the word rank last, so the limit is wide enough to get past those
    // that begin with it. One row whose name does not start with "ca" is proof enough.
    auto two = EmojiIndex::matches("ca", "", 200);
    bool containing = false;
    for (const auto& row : two) containing = containing || row.name.rfind("ca", 0) != 0;
    EXPECT_TRUE(containing) << "two characters also match inside a name";
}

// The stored value is the text with outer spaces trimmed, or nothing when it is refused. The cases
// accept one or two marks, and refuse empty text, four marks, a letter, a space inside and ":)".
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

// No value means that no query is open, while an empty string means the trigger was just typed.
// The trigger counts only at the start of a line or after white space, so "hello ::" opens a query
// and "hello::" does not. Letters come back in lower case.
TEST(EmojiMenuTest, TheQueryIsReadAfterTheLastTriggerOfTheCaretsLine) {
    struct Case {
        std::string prefix;
        std::optional<std::string> query;
    };
    // Sits exactly on the longest query: 40 characters are read, and one more ends it.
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

// Follows the same rules as reading from the text, one key at a time: 39 characters take one more,
// 40 do not. Backspace on an empty query ends it, and so does a key of two characters. A ")" is
// accepted because it can begin an emoticon's name.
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
    // Merges as the menu is fed, with the same query given to the index and to the merge. The
    // twelve emoticons fill the limit of 12 on an empty query, so none of the index's frequent
    // emoji appear there.
    auto shown = [](const std::string& query) {
        return EmojiMenu::rows(EmojiMenu::faces(), EmojiIndex::matches(query, "", 12), query, 12);
    };
    EXPECT_EQ(names(shown("")),
              (std::vector<std::string>{")", "D", "(", "P", "/", "|", "O", "*", "3", "-)", "'(", "')"}));
    EXPECT_EQ(names(shown(")")), (std::vector<std::string>{")", "-)", "')"}));
    // Matching ignores case, so "o" finds the emoticon "O" as well as the named row, and both stay
    // because they insert different emoji.
    auto o = shown("o");
    ASSERT_GE(o.size(), 2u);
    EXPECT_EQ(o[0].name, "O");
    EXPECT_EQ(o[1].name, "o") << "the named emoji with the alias o";
    // A named row inserting an emoticon's emoji goes; two emoticons with one emoji both stay.
    SlashEntry smiling;
    smiling.name = "blush";
    smiling.insert = "\U0001F60A";
    // The limit of 20 leaves room beyond the twelve emoticons, so a count of 12 shows that the
    // named row was dropped as a duplicate and not cut off by the limit.
    auto merged = EmojiMenu::rows(EmojiMenu::faces(), {smiling}, "", 20);
    EXPECT_EQ(merged.size(), 12u);
    SlashEntry bare;
    bare.name = "x";
    EXPECT_TRUE(EmojiMenu::rows({}, {bare}, "", 12).empty()) << "rows without an insert are dropped";
}

}  // namespace
}  // namespace moxel
