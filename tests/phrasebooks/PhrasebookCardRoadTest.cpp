// The card at the caret through the real app model: a phrasebook's line command typed in another
// application's field, or in one of the program's own editors, shows the card below the caret
// where the command's text was, once the field shows it gone, with the book's words instead of a
// notice; and focus changes and keys hide the card (at once, or once it has been on screen for a
// moment).
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "App/AppDesktop.h"
#include "ExtensionStore/ExtensionServices.h"
#include "Extensions/EditorCommands.h"
#include "Extensions/ExtensionOffers.h"
#include "Overlay/SuggestionPanel.h"
#include "PhraseCard/PhrasebookCard.h"
#include "Pipeline/PracticeEditor.h"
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
    // The caret once the command's text is gone is at (100 + 7 × 10, 200), 16 high: the card 6
    // below it, 12 to its left (not below the caret where the command was accepted, 77 further right).
    const QRect frame = road.card()->window()->geometry();
    EXPECT_EQ(frame.topLeft(), QPoint(158, 222));
    EXPECT_EQ(frame.width(), 360);
}

// A host that takes the program's keys late: the command's characters go `after` seconds after
// the keys were posted, all at once or one every `each` seconds (never, with `after` below 0).
// The field changes only while no read of it is under way.
struct LateHost {
    double after = 0;
    double each = 0;
    RoadRig* rig = nullptr;
    std::optional<Clock::Instant> posted;
    int64_t deleting = 0;
    int64_t taken = 0;

    void install(RoadRig& r) {
        rig = &r;
        r.forwarding->typeInstead = [this](const std::string&, int64_t units) {
            posted = rig->fakes.uptime->now();
            deleting = units;
            taken = 0;
        };
    }
    // The host's turn: the characters whose time has come go.
    void take() {
        if (!posted || after < 0 || taken == deleting || rig->forwarding->pending > 0) return;
        const double since = seconds(rig->fakes.uptime->now() - *posted);
        if (since < after) return;
        const int64_t due = each > 0 ? std::min<int64_t>(deleting, 1 + int64_t((since - after) / each)) : deleting;
        std::string text = rig->shown();
        for (; taken < due; ++taken) text.pop_back();
        rig->show(text);
    }
};

// The card waits for the field to show the command's text gone and comes up at the caret it then
// shows, however late the host takes the keys, and never from a read while the text is going; a
// host that never takes them, or a field left with nothing before its caret (where the reader
// tells no caret), has it come up where the command was accepted.
TEST(PhrasebookCardInTheRoad, TheCardWaitsForTheFieldToShowTheCommandsTextGone) {
    struct Case {
        const char* name;
        std::string typed;
        LateHost host;
        std::string left;   // the field's text once the host took the keys
        QPoint at;          // the card's top left
        bool bound;         // it comes up only once the wait's bound passed
    };
    // Characters 7 wide from x 100: the command accepted at the end of "Dear Sam, /book-legal"
    // has the card at 100 + 7 × 21 - 12 = 235, the caret after "Dear Sam, " at 158.
    const std::vector<Case> cases = {
        {"at once", "Dear Sam, /book-legal", {0, 0}, "Dear Sam, ", QPoint(158, 222), false},
        {"all 0.6 s later", "Dear Sam, /book-legal", {0.6, 0}, "Dear Sam, ", QPoint(158, 222), false},
        {"one by one, 0.12 s apart", "Dear Sam, /book-legal", {0.1, 0.12}, "Dear Sam, ", QPoint(158, 222), false},
        {"never", "Dear Sam, /book-legal", {-1, 0}, "Dear Sam, /book-legal", QPoint(235, 222), true},
        {"alone in the field", "/book-legal", {0.3, 0}, "", QPoint(165, 222), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CardRoad road;
        LateHost host = c.host;
        host.install(*road.rig);
        road.rig->typeAndAccept(c.typed);
        std::optional<std::string> fieldAtCard;  // what the field showed as the card came up
        const Clock::Instant accepted = road.rig->fakes.uptime->now();
        ASSERT_TRUE(road.rig->run(
            [&] {
                host.take();
                if (!fieldAtCard && road.showing("Stopped using shelf.legal name")) fieldAtCard = road.rig->shown();
                return fieldAtCard.has_value();
            },
            PhrasebookCard::settleLimit + 1))
            << "the card never came up; the field shows \"" << road.rig->shown() << "\"";
        EXPECT_EQ(*fieldAtCard, c.left) << "the card came up before the field showed the command's text gone";
        EXPECT_EQ(road.card()->window()->geometry().topLeft(), c.at);
        EXPECT_EQ(seconds(road.rig->fakes.uptime->now() - accepted) >= PhrasebookCard::settleLimit, c.bound);
        EXPECT_FALSE(road.bookNotice());
    }
}

// One of the program's own editors, one line of 7-point characters from x 100, its caret on
// screen where its selection starts.
struct LineEditor final : PracticeEditor, EditorCaret {
    QString content;
    int64_t caret = 0;
    std::string text() override { return content.toStdString(); }
    UTF16Range selection() override { return {caret, 0}; }
    bool composing() override { return false; }
    bool focused() override { return true; }
    void showGuess(const std::string&) override {}
    void insert(const std::string& text, UTF16Range replacing) override {
        content.replace(int(replacing.location), int(replacing.length), QString::fromStdString(text));
        caret = replacing.location + QString::fromStdString(text).size();
    }
    void select(UTF16Range range) override { caret = range.location; }
    bool hasWindow() override { return true; }
    void takeKeyboard() override {}
    void keyDown(const std::string&, uint16_t, KeyFlags) override {}
    std::optional<Rect> caretRect() override { return Rect{100 + 7.0 * double(caret), 200, 2, 16}; }
};

// In one of the program's own editors (the program in front) the card comes up below the
// editor's caret where the command's text was, not below the command's end.
TEST(PhrasebookCardInTheRoad, InAnOwnEditorTheCardStandsWhereTheCommandsTextWas) {
    CardRoad road;
    road.rig->fakes.front = road.rig->model->desktop().ownPID();
    auto editor = std::make_shared<LineEditor>();
    editor->content = "Dear Sam, /book-legal";
    editor->caret = editor->content.size();
    ASSERT_TRUE(road.rig->model->expandSlashCommand(editor));
    ASSERT_TRUE(road.rig->run([&] { return road.showing("Stopped using shelf.legal name"); }));
    EXPECT_EQ(editor->content, "Dear Sam, ");
    // The caret once the command is gone: (100 + 7 × 10, 200); the card 6 below it, 12 to its left.
    EXPECT_EQ(road.card()->window()->geometry().topLeft(), QPoint(158, 222));
    EXPECT_FALSE(road.bookNotice());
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
