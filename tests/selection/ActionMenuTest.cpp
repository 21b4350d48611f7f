/*
 * Checks how the action menu turns a set of actions and a typed query into rows, by calling its
 * functions directly with no window or application. menuItem makes the items, ActionMenu::rows or
 * browse turns them into rows, and shownRows cuts these down to four fields, so that whole lists
 * compare and print in one step. Ranking, grouping and notes are checked on those rows, while the
 * tests of queries, guesses and scopes compare the text that a function returns.
 */
#include <gtest/gtest.h>

#include "Selection/ActionMenu.h"

namespace moxel {
namespace {

using ActionMenu::Item;
using ActionMenu::Row;
using ActionMenu::Scope;

Item menuItem(std::string title, std::vector<std::string> arguments = {}, bool takesNote = false,
          std::string category = "Transform", Scope scope = Scope::selection,
          std::optional<std::string> current = std::nullopt, std::optional<std::string> name = std::nullopt) {
    std::string id = "id." + ActionMenu::slug(title);
    return Item::make(id, std::move(title), "Pack", std::move(arguments), takesNote, std::move(name),
                      std::move(category), scope, std::move(current), "");
}

// Leaves out id, label, note and sigil, so equal lists here say nothing about those; the tests
// that need them read the Row itself.
struct ShownRow {
    std::string title;
    std::string aside;
    std::string match;
    std::optional<std::string> group;
    bool operator==(const ShownRow&) const = default;
};

std::ostream& operator<<(std::ostream& out, const ShownRow& s) {
    return out << "{" << s.title << " | " << s.aside << " | match " << s.match << " | group " << s.group.value_or("-")
               << "}";
}

std::vector<ShownRow> shownRows(const std::vector<Row>& rows) {
    std::vector<ShownRow> out;
    for (const Row& r : rows) out.push_back({r.title, r.aside, r.match, r.group});
    return out;
}

TEST(ActionMenuTest, QueriesAreTrimmedLowerCasedAndLoseOneSlash) {
    EXPECT_EQ(ActionMenu::normalized("  /Fix "), "fix");
    EXPECT_EQ(ActionMenu::normalized("//x"), "/x");
    EXPECT_EQ(ActionMenu::normalized("\n\t"), "");
    EXPECT_EQ(ActionMenu::slug("Make it shorter!"), "make-it-shorter");
    EXPECT_EQ(ActionMenu::slug("???"), "");
}

TEST(ActionMenuTest, GeneralItemsAlwaysSitUnderSettingsAndAsideShowsTheHint) {
    Item general = menuItem("Tone", {"Formal"}, false, "Writing", Scope::general);
    // The scope wins over the category passed in, Writing, and a missing name is filled in from
    // the title.
    EXPECT_EQ(general.category, "Settings");
    EXPECT_EQ(general.name, "tone");
    EXPECT_EQ(menuItem("Summarise", {}, true).aside(), ActionMenu::hint);
    EXPECT_EQ(menuItem("Translate", {"French"}, true).aside(), "Translate");
}

TEST(ActionMenuTest, FilteringRanksTitleMatchesThenArgumentStartsThenContainsThenArgumentContains) {
    std::vector<Item> items = {menuItem("Make shorter"), menuItem("Translate", {"French", "German"}), menuItem("Summarise")};
    struct Case {
        const char* query;
        std::vector<ShownRow> rows;
    };
    // The query tr hits the action's own name, so both its arguments are listed and nothing in
    // their titles is marked. The queries fr and man hit an argument, and the match then holds the
    // text found in it.
    const Case cases[] = {
        {"tr", {{"French", "Translate", "", {}}, {"German", "Translate", "", {}}}},
        {"fr", {{"French", "Translate", "fr", {}}}},
        {"man", {{"German", "Translate", "man", {}}}},
        {"make", {{"Make shorter", "Make shorter", "make", {}}}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shownRows(ActionMenu::rows(items, c.query, std::nullopt)), c.rows) << c.query;
    }

    // The items stand in the reverse of the expected order, so a filter that merely kept their
    // order would fail. Longest does not contain the query and gives no row.
    std::vector<Item> ranked = {menuItem("Make short"), menuItem("Length", {"Shortest", "Longest"}), menuItem("Short")};
    std::vector<Row> rows = ActionMenu::rows(ranked, "short", std::nullopt);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].title, "Short");
    EXPECT_TRUE(rows[0].sigil);
    EXPECT_EQ(rows[1].title, "Shortest");
    EXPECT_FALSE(rows[1].sigil);
    EXPECT_EQ(rows[2].title, "Make short");
}

TEST(ActionMenuTest, ArgumentBucketsSortNumbersByValue) {
    // Sorted as text, part 10 would come before part 9, since 1 sorts before 9.
    std::vector<Item> items = {menuItem("Split", {"part 10", "part 9", "part 1"})};
    std::vector<Row> rows = ActionMenu::rows(items, "part", std::nullopt);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].label, "part 1");
    EXPECT_EQ(rows[1].label, "part 9");
    EXPECT_EQ(rows[2].label, "part 10");
}

