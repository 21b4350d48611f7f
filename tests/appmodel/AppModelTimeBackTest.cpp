// The time an accepted suggestion saves, through the real app model: the words typed into the
// field with an accept key become a ledger entry that is judged into the month's tally under
// "timeBack" ten seconds later; a Backspace right behind them lowers what is kept (the repeats of
// a held one count for nothing), and the writer's undo shortcut in the application takes all of
// it back. A typo fix put back keeps
// nothing either; text composed from the writer's note counts as a note, at half weight, and a
// template typed from the menu-bar panel as a template.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "ExtensionStore/ExtensionServices.h"
#include "ExtensionStore/ExtensionStore.h"
#include "Keyboard/KeyboardTap.h"
#include "Keys/KeyCodes.h"
#include "Keys/KeyEvent.h"
#include "Panel/PanelInserter.h"
#include "Panel/PanelWorkspace.h"
#include "Pipeline/SuggestionPipeline.h"
#include "Platform/Graphemes.h"
#include "Templates/TemplatePack.h"
#include "TimeBack/TimeBack.h"
#include "TimeBack/TimeBackRecorder.h"
#include "Typing/TypoChecks.h"
#include "Typing/TypoFixes.h"
#include "appmodel/AppModelRoad.h"
#include "library/StoreFixtures.h"
#include "support/ModelServerStandIn.h"
#include "support/TemporaryFolder.h"
#include "templates/TemplateTestSupport.h"

using namespace moxel;
using moxel::testing::RoadRig;

namespace {

// A model that answers every request with the same words.
class SameWords final : public moxel::testing::ServingRuntime {
public:
    SameWords() : ServingRuntime(BuiltInModel::catalog().front()) {}

protected:
    std::string complete(const CompletionRequest&, std::stop_token) override { return " the boats came in"; }
};

struct TimeBackRoad {
    std::shared_ptr<moxel::testing::ServingRuntime> runtime;
    RoadRig rig;

    explicit TimeBackRoad(std::shared_ptr<moxel::testing::ServingRuntime> model = std::make_shared<SameWords>(),
                          std::filesystem::path storage = {})
        : runtime(std::move(model)), rig({.builtIn = runtime, .storageRoot = std::move(storage)}) {}

