// The Insert list and the Fields shelf over the real field schema: what a search shows and in
// which order, which entry is chosen and where the arrows take it, the list's height, the
// blank chips' tips, and the shelf's groups and what a chip drags.
#include <gtest/gtest.h>

#include "TemplateEditing/FieldInsertPopover.h"
#include "TemplateEditing/FieldShelf.h"
#include "templateeditor/PickIds.h"

using namespace moxel;
using moxel::editortest::ids;

namespace {

std::vector<std::string> names(const std::vector<FieldPicker::Group>& groups) {
    std::vector<std::string> out;
    for (const auto& group : groups)
        for (const auto& field : group.fields) out.push_back(field.name);
    return out;
}

}  // namespace

TEST(FieldInsertPopover, ShowsWhatASearchFindsInListOrderNeverByRank) {
    struct Case {
        std::string query;
        std::vector<std::string> shown;
    };
    const Case cases[] = {
        // "Optional words" matches by a later word, "Words for a choice" by its start: list order stays.
        {"words", {"blank.optional", "blank.words"}},
        {"WEBSITE", {"me.website", "company.website"}},
        {"company.s", {"company.support-email"}},
        {"what you've", {"clipboard"}},
        {"zzz", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(ids(FieldInsertPopover::shown(c.query, {})), c.shown) << c.query;
    EXPECT_EQ(FieldInsertPopover::shown("", {"pronouns"}), FieldPicker::all({"pronouns"}));
}

TEST(FieldInsertPopover, ChoosesTheMovedEntryWhileItShowsElseTheFirst) {
    const auto all = FieldInsertPopover::shown("", {});
    const auto websites = FieldInsertPopover::shown("website", {});
    struct Case {
        const char* name;
        const std::vector<PickItem>& shown;
        std::optional<std::string> chosen;
        std::string id;
    };
    const std::vector<PickItem> none;
    const Case cases[] = {
        {"nothing moved", all, std::nullopt, "blank.blank"},
        {"moved to a shown one", websites, "company.website", "company.website"},
        {"moved to one the search hides", websites, "blank.date", "me.website"},
        {"nothing shows", none, "blank.date", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(FieldInsertPopover::chosenID(c.shown, c.chosen), c.id) << c.name;

    EXPECT_EQ(FieldInsertPopover::moved(websites, std::nullopt, 1), "company.website");
    EXPECT_EQ(FieldInsertPopover::moved(websites, "company.website", 1), "company.website");  // held at the end
    EXPECT_EQ(FieldInsertPopover::moved(websites, "company.website", -5), "me.website");
    EXPECT_EQ(FieldInsertPopover::moved(none, std::nullopt, 1), "");
}

TEST(FieldInsertPopover, HeightCountsBlanksGroupsAndFields) {
    const int ownFields = static_cast<int>(FieldPicker::groups({}).front().fields.size());
    struct Case {
        std::string query;
        int height;
    };
    const Case cases[] = {
        {"zzz", 6 + 40},
        {"words", 6 + 90},                    // blank sorts only
        {"website", 6 + 2 * 26 + 2 * 32},     // two fields in two groups
        {"me.", 6 + 26 + 32 * ownFields},     // one group
    };
    for (const auto& c : cases) EXPECT_EQ(FieldInsertPopover::height(FieldInsertPopover::shown(c.query, {}), {}), c.height) << c.query;
}

TEST(FieldInsertPopover, BlankTipsSayWhatTheWriterFillsIn) {
    struct Case {
        BlankKind kind;
        std::string tip;
    };
    const Case cases[] = {
        {BlankKind::caret, "Where the cursor is left once it's typed"},
        {BlankKind::date, "A date you fill in each time"},
        {BlankKind::optional, "A optional words you fill in each time"},  // the same article for every title
        {BlankKind::words, "A words for a choice you fill in each time"},
    };
    for (const auto& c : cases) EXPECT_EQ(FieldInsertPopover::blankTip(c.kind), c.tip);
}

TEST(FieldShelf, KeepsTheGroupsAndFieldsASearchFinds) {
    struct Case {
        std::string query;
        std::vector<std::string> groups;
        std::vector<std::string> fields;  // empty: not checked
    };
    const Case cases[] = {
        {"", {"me", "company", "when", "doing", "them"}, {}},
        {"website", {"me", "company"}, {"me.website", "company.website"}},                  // a later word
        {"Company s", {"company"}, {"company.support-email"}},
        {"what you’ve", {"doing"}, {"clipboard"}},                                           // typographic apostrophe
        {"WHÁT", {"doing"}, {"clipboard", "selection"}},                                     // case and accents
        {"zzz", {}, {}},
    };
    for (const auto& c : cases) {
        const auto groups = FieldShelf::groups({}, c.query);
        std::vector<std::string> keys;
        for (const auto& group : groups) keys.push_back(group.group.group);
        EXPECT_EQ(keys, c.groups) << c.query;
        if (!c.fields.empty()) EXPECT_EQ(names(groups), c.fields) << c.query;
    }
    // A search starting the field's name finds every own field, an own key's field too.
    const auto mine = FieldShelf::groups({"pronouns"}, "me.");
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(mine.front().fields.back().name, "me.pronouns");
    EXPECT_EQ(mine.front().fields.size(), FieldPicker::groups({"pronouns"}).front().fields.size());
}

TEST(FieldShelf, AChipDragsTheFieldAsTemplateText) {
    const auto me = FieldShelf::groups({}, "").front();
    ASSERT_FALSE(me.fields.empty());
    EXPECT_EQ(FieldShelf::dragged(me.fields.front()), "${" + me.fields.front().name + "}");
    EXPECT_EQ(FieldShelf::dragged(*TemplateFields::list().field("company.support-email")), "${company.support-email}");
}
