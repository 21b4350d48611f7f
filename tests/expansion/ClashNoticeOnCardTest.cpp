// A template with blanks typed for its trigger in another application's field opens the fill
// card instead of going in: what the command tells the user (the note that two templates share
// the trigger) must still be told when the card takes the result.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "ExtensionStore/ExtensionServices.h"
#include "Extensions/TemplateOfferSource.h"
#include "Pipeline/SuggestionPipeline.h"
#include "appmodel/AppModelRoad.h"
#include "templates/TemplateTestSupport.h"

namespace moxel {
namespace {

using moxel::testing::NoModel;
using moxel::testing::RoadRig;
using test::makePack;
using test::makeTemplate;

// The fill card stand-in: it always opens, and counts how often.
struct OpeningCard final : TemplatesPort {
    int opened = 0;
    // True says that the card took the template, so the road types nothing itself; the last check
    // of the test depends on that.
    bool presentFill(const RoadTemplate&, const FieldSnapshot&, int64_t, const std::string&, int) override {
        ++opened;
        return true;
    }
    void recordTimeSaved(int64_t, int64_t, int64_t) override {}
    void countUse(const RoadTemplate&) override {}
    void begin(const RoadTemplate&, int64_t, const FieldSnapshot&) override {}
    bool walking() override { return false; }
};

const std::string clashLegalID = "5d1e7a2c-3b4f-4c6d-8e9f-0a1b2c3d4e51";
const std::string clashOfficeID = "7f2a8b3d-4c5e-4d6f-9a0b-1c2d3e4f5a62";

struct ClashCardRoad {
    test::TemporaryFolder storage;
    test::PinnedMoment pinned;
    std::shared_ptr<NoModel> runtime = std::make_shared<NoModel>();
    std::shared_ptr<OpeningCard> card = std::make_shared<OpeningCard>();
    // Declared last so that it is destroyed first, while the folder and the card it uses still
    // exist.
    std::unique_ptr<RoadRig> rig;

    ClashCardRoad() {
        // Both packs claim the trigger "sign", which makes the clash, and both templates have a
        // blank, which sends either one to the card.
        test::writeText(storage.path() / "Templates/legal.json",
                        makePack("shelf.legal", "Legal phrases",
                                 {makeTemplate("sign", "-- ${1:name} of Legal", clashLegalID)})
                            .encoded());
        test::writeText(storage.path() / "Templates/office.json",
                        makePack("shelf.office", "Office phrases",
                                 {makeTemplate("sign", "-- ${1:name} of Office", clashOfficeID)})
                            .encoded());
        // The lambda puts the counting card in place of the app model's own port, and the fixture
        // keeps a share of it to read the count.
        rig = std::make_unique<RoadRig>(RoadRig::Options{
            .builtIn = runtime,
            .storageRoot = storage.path(),
            .adjustPorts = [this](SuggestionPipeline::Ports& p) { p.templates = card; }});
        // Both stores must be in first: with one pack missing, ;sign would have a single owner and
        // no notice would be due.
        EXPECT_TRUE(until([&] {
            return rig->model->templates().loaded() && rig->model->extensions().store().loadedFromDisk();
        }));
    }
    // Runs the main queue on this thread and checks after each drain. The 30 seconds are real time
    // and only bound a failure; the rig's own clocks are not moved on.
    bool until(const std::function<bool()>& done) {
        auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < end) {
            rig->fakes.queue->drain();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
};

TEST(ClashNoticeOnCard, ASharedTriggerIsToldAlsoWhenTheFillCardTakesTheTemplate) {
    ClashCardRoad road;
    const auto& notices = road.rig->model->notices();
    road.rig->typeAndAccept("Regards ;sign ");
    ASSERT_TRUE(road.until([&] { return road.card->opened == 1; }));
    // Waited for separately, as the notice may come in a later piece of main-thread work than the
    // card.
    ASSERT_TRUE(road.until([&] { return notices.shown().has_value(); }));
    EXPECT_EQ(notices.shown()->title, "Two templates are ;sign");
    const std::string message = notices.shown()->message;
    // Which of the two packs wins is left open, so a message naming either one will do.
    EXPECT_TRUE(message == "This one is from Legal phrases. To use the other, type ;sign and pick it in the list." ||
                message == "This one is from Office phrases. To use the other, type ;sign and pick it in the list.")
        << message;
    EXPECT_EQ(notices.shown()->symbol, TemplateOfferSource::clashSymbol);
    EXPECT_EQ(road.rig->shown(), "Regards ;sign ");  // the card types it once it is filled
}

}  // namespace
}  // namespace moxel
