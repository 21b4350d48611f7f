// The time a typed template saves, through the real app model: the template typed for its
// trigger, or filled through the fill card, becomes a ledger entry that is judged into the
// month's tally ten seconds later, or at once when the program stops; deletions right behind
// it lower what counts as kept.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "FillCard/BlankFill.h"
#include "Keys/KeyCodes.h"
#include "Platform/Graphemes.h"
#include "Templates/TemplatePack.h"
#include "TimeBack/TimeBackRecorder.h"
#include "appmodel/AppModelRoad.h"
#include "models/FeedKeys.h"
#include "templates/TemplateTestSupport.h"
#include "TemplateStore/TemplateStore.h"

namespace moxel {
namespace {

using moxel::testing::NoModel;
using moxel::testing::RoadRig;

struct SavedRoad {
    test::TemporaryFolder storage;
    test::PinnedMoment pinned;
    std::shared_ptr<NoModel> runtime = std::make_shared<NoModel>();
    std::unique_ptr<RoadRig> rig;

    SavedRoad() {
        test::writeText(storage.path() / "MyTemplates.json",
                        TemplatePack::mine({test::makeTemplate("sig", "Best wishes from the whole team",
                                                               "2b1c2b3d-4e5f-4a6b-8c7d-9e0f1a2b3c41"),
                                            test::makeTemplate("thx", "Thanks ${1:there}, see you ${2|today,soon|}.",
                                                               "7a1c2b3d-4e5f-4a6b-8c7d-9e0f1a2b3c4e")},
                                           std::nullopt)
                            .encoded());
        rig = std::make_unique<RoadRig>(RoadRig::Options{.builtIn = runtime, .storageRoot = storage.path()});
        EXPECT_TRUE(waitFor([&] { return rig->model->templates().loaded(); }));
    }
    bool waitFor(const std::function<bool()>& done) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < until) {
            rig->fakes.queue->drain();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    void press(uint16_t code, const std::string& text) {
        KeyDown key;
        key.code = code;
        key.text = text;
        rig->model->keyboard().handlers().keyDown(key);
    }
    // The tally of a source in the pinned moment's month, when one is stored.
    std::optional<PreferenceTable> tally(TimeBack::Source source) const {
        auto months = rig->store->dictionary(TimeBackRecorder::monthsKey);
        if (!months) return std::nullopt;
        auto month = months->find(TimeBack::month(1792242300, "Europe/London"));
        if (month == months->end() || !month->second.table()) return std::nullopt;
        auto found = month->second.table()->find(TimeBack::rawValue(source));
        if (found == month->second.table()->end() || !found->second.table()) return std::nullopt;
        return *found->second.table();
    }
    static int64_t integer(const PreferenceTable& table, const char* key) {
        const int64_t* value = table.at(key).integer();
        return value ? *value : -1;
    }
};

TEST(TimeSavedRoad, ATypedTemplateIsTalliedOnceItsTenSecondsAreOver) {
    SavedRoad road;
    road.rig->typeAndAccept("Re: ;sig");
    ASSERT_TRUE(road.rig->run([&] { return road.rig->shown() == "Re: best wishes from the whole team"; }))
        << road.rig->shown();
    road.rig->run([] { return false; }, 9.0);
    EXPECT_FALSE(road.tally(TimeBack::Source::template_));  // not judged yet
    // Past the ten seconds; the timer's thread hands the judging to the main queue.
    road.rig->run([] { return false; }, 1.1);
    ASSERT_TRUE(road.waitFor([&] { return road.tally(TimeBack::Source::template_).has_value(); }));
    auto tally = *road.tally(TimeBack::Source::template_);
    EXPECT_EQ(SavedRoad::integer(tally, "count"), 1);
    EXPECT_EQ(SavedRoad::integer(tally, "characters"),
              static_cast<int64_t>(graphemes::count("best wishes from the whole team")));
    EXPECT_EQ(SavedRoad::integer(tally, "keys"), 5);  // ";sig" and the accept key
}

TEST(TimeSavedRoad, DeletionsBehindTheTemplateLowerWhatIsKeptAndStoppingJudgesAtOnce) {
    SavedRoad road;
    road.rig->typeAndAccept("Re: ;sig");
    ASSERT_TRUE(road.rig->run([&] { return road.rig->shown() == "Re: best wishes from the whole team"; }));
    for (int i = 0; i < 3; ++i) road.rig->key(KeyboardTap::Input::typing("\b"));
    road.rig->model->stop();  // quitting before ten seconds: judged at once with what it kept
    auto tally = road.tally(TimeBack::Source::template_);
    ASSERT_TRUE(tally);
    EXPECT_EQ(SavedRoad::integer(*tally, "characters"),
              static_cast<int64_t>(graphemes::count("best wishes from the whole team")) - 3);
}

TEST(TimeSavedRoad, AFilledTemplateCountsWhatTheWriterTypedApart) {
    SavedRoad road;
    road.rig->typeAndAccept("Re: ;thx");
    ASSERT_TRUE(road.waitFor([&] { return road.rig->model->blankFill().isOpen(); }));
    for (char c : std::string("Ann")) road.press(0, std::string(1, c));
    road.press(48, "\t");
    road.press(19, "2");
    road.press(36, "\r");
    ASSERT_TRUE(road.waitFor([&] { return road.rig->shown() == "Re: thanks Ann, see you soon."; }))
        << road.rig->shown();
    road.rig->model->stop();
    EXPECT_FALSE(road.tally(TimeBack::Source::fill));  // no model guessed anything
    auto tally = road.tally(TimeBack::Source::template_);
    ASSERT_TRUE(tally);
    EXPECT_EQ(SavedRoad::integer(*tally, "count"), 1);
    // The writer's "Ann" is theirs, not the template's.
    EXPECT_EQ(SavedRoad::integer(*tally, "characters"),
              static_cast<int64_t>(graphemes::count("thanks Ann, see you soon.")) - 3);
}

}  // namespace
}  // namespace moxel
