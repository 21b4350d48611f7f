// What typo fixing asks of the app model, as the model wires it: the slash commands written in a
// text, the applications that keep their own spelling, the suggestion session a read was made
// for, and the time a fix saved.
#include <gtest/gtest.h>

#include "App/AppModel.h"
#include "AppRecords/AppRecords.h"
#include "Kit/KitRegistration.h"
#include "Pipeline/SuggestionPipeline.h"
#include "Platform/MemoryPreferences.h"
#include "Shell/Composition/DesktopServices.h"
#include "TimeBack/TimeBack.h"
#include "TimeBack/TimeBackRecorder.h"
#include "Typing/TypoChecks.h"
#include "appmodel/AppModelFakes.h"
#include "support/TemporaryFolder.h"

using namespace moxel;

namespace {

struct TypoNeedsRig {
    moxel::testing::DesktopFakes fakes;
    test::TemporaryFolder storage{"typo-needs"};
    std::shared_ptr<MemoryPreferences> store = std::make_shared<MemoryPreferences>();
    std::unique_ptr<AppModel> model;

    TypoNeedsRig() {
        Kit::registerTypes();
        AppModelOptions options;
        options.preferences = store;
        options.runningUnderTests = true;
        options.seams.storageRoot = storage.path();
        options.desktop = std::make_shared<moxel::testing::RecordingDesktop>();
        fakes.fill(options);
        addDesktopServices(options);
        model = std::make_unique<AppModel>(std::move(options));
    }
    TypoConditions& conditions() { return model->typoChecks().conditions(); }
};

}  // namespace

TEST(TypoNeedsAppModel, SlashCommandsAndApplicationsWithTheirOwnSpellingAreLeftAlone) {
    TypoNeedsRig rig;
    const std::string text = "I wrote teh note\n/shorten thsi paragraf";
    const auto ranges = rig.conditions().commandRanges(text);
    ASSERT_EQ(ranges.size(), 1u);
    EXPECT_EQ(ranges[0].location, 17) << "the command starts the second line";
    EXPECT_TRUE(rig.conditions().commandRanges("I wrote teh note").empty());

    const std::string bundle = "org.example.own-spelling";
    EXPECT_FALSE(rig.conditions().leavesSpelling(bundle));
    rig.model->apps().spellingSeen(bundle, {true});
    EXPECT_TRUE(rig.conditions().leavesSpelling(bundle));
}

// A read made for another revision than the session's, or for a dismissed session, is stale.
TEST(TypoNeedsAppModel, OnlyTheCurrentSessionsReadIsFixed) {
    TypoNeedsRig rig;
    const SuggestionSession& session = rig.model->pipeline().session();
    EXPECT_FALSE(rig.conditions().sessionCurrent(session.revision + 1));
    EXPECT_FALSE(rig.conditions().sessionCurrent(session.revision - 1));
}

// A fix's saved characters land in the time-saved tally of typo fixes.
TEST(TypoNeedsAppModel, AFixCountsAsTimeSaved) {
    TypoNeedsRig rig;
    rig.model->start();
    rig.model->typoChecks().afterFix().timeSaved(4, 0, 4, 1);
    rig.model->stop();  // judged at once
    auto months = rig.store->dictionary(TimeBackRecorder::monthsKey);
    ASSERT_TRUE(months);
    ASSERT_EQ(months->size(), 1u);
    const PreferenceTable* month = months->begin()->second.table();
    ASSERT_TRUE(month);
    auto found = month->find(TimeBack::rawValue(TimeBack::Source::typo));
    ASSERT_NE(found, month->end());
    const PreferenceTable* tally = found->second.table();
    ASSERT_TRUE(tally);
    const int64_t* count = tally->at("count").integer();
    const int64_t* characters = tally->at("characters").integer();
    ASSERT_TRUE(count && characters);
    EXPECT_EQ(*count, 1);
    EXPECT_EQ(*characters, 4);
}