TEST(ActionMenuTest, AQueryMatchingNothingReadsAsANameAndANote) {
    std::vector<Item> items = {menuItem("Make shorter", {}, true), menuItem("Translate", {"French"}, true)};
    struct Case {
        const char* query;
        std::optional<std::string> note;  // nothing: no row
        bool fits;
    };
    // The action's words may be misspelt a little: shortr and makes still fit, mak does not. A
    // hyphen parts words as a space does, and what is left after the name becomes the note.
    const Case cases[] = {
        {"make shortr for twitter", "for twitter", true},
        {"makes shorter", std::nullopt, true},
        {"mak shorter", std::nullopt, false},
        {"make-shorter please", "please", true},
        {"make", std::nullopt, true},  // a prefix of the title matches as a plain filter
    };
    for (const Case& c : cases) {
        std::vector<Row> rows = ActionMenu::rows(items, c.query, std::nullopt);
        if (!c.fits) {
            EXPECT_TRUE(rows.empty()) << c.query;
            continue;
        }
        ASSERT_EQ(rows.size(), 1u) << c.query;
        EXPECT_EQ(rows[0].id, "id.make-shorter");
        EXPECT_EQ(rows[0].note, c.note) << c.query;
        EXPECT_EQ(rows[0].aside, c.note ? "+ " + *c.note : std::string(ActionMenu::hint)) << c.query;
    }
}

TEST(ActionMenuTest, BrowsingGroupsStandardCategoriesFirstAndSettingsLast) {
    std::vector<Item> one = {menuItem("Shorter"), menuItem("Longer")};
    for (const Row& r : ActionMenu::browse(one)) EXPECT_FALSE(r.group) << r.title;

    // Fun is given first but comes after the standard categories. Only the first row of a category
    // carries its group, so Longer has none.
    std::vector<Item> items = {menuItem("Emojify", {}, false, "Fun"), menuItem("Shorter"),
                               menuItem("Tone", {"Formal", "Casual"}, false, "", Scope::general, "Casual"),
                               menuItem("Proofread", {}, true, "Intelligence"), menuItem("Longer")};
    EXPECT_EQ(shownRows(ActionMenu::browse(items)),
              (std::vector<ShownRow>{{"Proofread", ActionMenu::hint, "", "Intelligence"},
                                  {"Shorter", "Shorter", "", "Transform"},
                                  {"Longer", "Longer", "", {}},
                                  {"Emojify", "Emojify", "", "Fun"},
                                  {"Formal", "Tone", "", "Settings"},
                                  {"Casual", "Tone \u00b7 current", "", {}}}));

    // One item with an empty category takes the headings off the whole list. Tone was given none
    // either, but a general item is put under Settings.
    items.push_back(menuItem("Loose", {}, false, ""));
    for (const Row& r : ActionMenu::browse(items)) EXPECT_FALSE(r.group) << r.title;
}

TEST(ActionMenuTest, DrilledItemListsItsArgumentsStartsFirst) {
    Item tone = menuItem("Tone", {"Formal", "Casual", "Informal"}, false, "", Scope::general, "Informal");
    std::vector<Row> all = ActionMenu::rows({}, "", tone);
    ASSERT_EQ(all.size(), 3u);
    EXPECT_EQ(all[2].aside, "Tone \u00b7 current");
    std::vector<Row> rows = ActionMenu::rows({}, "in", tone);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].title, "Informal");
    // All three arguments contain al and none starts with it, so the filter keeps them all.
    rows = ActionMenu::rows({}, "al", tone);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].match, "al");
}

TEST(ActionMenuTest, GuessCompletesTheChosenRowsTitleOrLabel) {
    Row translate;
    translate.title = "Translate";
    translate.label = "translate";
    Row proofread;
    proofread.title = "Proofread";
    proofread.label = "fix-grammar";
    std::vector<Row> rows = {translate, proofread};
    // Either the title or the label may complete the query, so fix is completed to fix-grammar on
    // a row titled Proofread. A title typed in full gives no guess rather than an empty one, and
    // an index past the rows gives none either.
    EXPECT_EQ(ActionMenu::guess(rows, 0, "tra"), "nslate");
    EXPECT_EQ(ActionMenu::guess(rows, 0, "TRA"), "nslate");
    EXPECT_EQ(ActionMenu::guess(rows, 0, "translate"), std::nullopt);
    EXPECT_EQ(ActionMenu::guess(rows, 1, "fix"), "-grammar");
    EXPECT_EQ(ActionMenu::guess(rows, 2, "fix"), std::nullopt);
    EXPECT_EQ(ActionMenu::guess(rows, 0, ""), std::nullopt);
}

TEST(ActionMenuTest, ScopeCountsWordsOrSentences) {
    EXPECT_EQ(ActionMenu::scope(std::nullopt), "nothing selected");
    EXPECT_EQ(ActionMenu::scope(std::string("  \n ")), "nothing selected");
    // Three words are counted as words, five as a sentence even without a full stop. Marks without
    // a letter still count as one word.
    EXPECT_EQ(ActionMenu::scope(std::string("three small words")), "on 3 words");
    EXPECT_EQ(ActionMenu::scope(std::string("word")), "on 1 word");
    EXPECT_EQ(ActionMenu::scope(std::string("?!")), "on 1 word");
    EXPECT_EQ(ActionMenu::scope(std::string("It rains. We stay.")), "on 2 sentences");
    EXPECT_EQ(ActionMenu::scope(std::string("one two three four five")), "on 1 sentence");
}

}  // namespace
}  // namespace moxel