    // The timer that judges the entries hands its work to the main queue from its own thread.
    bool waitFor(const std::function<bool()>& done) {
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < until) {
            rig.fakes.queue->drain();
            if (done()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return done();
    }
    // A key down in the application in front, as the window system hands it to the key tap:
    // the application has it already.
    void press(uint16_t code, KeyFlags flags, const std::string& text, bool repeat = false) {
        KeyEvent event;
        event.keyCode = code;
        event.flags = flags;
        event.text = text;
        event.charactersIgnoringModifiers = text;
        event.autorepeat = repeat;
        event.passedOn = true;
        rig.model->keyboard().handle(event);
    }
    // Backspace in the field: it shows one character less, then the key tap hears of it.
    void backspace(bool repeat = false) {
        std::string text = rig.shown();
        if (!text.empty()) text.pop_back();
        rig.show(text);
        press(KeyCode::deleteKey, 0, "\b", repeat);
    }
    // Shows "Thanks for " and the grey text after it, then takes the next word or all of it;
    // answers the characters typed into the field.
    int64_t accept(bool whole) {
        rig.show("Thanks for");
        rig.type(" ");
        EXPECT_TRUE(rig.run([&] { return !rig.model->pipeline().visibleSuggestion().empty(); }));
        rig.key(KeyboardTap::Input::accept(whole));
        EXPECT_TRUE(rig.run([&] { return rig.shown() != "Thanks for "; }));
        // The read-back confirms the words before they count.
        EXPECT_TRUE(rig.run([&] { return !rig.model->pipeline().acceptanceInFlight(); }));
        return static_cast<int64_t>(graphemes::count(rig.shown().substr(std::string("Thanks for ").size())));
    }

    // The month's stored record ("timeBack" holds one month here) and a source's tally in it.
    std::optional<PreferenceTable> month() const {
        auto months = rig.store->dictionary(TimeBackRecorder::monthsKey);
        if (!months || months->size() != 1 || !months->begin()->second.table()) return std::nullopt;
        return *months->begin()->second.table();
    }
    std::optional<PreferenceTable> tally(TimeBack::Source source) const {
        auto stored = month();
        if (!stored) return std::nullopt;
        auto found = stored->find(TimeBack::rawValue(source));
        if (found == stored->end() || !found->second.table()) return std::nullopt;
        return *found->second.table();
    }
    static int64_t integer(const PreferenceTable& table, const char* key) {
        auto found = table.find(key);
        const int64_t* value = found == table.end() ? nullptr : found->second.integer();
        return value ? *value : -1;
    }
    static double number(const PreferenceTable& table, const char* key) {
        auto found = table.find(key);
        if (found == table.end()) return -1;
        if (const double* value = found->second.real()) return *value;
        if (const int64_t* value = found->second.integer()) return double(*value);
        return -1;
    }
};

}  // namespace

// The word and the whole suggestion each count as typed for the writer with one key, once their
// ten seconds are over, at the standard speed of 40 words a minute.
TEST(AppModelTimeBack, AnAcceptedSuggestionIsTalliedOnceItsTenSecondsAreOver) {
    for (bool whole : {false, true}) {
        SCOPED_TRACE(whole ? "the whole suggestion" : "the next word");
        TimeBackRoad road;
        const int64_t typed = road.accept(whole);
        ASSERT_GE(typed, 2);
        road.rig.run([] { return false; }, 9.0);
        EXPECT_FALSE(road.tally(TimeBack::Source::suggestion)) << "judged before its ten seconds";
        road.rig.run([] { return false; }, 1.2);
        ASSERT_TRUE(road.waitFor([&] { return road.tally(TimeBack::Source::suggestion).has_value(); }));
        const PreferenceTable tally = *road.tally(TimeBack::Source::suggestion);
        EXPECT_EQ(TimeBackRoad::integer(tally, "count"), 1);
        EXPECT_EQ(TimeBackRoad::integer(tally, "characters"), typed);
        EXPECT_EQ(TimeBackRoad::integer(tally, "keys"), 1);
        EXPECT_EQ(TimeBackRoad::integer(tally, "dropped"), 0);
        EXPECT_DOUBLE_EQ(TimeBackRoad::number(tally, "minutes"), double(typed - 1) / 200.0);
        EXPECT_DOUBLE_EQ(TimeBackRoad::number(*road.month(), "minutes"), double(typed - 1) / 200.0);
    }
}

// A Backspace pressed behind the words takes one of them; the repeats of a held one count for
// nothing, as no other repeated key does. The undo shortcut, which the road hears as no typing,
// takes them all back.
TEST(AppModelTimeBack, ABackspaceAndTheUndoShortcutLowerWhatIsKeptButRepeatsCountForNothing) {
    struct Case {
        const char* name;
        std::function<void(TimeBackRoad&)> keys;
        int64_t lost;  // characters of the words no longer kept (-1: all of them)
    } cases[] = {
        {"Backspace pressed, then held for two repeats",
         [](TimeBackRoad& road) {
             road.backspace();
             road.backspace(true);
             road.backspace(true);
         },
         1},
        {"Backspace twice, without repeats",
         [](TimeBackRoad& road) {
             road.backspace();
             road.backspace();
         },
         2},
        {"Ctrl+Z", [](TimeBackRoad& road) { road.press(KeyCode::z, KeyFlag::control, "z"); }, -1},
        // The focus in another field of the window: a Backspace there is not made behind the words.
        {"focus moved, then Backspace",
         [](TimeBackRoad& road) {
             moxel::testing::LaidOutField empty;
             empty.text = u"Notes";
             empty.caret = 5;
             ElementRef other = road.rig.access->field("other", empty);
             road.rig.access->tree.link(road.rig.window, other);
             road.rig.access->set(road.rig.application, AX::focusedUIElement, other);
             road.rig.platform->hint = other;
             road.rig.model->focusChanged(FocusObserver::Change::element);
             road.rig.run([] { return false; }, 0.2);
             road.press(KeyCode::deleteKey, 0, "\b");
         },
         0},
        {"Shift+Ctrl+Z is no undo", [](TimeBackRoad& road) { road.press(KeyCode::z, KeyFlag::control | KeyFlag::shift, "Z"); }, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TimeBackRoad road;
        const int64_t typed = road.accept(true);
        ASSERT_GE(typed, 4);
        c.keys(road);
        road.rig.run([] { return false; }, 10.2);
        ASSERT_TRUE(road.waitFor([&] { return road.tally(TimeBack::Source::suggestion).has_value(); }));
        const PreferenceTable tally = *road.tally(TimeBack::Source::suggestion);
        if (c.lost < 0) {
            EXPECT_EQ(TimeBackRoad::integer(tally, "count"), 0);
            EXPECT_EQ(TimeBackRoad::integer(tally, "dropped"), 1);
            EXPECT_DOUBLE_EQ(TimeBackRoad::number(tally, "minutes"), 0.0);
        } else {
            EXPECT_EQ(TimeBackRoad::integer(tally, "count"), 1);
            EXPECT_EQ(TimeBackRoad::integer(tally, "characters"), typed - c.lost);
        }
    }
}

// The fixed word put back by the writer takes the fix's saving with it.
TEST(AppModelTimeBack, ATypoFixPutBackKeepsNothing) {
    TimeBackRoad road;
    road.rig.model->typoChecks().afterFix().timeSaved(7, 0, 8, 1);  // "recieve " retyped as "receive "
    ASSERT_TRUE(road.rig.model->typos().onPutBack);
    road.rig.model->typos().onPutBack(TypoFix{});
    road.rig.model->stop();  // judged at once
    auto tally = road.tally(TimeBack::Source::typo);
    ASSERT_TRUE(tally);
    EXPECT_EQ(TimeBackRoad::integer(*tally, "count"), 0);
    EXPECT_EQ(TimeBackRoad::integer(*tally, "dropped"), 1);
}

namespace {

// Suggestions stay silent; instruction requests go to the model server stand-in.
class ComposingRuntime final : public moxel::testing::ServingRuntime {
public:
    explicit ComposingRuntime(const moxel::test::ModelServerStandIn& server)
        : ServingRuntime(BuiltInModel::catalog().front()), base_(server.base()), key_(server.key()) {}
    std::optional<std::string> base() const override { return base_; }
    std::string key() const override { return key_; }

protected:
    std::string complete(const CompletionRequest&, std::stop_token) override { return ""; }

private:
    std::string base_;
    std::string key_;
};

}  // namespace

// Two slashes and a note: the model writes the text, and the writer's note and accept key are
// the keys spent on it.
TEST(AppModelTimeBack, ComposedTextCountsAsANoteAtHalfWeight) {
    moxel::test::TemporaryFolder storage{"time-back-note"};
    std::filesystem::create_directories(storage.path() / "Extensions");
    std::ofstream(storage.path() / "Extensions" / "test.compose.js", std::ios::binary)
        << moxel::test::script("test.compose", "1.0.0", "compose: { instruction: 'Write what the note asks for.' }");
    moxel::test::ModelServerStandIn server{"note-key"};
    server.on(moxel::test::ModelServerStandIn::chat,
              moxel::test::ModelServerStandIn::chatReply({"Thanks so much for lunch, Sam!"}));
    TimeBackRoad road{std::make_shared<ComposingRuntime>(server), storage.path()};
    ExtensionStore& store = road.rig.model->extensions().store();
    ASSERT_TRUE(road.waitFor([&] { return store.loadedFromDisk() && !store.source()->enabled().empty(); }));
    road.rig.model->setUseClipboardContext(false);

    const std::string note = "// thank Sam for lunch";
    road.rig.typeAndAccept("Dear Sam, " + note);
    ASSERT_TRUE(road.waitFor([&] { return road.rig.shown().find("//") == std::string::npos; })) << road.rig.shown();
    ASSERT_EQ(road.rig.shown().rfind("Dear Sam, ", 0), 0u) << road.rig.shown();
    const auto typed = static_cast<int64_t>(graphemes::count(road.rig.shown().substr(std::string("Dear Sam, ").size())));
    road.rig.model->stop();  // judged at once

    EXPECT_FALSE(road.tally(TimeBack::Source::template_)) << "composed text counted as a template's";
    auto tally = road.tally(TimeBack::Source::note);
    ASSERT_TRUE(tally);
    const int64_t keys = static_cast<int64_t>(graphemes::count(note)) + 1;
    EXPECT_EQ(TimeBackRoad::integer(*tally, "count"), 1);
    EXPECT_EQ(TimeBackRoad::integer(*tally, "characters"), typed);
    EXPECT_EQ(TimeBackRoad::integer(*tally, "keys"), keys);
    EXPECT_DOUBLE_EQ(TimeBackRoad::number(*tally, "minutes"), 0.5 * double(std::max<int64_t>(typed - keys, 0)) / 200.0);
}

namespace {

// The desktop as the menu-bar panel sees it: a writer's field that takes what is typed.
class TakingWorkspace final : public PanelWorkspace {
public:
    std::vector<std::string> typed;
    std::optional<std::pair<pid_t, std::string>> frontmost() override { return std::make_pair(pid_t(4242), std::string("Writer")); }
    void field(pid_t pid, std::function<void(std::optional<FieldSnapshot>)> done) override {
        FieldSnapshot f;
        f.pid = pid;
        f.editable = true;
        done(f);
    }
    void activate(pid_t, std::function<void(bool)> done) override { done(true); }
    void type(std::string text, std::optional<StyledText::Placement>, FieldSnapshot, std::function<void(bool)> done) override {
        typed.push_back(text);
        done(true);
    }
    void copy(const std::string&) override {}
};

}  // namespace

// A template chosen in the menu-bar panel spares the writer its prefix, its trigger and a key.
TEST(AppModelTimeBack, ATemplateTypedFromThePanelIsCountedWithThePrefixAndTriggerAsKeys) {
    test::PinnedMoment pinned;
    test::TemporaryFolder folder{"time-back-panel"};
    test::writeText(folder.path() / "MyTemplates.json",
                    TemplatePack::mine({test::makeTemplate("sig", "Thanks,\nNed")}, std::nullopt).encoded());
    moxel::testing::DesktopFakes fakes;
    auto store = std::make_shared<MemoryPreferences>();
    AppModelOptions options;
    options.preferences = store;
    options.runningUnderTests = true;
    fakes.fill(options);
    options.seams.storageRoot = folder.path();
    addDesktopServices(options);
    AppModel model(std::move(options));
    auto workspace = std::make_shared<TakingWorkspace>();
    model.setPanelWorkspace(workspace);
    model.start();
    for (int i = 0; i < 1000 && !model.templates().loaded(); ++i) fakes.queue->runNext();
    ASSERT_TRUE(model.templates().loaded());

    model.panelOpening();
    std::optional<PanelInsertion> outcome;
    model.insertFromPanel("sig", [&](PanelInsertion o) { outcome = o; });
    fakes.queue->drain();
    ASSERT_EQ(outcome, PanelInsertion::typed);
    ASSERT_EQ(workspace->typed, std::vector<std::string>{"Thanks,\nNed"});
    model.stop();  // judged at once

    auto months = store->dictionary(TimeBackRecorder::monthsKey);
    ASSERT_TRUE(months && months->size() == 1 && months->begin()->second.table());
    const PreferenceTable& month = *months->begin()->second.table();
    auto found = month.find(TimeBack::rawValue(TimeBack::Source::template_));
    ASSERT_NE(found, month.end());
    ASSERT_TRUE(found->second.table());
    EXPECT_EQ(TimeBackRoad::integer(*found->second.table(), "count"), 1);
    EXPECT_EQ(TimeBackRoad::integer(*found->second.table(), "characters"), 11);
    EXPECT_EQ(TimeBackRoad::integer(*found->second.table(), "keys"), 5);  // ";sig" and one
}
