// What the counts views say: the week's lines, the week's name, the rows' forms and the
// privacy sentence.
#include <gtest/gtest.h>

#include "Platform/MemoryPreferences.h"
#include "Team/TeamCountsWords.h"
#include "templates/TemplateTestSupport.h"

using namespace moxel;
using namespace moxel::test;

namespace {

// Without a title the template keeps none, and its line then shows an empty title beside the
// trigger, as alpha's does below.
Template titled(const std::string& trigger, const std::string& id, std::optional<std::string> title = std::nullopt) {
    Template t = makeTemplate(trigger, "text", id);
    t.title = std::move(title);
    return t;
}

const char* idA = "3f2504e0-4f89-41d3-9a0c-0305e82c33a1";
const char* idB = "3f2504e0-4f89-41d3-9a0c-0305e82c33b2";
const char* idC = "3f2504e0-4f89-41d3-9a0c-0305e82c33c3";

}  // namespace

TEST(WhatsSentLines, OrderAndTemplatesThatLeftThePacks) {
    // idA is in both packs under different triggers. A use of it must be listed as zeta of the
    // first pack and not a second time as shadow.
    std::vector<TemplatePack> team = {
        makePack("team.one", "One", {titled("zeta", idA, "Zeta reply"), titled("alpha", idB)}),
        makePack("team.two", "Two", {titled("shadow", idA, "Later pack, same id"), titled("mid", idC, "Mid")}),
    };
    // Lines go by uses, highest first, and by trigger when equal: mid with 5, then alpha before
    // zeta with 3 each. Uses without a template are added into one line that has no trigger and
    // stands last: 7 + 2 = 9 comes after zeta's 1.
    struct Case {
        const char* what;
        TemplateCounts::Uses uses;
        std::vector<WhatsSentLine> lines;
    } cases[] = {
        {"equal uses by trigger, the first pack's template wins",
         {{idA, 3}, {idB, 3}, {idC, 5}},
         {{"mid", "Mid", 5}, {"alpha", "", 3}, {"zeta", "Zeta reply", 3}}},
        {"gone templates last even when highest",
         {{idA, 1}, {"3f2504e0-4f89-41d3-9a0c-0305e82c33ff", 7}, {"team.old", 2}},
         {{"zeta", "Zeta reply", 1}, {std::nullopt, "Templates no longer in the packs", 9}}},
        {"only gone templates", {{"gone-1", 2}, {"gone-2", 4}}, {{std::nullopt, "Templates no longer in the packs", 6}}},
        {"zero and negative counts skipped", {{idA, 0}, {idB, -2}}, {}},
    };
    for (const Case& c : cases) EXPECT_EQ(TeamCountsWords::lines(c.uses, team), c.lines) << c.what;
    // A pack identifier counted in another case still finds its template.
    std::vector<TemplatePack> upper = {makePack("team.u", "U", {titled("up", "3F2504E0-4F89-41D3-9A0C-0305E82C33A1")})};
    EXPECT_EQ(TeamCountsWords::lines({{idA, 2}}, upper), (std::vector<WhatsSentLine>{{"up", "", 2}}));
}

TEST(WhatsSentLines, WeekNamesInTheUsersLocale) {
    Calendar c;
    c.timeZone = "Europe/London";
    EXPECT_EQ(TeamCountsWords::weekOf("2025-03-03", c, "en_GB"), "Week of 3 March");
    // A week without its day is not a date, so there is no name for it and no nearest guess.
    EXPECT_EQ(TeamCountsWords::weekOf("2025-03", c, "en_GB"), std::nullopt);
    EXPECT_EQ(TeamCountsWords::weekOf("2025-03-03", c, "de_DE"), "Week of 3. M\u00e4rz");
    // sentOn() takes a moment and not a week's text, so the calendar's time zone decides the day:
    // 09:00 in London on 10 March 2025, a Monday.
    EXPECT_EQ(TeamCountsWords::sentOn(*c.date(2025, 3, 10) + std::chrono::hours(9), c, "en_GB"), "Sent Monday, 10 March");
}

// The form is 0 when blocked, 1 when the company does not count and 2 when it does, and the block
// is looked at first. The sentence needs counts that are on, not blocked and not switched off
// here; it does not wait for the user to be told.
TEST(TeamCountsWordsTexts, RowsFormAndPrivacySentence) {
    struct Case {
        const char* what;
        bool on, told, thisMac;
        std::optional<PreferenceValue> block;
        int form;
        bool privacy;
    } cases[] = {
        {"off", false, false, true, std::nullopt, 1, false},
        {"on, not told", true, false, true, std::nullopt, 2, true},
        {"counting", true, true, true, std::nullopt, 2, true},
        {"this computer out", true, true, false, std::nullopt, 2, false},
        {"blocked even when counting", true, true, true, PreferenceValue("no"), 0, false},
        {"blocked while off", false, false, true, PreferenceValue(false), 0, false},
    };
    for (const Case& c : cases) {
        auto preferences = std::make_shared<MemoryPreferences>();
        if (c.block) preferences->set(*c.block, TeamCounts::blockKey);
        TeamCounts counts(preferences, [] { return dateFromSeconds(1.74e9); }, Calendar{});
        if (c.on) counts.heard(true, "lid-1");
        if (c.told) counts.told();
        if (!c.thisMac) counts.setThisMac(false);
        EXPECT_EQ(TeamCountsWords::rowsForm(counts), c.form) << c.what;
        EXPECT_EQ(TeamCountsWords::always(counts, std::string("Fernhill")).has_value(), c.privacy) << c.what;
        // Without a company's name there is no sentence, whatever the switches say.
        EXPECT_EQ(TeamCountsWords::always(counts, std::nullopt), std::nullopt) << c.what;
    }
    auto preferences = std::make_shared<MemoryPreferences>();
    preferences->set(PreferenceValue(false), TeamCounts::blockKey);
    TeamCounts blocked(preferences, {}, Calendar{});
    EXPECT_EQ(TeamCountsWords::rowsDetail(blocked, "Fernhill"), "Off on this computer, set by Fernhill IT.");
    // Nothing was heard here, so the counts are off. A name is given, so it is the counts that
    // withhold the sentence.
    const TeamCounts unblocked(std::make_shared<MemoryPreferences>(), {}, Calendar{});
    EXPECT_EQ(TeamCountsWords::always(unblocked, std::string("F")), std::nullopt);
}
