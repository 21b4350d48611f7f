// The marks as the app model wires them: the typo fixer's notes land in the model's field
// notes and a fix put back forgets its note; the road's marks port is the fix mark, which the
// model hides when the writer leaves the fixed word, and whose unplaceable words are told once
// as a notice through the model's notice center.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "App/AppModel.h"
#include "MarkCanvas/FieldMarksReader.h"
#include "Kit/KitRegistration.h"
#include "Platform/MemoryPreferences.h"
#include "Shell/Composition/DesktopServices.h"
#include "accessibility/FakeAccess.h"
#include "appmodel/AppModelFakes.h"

using namespace moxel;

namespace {

struct Rig {
    moxel::testing::DesktopFakes fakes;
    std::unique_ptr<AppModel> model;

    Rig() {
        Kit::registerTypes();
        // A reader whose raw reads find nothing on screen.
        AccessibilityReader::Dependencies d;
        d.platform = fakes.platform;
        d.mainQueue = fakes.queue;
        d.clock = fakes.uptime;
        d.access = std::make_shared<moxel::testing::FakeAccess>();
        fakes.reader = std::make_shared<AccessibilityReader>(std::move(d));
        AppModelOptions options;
        options.preferences = std::make_shared<MemoryPreferences>();
        options.runningUnderTests = true;
        options.desktop = std::make_shared<moxel::testing::RecordingDesktop>();
        fakes.fill(options);
        addDesktopServices(options);
        model = std::make_unique<AppModel>(std::move(options));
    }
};

// Runs the main queue until the check holds (the reader answers from its own queue), for at
// most ten seconds.
bool drainUntil(Rig& rig, const std::function<bool()>& check) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        rig.fakes.queue->drain();
        if (check()) return true;
        std::this_thread::yield();
    }
    return false;
}

TypoFix theFix() {
    TypoFix fix;
    fix.original = "teh ";
    fix.fixed = "the ";
    fix.words = {"teh"};
    fix.changes = {{0, 3, "teh", "the"}};
    return fix;
}

}  // namespace

TEST(MarksAppModel, FixNotesFollowTheFixer) {
    Rig rig;
    const auto& hooks = rig.model->typoChecks().hooks();
    ASSERT_TRUE(hooks.enterNotes && hooks.note);
    hooks.enterNotes(std::make_shared<AccessElement>("field"), 42);
    hooks.note("teh", "the", "I saw ");
    hooks.note("wrod", "word", "I saw the ");
    ASSERT_EQ(rig.model->fieldNotes().notes().size(), 2u);
    EXPECT_EQ(rig.model->fieldNotes().locate("I saw the word").size(), 2u);

    ASSERT_TRUE(rig.model->typos().onPutBack);
    rig.model->typos().onPutBack(theFix());
    ASSERT_EQ(rig.model->fieldNotes().notes().size(), 1u);
    EXPECT_EQ(rig.model->fieldNotes().notes()[0].original, "wrod");
}

TEST(MarksAppModel, FixMarkIsTheRoadsAndGoesWhenTheWriterLeaves) {
    Rig rig;
    FixMarkRoad* road = rig.model->fixMarks();
    ASSERT_TRUE(road);
    road->mark().show({{100, 100, 30, 16}}, theFix(), true, std::nullopt);
    ASSERT_TRUE(road->mark().isShown());
    rig.model->typos().moved();  // the caret moved away
    EXPECT_FALSE(road->mark().isShown());
}

TEST(MarksAppModel, UnplaceableFixIsToldOnceThroughTheNoticeCenter) {
    Rig rig;
    rig.model->notices().setChannel(NoticeChannel::menuBar);
    FieldSnapshot field;
    field.pid = 42;  // the application in front
    field.bundleID = "org.example.mail";
    field.appName = "Mail";
    field.caret = {300, 100, 2, 20};
    field.element = std::make_shared<AccessElement>("field");
    field.context.prefix = "I saw the ";
    // The desktop stand-in measures nothing: the words cannot be placed.
    rig.model->fixMarks()->markFix({{4, 3}}, field, theFix());
    ASSERT_TRUE(drainUntil(rig, [&] { return rig.model->notices().shown().has_value(); }));
    EXPECT_EQ(rig.model->notices().shown()->title, "Moxel fixed a typo in Mail");
    EXPECT_FALSE(rig.model->fixMarks()->mark().isShown());

    // Told once per application: the next fix there measures, finds nothing, and says nothing.
    rig.model->notices().dismiss();
    int measured = 0;
    rig.model->fixMarks()->markFix({{4, 3}}, field, theFix());
    rig.model->reader()->bounds({{0, 1}}, field, [&](std::vector<std::optional<Rect>>) { ++measured; });
    ASSERT_TRUE(drainUntil(rig, [&] { return measured == 1; }));
    EXPECT_FALSE(rig.model->notices().shown().has_value());
}

// The show key held lights the marks of the field in front, let go it puts them out; with this
// application in front nothing is lit.
TEST(MarksAppModel, ShowKeyLightsTheFieldsMarks) {
    Rig rig;
    auto* marks = rig.model->findChild<FieldMarksReader*>("fieldMarks");
    ASSERT_TRUE(marks);
    auto& watcher = rig.model->holdWatcher();
    ASSERT_TRUE(watcher.onShow && watcher.onHide);
    watcher.onShow();
    EXPECT_TRUE(marks->marks().isLit());
    EXPECT_TRUE(marks->pending()) << "the field is read at once";
    watcher.onHide();
    EXPECT_FALSE(marks->marks().isLit());

    rig.fakes.front = 7;  // this application
    watcher.onShow();
    EXPECT_FALSE(marks->marks().isLit());
}

// The notes follow one field: focus in another application's field drops them.
TEST(MarksAppModel, FocusElsewhereDropsTheFieldsNotes) {
    Rig rig;
    rig.model->start();
    const auto& hooks = rig.model->typoChecks().hooks();
    hooks.enterNotes(std::make_shared<AccessElement>("field"), 42);
    hooks.note("teh", "the", "I saw ");
    ASSERT_EQ(rig.model->fieldNotes().notes().size(), 1u);
    ASSERT_TRUE(rig.fakes.focus->deliver);
    rig.fakes.focus->deliver(FocusObserver::Event{FocusObserver::Event::Kind::focused, 43});
    rig.fakes.queue->drain();
    EXPECT_TRUE(rig.model->fieldNotes().notes().empty());
    EXPECT_EQ(rig.model->fieldNotes().pid(), 0);
    rig.model->stop();
}
