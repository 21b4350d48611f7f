// The card at the caret through the real app model: a phrasebook's line command typed in another
// application's field shows the card below the caret with the book's words instead of a notice,
// and focus changes and keys hide the card (at once, or once it has been on screen for a moment).
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "ExtensionStore/ExtensionServices.h"
#include "Extensions/ExtensionOffers.h"
#include "Overlay/SuggestionPanel.h"
#include "PhraseCard/PhrasebookCard.h"
#include "appmodel/AppModelRoad.h"
#include "kit/KitScene.h"
#include "library/StoreFixtures.h"

namespace moxel {
namespace {

using moxel::testing::RoadRig;

class QuietRuntime final : public moxel::testing::ServingRuntime {
public:
    QuietRuntime() : ServingRuntime(BuiltInModel::catalog().front()) {}

protected:
    std::string complete(const CompletionRequest&, std::stop_token) override { return " and more"; }
};

struct CardRoad {
    test::TemporaryFolder storage;
    std::shared_ptr<QuietRuntime> runtime = std::make_shared<QuietRuntime>();
    std::unique_ptr<RoadRig> rig;

    CardRoad() {
        kittest::kitApp();
        std::filesystem::create_directories(storage.path() / "Phrases");
        std::ofstream(storage.path() / "Phrases/shelf.legal.json", std::ios::binary)
            << test::phrasebook("shelf.legal", "1.0.0", {"tort", "lien", "estoppel"});
        rig = std::make_unique<RoadRig>(RoadRig::Options{.builtIn = runtime, .storageRoot = storage.path()});
        ExtensionStore& store = rig->model->extensions().store();
        EXPECT_TRUE(waitFor([&] { return store.loadedFromDisk() && store.allowedPhrasebooks().size() == 1u; }));
    }
    // Drains the main queue until `done` (the store loads on a thread of its own), for at most 30 s.
    bool waitFor(const std::function<bool()>& done) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < until) {
            rig->fakes.queue->drain();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    PhrasebookCard* card() const { return rig->model->phrasebookCard(); }
    bool showing(const QString& title) const { return card() && card()->isShowing() && card()->title() == title; }
    bool bookNotice() const {
        const auto& shown = rig->model->notices().shown();
        return shown && shown->symbol == ExtensionOffers::bookSymbol;
    }
    void wait(double seconds) {
        const auto step = std::chrono::duration_cast<Clock::Duration>(std::chrono::duration<double>(seconds));
        rig->fakes.uptime->advance(step);
        rig->fakes.continuous->advance(step);
    }
};

TEST(PhrasebookCardInTheRoad, ALineCommandShowsTheCardWithTheBooksWordsInsteadOfANotice) {
    CardRoad road;
    ExtensionStore& store = road.rig->model->extensions().store();

    road.rig->typeAndAccept("Dear Sam, /book-legal");
    ASSERT_TRUE(road.waitFor([&] { return road.showing("Stopped using shelf.legal name"); }))
        << (road.card() ? road.card()->title().toStdString() : "no card");
    EXPECT_TRUE(road.waitFor([&] { return road.rig->shown() == "Dear Sam, "; })) << road.rig->shown();
    EXPECT_TRUE(road.card()->terms().isEmpty());
    EXPECT_EQ(road.card()->summary(), "Moxel’s suggestions are back to everyday words.");
    EXPECT_TRUE(store.disabled().count("shelf.legal") > 0);
    EXPECT_FALSE(road.bookNotice());
    PhrasebookCard* first = road.card();

    // Switched on again: the same card, now with the book's words, below the caret.
    road.rig->typeAndAccept("Dear Sam, /book-legal");
    ASSERT_TRUE(road.waitFor([&] { return road.showing("Using shelf.legal name"); }));
    EXPECT_EQ(road.card(), first);
    EXPECT_EQ(road.card()->terms(), (QStringList{"tort", "lien", "estoppel"}));
    EXPECT_EQ(road.card()->more(), "");
    EXPECT_EQ(road.card()->summary(), "Words of shelf.legal. Moxel’s suggestions use its words when they fit.");
    EXPECT_EQ(store.disabled().count("shelf.legal"), 0u);
    EXPECT_FALSE(road.bookNotice());
    // The caret after the command is at (100 + 7 × 21, 200), 16 high: the card 6 below it, 12 to its left.
    const QRect frame = road.card()->window()->geometry();
    EXPECT_EQ(frame.topLeft(), QPoint(235, 222));
    EXPECT_EQ(frame.width(), 360);
}

TEST(PhrasebookCardInTheRoad, FocusChangesAndKeysHideTheCard) {
    using Change = FocusObserver::Change;
    using Input = KeyboardTap::Input;
    struct Case {
        const char* name;
        std::function<void(CardRoad&)> act;
        bool hiddenAtOnce;  // before it has been on screen 0.4 s
        bool hiddenLater;   // once it has
    };
    const std::vector<Case> cases = {
        {"another application", [](CardRoad& r) { r.rig->model->focusChanged(Change::app); }, true, true},
        {"another field", [](CardRoad& r) { r.rig->model->focusChanged(Change::element); }, false, true},
        {"another window", [](CardRoad& r) { r.rig->model->focusChanged(Change::window); }, false, true},
        {"typing", [](CardRoad& r) { r.rig->key(Input::typing("a")); }, false, true},
        {"an accept key", [](CardRoad& r) { r.rig->key(Input::accept(true)); }, false, true},
        {"the suggestion key", [](CardRoad& r) { r.rig->key(Input::manual()); }, false, true},
        {"a caret move", [](CardRoad& r) { r.rig->key(Input::move()); }, true, true},
        {"a repeated key", [](CardRoad& r) { r.rig->key(Input::repeated()); }, true, true},
        {"a new line", [](CardRoad& r) { r.rig->key(Input::newline()); }, true, true},
        {"Escape", [](CardRoad& r) { r.rig->key(Input::escape()); }, true, true},
    };
    CardRoad road;
    bool on = false;  // the book is on at first: the first command switches it off
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (bool later : {false, true}) {
            road.rig->typeAndAccept("Dear Sam, /book-legal");
            const QString title = QString(on ? "Using" : "Stopped using") + " shelf.legal name";
            on = !on;
            ASSERT_TRUE(road.waitFor([&] { return road.showing(title); })) << later;
            if (later) road.wait(0.45);
            c.act(road);
            road.rig->fakes.queue->drain();
            EXPECT_EQ(!road.card()->isShowing(), later ? c.hiddenLater : c.hiddenAtOnce) << "later " << later;
            road.card()->hide();
        }
    }
}

}  // namespace
}  // namespace moxel
