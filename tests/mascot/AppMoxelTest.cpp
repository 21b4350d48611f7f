// The mascot of the application's own state: its mood by precedence (paused, a load under way,
// a load just ended with a model ready, ready), the reactions it replays for their duration, and
// the same state in the real program: fed by the app model's pause, its inference center and its
// notice center, worn by the figure in the tray panel's head. A taken suggestion goes to the
// practice editor's mascot, not to the tray's.
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include "App/AppModel.h"
#include "AppIcon/AppIconChoice.h"
#include "Inference/InferenceCenter.h"
#include "Pipeline/SuggestionPipeline.h"
#include "Mascot/AppMoxelState.h"
#include "Mascot/MoxelPictures.h"
#include "Mascot/WritingMoxel.h"
#include "Notices/NoticeCenter.h"
#include "Panel/MenuBarPanel.h"
#include "Platform/Clock.h"
#include "Platform/MemoryPreferences.h"
#include "Scheduling/DelayedWork.h"
#include "Shell/Composition/DesktopServices.h"
#include "kit/KitScene.h"
#include "support/QmlLint.h"
#include "support/SourceTree.h"
#include "write/WriteRig.h"
#include "App/AppModelOptions.h"

namespace moxel {
namespace {

// Puts the state over three plain booleans and a hand-driven clock. Writing a boolean changes
// nothing by itself: the state hears of it when update() is called, and timed changes come when
// pass() runs the delayed work. The callbacks hold this rig's address, so a rig must stay where it
// was built.
struct MoxelRig {
    bool paused = false, loading = false, ready = false;
    // Starting at 50 s rather than 0 makes a reaction's start, given in milliseconds, a
    // recognisable 50'000 that can't be mixed up with an unset value.
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>(std::chrono::seconds(50));
    // The delayed work and the state share one clock, so a wait ends at exactly the time the state
    // reads. Declared before the state, both are destroyed after it.
    std::shared_ptr<ClockDelayedWork> work = std::make_shared<ClockDelayedWork>(clock);
    std::unique_ptr<AppMoxelState> moxel;
    int moodChanges = 0;
    explicit MoxelRig(bool loadingAtStart = false) {
        // Set before the state is built, so that a load already under way is what it finds first
        // and not a change it sees later.
        loading = loadingAtStart;
        moxel = std::make_unique<AppMoxelState>(
            AppMoxelState::Readings{[this] { return paused; }, [this] { return loading; }, [this] { return ready; }},
            nullptr, work, clock);
        // Connected after construction, so the mood the state starts with isn't counted.
        QObject::connect(moxel.get(), &AppMoxelState::moodChanged, [this] { ++moodChanges; });
    }
    // Moves the clock first and then runs what has come due by the new time; the other way round,
    // work due within this step would wait for the next call.
    void pass(double seconds) {
        clock->advance(duration(seconds));
        work->runDue();
    }
    std::string mood() const { return moxel->moodName().toStdString(); }
};

TEST(AppMoxel, MoodFollowsThePauseTheLoadingAndAFinishedLoad) {
    // Each step changes the inputs (then the model tells the state) or lets time pass.
    struct Step {
        const char* what;
        std::function<void(MoxelRig&)> act;
        const char* mood;
    };
    // Builds a step that writes one input, picked by member pointer, and tells the state. The
    // values are captured by copy because the steps run long after this call has returned.
    auto set = [](bool MoxelRig::*field, bool value) {
        return [field, value](MoxelRig& r) {
            r.*field = value;
            r.moxel->update();
        };
    };
    // No update() here: a mood that changes in such a step was changed by the delayed work alone.
    auto pass = [](double s) { return [s](MoxelRig& r) { r.pass(s); }; };
    // Ready is written before the single update(), because the state chooses between done and
    // ready at the moment it sees the loading end.
    auto finish = [](bool ready) {
        return [ready](MoxelRig& r) {
            r.ready = ready;
            r.loading = false;
            r.moxel->update();
        };
    };
    // Each step names the mood expected right after it. In the last story the loads end at 50 s
    // and 51 s; the first wait turns the mood ready at 52 s, and the second finds nothing left to
    // change at 53 s.
    const std::vector<std::pair<const char*, std::vector<Step>>> stories = {
        {"a load that ends ready is done for 2 s",
         {{"load", set(&MoxelRig::loading, true), "working"},
          {"ends ready", finish(true), "done"},
          {"1.9 s on", pass(1.9), "done"},
          {"2 s on", pass(0.1), "ready"}}},
        {"a failed load never shows done",
         {{"load", set(&MoxelRig::loading, true), "working"}, {"ends not ready", finish(false), "ready"}}},
        {"the pause overrides a load and resuming shows it again",
         {{"load", set(&MoxelRig::loading, true), "working"},
          {"pause", set(&MoxelRig::paused, true), "paused"},
          {"resume", set(&MoxelRig::paused, false), "working"}}},
        {"the pause overrides done, which still ends on time",
         {{"load", set(&MoxelRig::loading, true), "working"},
          {"ends ready", finish(true), "done"},
          {"pause", set(&MoxelRig::paused, true), "paused"},
          {"resume", set(&MoxelRig::paused, false), "done"},
          {"2 s on", pass(2), "ready"}}},
        {"a ready model that only turns ready again is no finished load",
         {{"ready", set(&MoxelRig::ready, true), "ready"}}},
        // The first wait is not cancelled by a second load: it ends done at its own 2 s.
        {"two loads within 2 s",
         {{"load", set(&MoxelRig::loading, true), "working"},
          {"ends ready", finish(true), "done"},
          {"1 s on", pass(1), "done"},
          {"load again", set(&MoxelRig::loading, true), "working"},
          {"ends ready", finish(true), "done"},
          {"first wait over", pass(1), "ready"},
          {"second wait over", pass(1), "ready"}}},
    };
    for (const auto& [story, steps] : stories) {
        // A new rig for each story, so that no wait or input carries over from the one before.
        MoxelRig rig;
        // The ready input is still false here: ready is also the mood when there is neither a
        // pause, a load nor a finished load to show.
        EXPECT_EQ(rig.mood(), "ready") << story;
        for (const auto& step : steps) {
            step.act(rig);
            EXPECT_EQ(rig.mood(), step.mood) << story << ": " << step.what;
        }
    }
}

TEST(AppMoxel, ALoadUnderWayAtTheStartIsNoChange) {
    MoxelRig rig(true);
    EXPECT_EQ(rig.mood(), "working");
    rig.ready = true;
    rig.moxel->update();  // loading unchanged: nothing ended
    EXPECT_EQ(rig.mood(), "working");
    rig.loading = false;
    rig.moxel->update();
    EXPECT_EQ(rig.mood(), "done");
    // The one change is working to done. No time passes in this test, so the wait that ends done
    // never runs.
    EXPECT_EQ(rig.moodChanges, 1);
}

TEST(AppMoxel, ReplaysEachReactionForItsDurationAndLeavesANewerOne) {
    MoxelRig rig;
    // Counts starts and ends alike, as both change the reaction.
    int announced = 0;
    QObject::connect(rig.moxel.get(), &AppMoxelState::reactionChanged, [&] { ++announced; });
    // An empty kind together with a start of -1 stands for no reaction.
    EXPECT_EQ(rig.moxel->reactionKind(), "");
    EXPECT_EQ(rig.moxel->reactionStart(), -1);

    rig.moxel->reacted(MoxelReaction::expanded);
    EXPECT_EQ(rig.moxel->reactionKind(), "expanded");
    EXPECT_DOUBLE_EQ(rig.moxel->reactionStart(), 50'000);
    rig.pass(0.3);
    rig.moxel->reacted(MoxelReaction::refused);  // within the first one's 0.8 s
    const double second = rig.moxel->reactionStart();
    EXPECT_DOUBLE_EQ(second, 50'300);
    // 0.3 s + 0.5 s reaches the first one's 0.8 s. Its end comes due now and has to notice that a
    // newer reaction has taken its place.
    rig.pass(0.5);  // the first one's time is up: the second stays
    EXPECT_EQ(rig.moxel->reactionKind(), "refused");
    EXPECT_DOUBLE_EQ(rig.moxel->reactionStart(), second);
    rig.pass(0.1);  // 0.6 s after the second
    EXPECT_EQ(rig.moxel->reactionKind(), "");
    EXPECT_EQ(rig.moxel->reactionStart(), -1);
    // Two starts and the second one's end. The first one's outdated end announces nothing.
    EXPECT_EQ(announced, 3);

    // The same kind again is a reaction of its own, with its own start.
    rig.moxel->reacted(MoxelReaction::tookAll);
    rig.pass(0.9);
    EXPECT_EQ(rig.moxel->reactionKind(), "");
    rig.moxel->reacted(MoxelReaction::tookAll);
    EXPECT_EQ(rig.moxel->reactionKind(), "tookAll");
    // The clock has moved 0.3 + 0.5 + 0.1 + 0.9 s by now, so this start lies 1.5 s after the
    // second reaction's.
    EXPECT_GT(rig.moxel->reactionStart(), second);
    // Reactions and moods are separate: replaying one leaves the other alone.
    EXPECT_EQ(rig.moodChanges, 0);
}

// ---- In the real program

struct ModelRig {
    // Filled by the adjustPorts seam when the model sets up its pipeline, and null until then; a
    // test that uses it asserts it first.
    std::shared_ptr<FeedbackPort> feedback;
    std::unique_ptr<AppModel> model;
    ModelRig() {
        kittest::kitApp();
        Mascot::registerTypes();
        AppModelOptions options;
        options.preferences = std::make_shared<MemoryPreferences>();
        options.runningUnderTests = true;
        addDesktopServices(options);
        options.seams.adjustPorts = [this](SuggestionPipeline::Ports& ports) { feedback = ports.feedback; };
        model = std::make_unique<AppModel>(std::move(options));
    }
    // Inference is stopped while the model is still whole, and only then is the model let go.
    ~ModelRig() {
        model->inference().stop();
        model.reset();
    }
    std::string mood() const { return model->appMoxel().moodName().toStdString(); }
};

TEST(AppMoxel, TheAppModelFeedsItsOwnFromThePauseTheInferenceCenterAndTheNotices) {
    ModelRig rig;
    AppModel& model = *rig.model;
    EXPECT_EQ(model.property("appMoxel").value<QObject*>(), &model.appMoxel());
    EXPECT_EQ(rig.mood(), "ready");

    model.setPaused(true);
    EXPECT_EQ(rig.mood(), "paused");
    model.inference().setLoading(true);
    EXPECT_EQ(rig.mood(), "paused");
    model.setPaused(false);
    EXPECT_EQ(rig.mood(), "working");
    // Ready goes first: if loading ended before it, the load would count as failed and done would
    // never show.
    model.inference().setReady(true);
    model.inference().setLoading(false);
    EXPECT_EQ(rig.mood(), "done");
    // This model runs on real time, so the 2 s of done are waited out by polling, with room for a
    // slow machine.
    EXPECT_TRUE(writetest::eventually([&] { return rig.mood() == "ready"; }, std::chrono::seconds(10)));

    // A reaction the notice center accepts reaches the state; one within its cool-down does not.
    model.notices().react(MoxelReaction::expanded);
    EXPECT_EQ(model.appMoxel().reactionKind(), "expanded");
    const double start = model.appMoxel().reactionStart();
    // Both are milliseconds on the clock the pictures are drawn by; the 5000 allows for slow steps
    // in between.
    EXPECT_NEAR(start, MoxelPictures::shared().now(), 5000);
    model.notices().react(MoxelReaction::expanded);
    // An accepted repeat would have taken a new start, so an unchanged one shows that the second
    // was dropped.
    EXPECT_EQ(model.appMoxel().reactionStart(), start);
    EXPECT_TRUE(writetest::eventually([&] { return model.appMoxel().reactionKind().isEmpty(); }, std::chrono::seconds(10)));

    // It wears the picked icon's look.
    model.iconChoice().pickId("AppIconNinja");
    EXPECT_EQ(model.appMoxel().wearing(), "AppIconNinja");
}

TEST(AppMoxel, ATakenSuggestionIsThePracticeMascotsAndOtherReactionsTheNoticeCenters) {
    ModelRig rig;
    AppModel& model = *rig.model;
    ASSERT_TRUE(rig.feedback);
    struct Case {
        MoxelReaction kind;
        const char* practice;  // the practice mascot's reaction after it
        const char* tray;      // the tray mascot's
    };
    // The cases run in order on one model with no waiting between them, so the practice mascot
    // still shows tookAll in the last two rows, where only the tray's reacts.
    const Case cases[] = {
        {MoxelReaction::tookWord, "tookWord", ""},
        {MoxelReaction::tookAll, "tookAll", ""},
        {MoxelReaction::expanded, "tookAll", "expanded"},
        {MoxelReaction::refused, "tookAll", "refused"},
    };
    for (const auto& c : cases) {
        rig.feedback->react(c.kind);
        EXPECT_EQ(model.writingMoxel().reactionKind().toStdString(), c.practice) << c.practice;
        EXPECT_EQ(model.appMoxel().reactionKind().toStdString(), c.tray) << c.tray;
    }
    // The taken ones never reached the notice center.
    ASSERT_TRUE(model.notices().reaction());
    // Expanded and refused make two; had the taken ones been passed on as well, the count would
    // stand higher.
    EXPECT_EQ(model.notices().reaction()->id, 2);
}

TEST(AppMoxel, TheTrayPanelsHeadShowsItAtTheMenuBarPlace) {
    ModelRig rig;
    // Collecting starts before the engine exists, so that messages from loading the view are
    // caught too.
    kittest::Messages messages;
    QQmlEngine engine;
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/ambermoxel/Panel/qml/MenuBarPanel.qml")));
    std::unique_ptr<QQuickWindow> window(qobject_cast<QQuickWindow*>(component.create()));
    // Null when the component failed to load or its root is not a window; the component's own
    // error text tells which.
    ASSERT_TRUE(window) << component.errorString().toStdString();
    MenuBarPanel panel(panelHostOf(*rig.model), {}, false);
    window->setProperty("panel", QVariant::fromValue<QObject*>(&panel));
    window->show();
    ASSERT_TRUE(writetest::eventually([&] { return window->isExposed(); }, std::chrono::seconds(5)));
    kittest::settle();
    auto* figure = kittest::Scene::find(window->contentItem(), "app-moxel");
    ASSERT_TRUE(figure);
    EXPECT_EQ(figure->property("place").toString(), "menuBar");
    EXPECT_DOUBLE_EQ(figure->implicitWidth(), 42);
    EXPECT_EQ(figure->property("label").toString(), "");  // passed by, as decoration
    EXPECT_EQ(figure->property("mood").toString(), "ready");
    rig.model->setPaused(true);
    EXPECT_EQ(figure->property("mood").toString(), "paused");
    rig.model->notices().react(MoxelReaction::refused);
    EXPECT_EQ(figure->property("reactionKind").toString(), "refused");
    rig.model->iconChoice().pickId("AppIconEnterprise");
    EXPECT_EQ(figure->property("wearing").toString(), "AppIconEnterprise");
    // The title and status leave room for it and the switch.
    auto* status = kittest::Scene::find(window->contentItem(), "panel-status");
    ASSERT_TRUE(status);
    // The figure's right edge and the status's left edge are compared in scene coordinates, with
    // 10 points wanted between them and half a point allowed for rounding: a figure ending at 60
    // needs the status at 69.5 or further.
    EXPECT_LE(figure->mapToScene({figure->width(), 0}).x() + 10, status->mapToScene({0, 0}).x() + 0.5);
    // The panel was declared after the window and would be destroyed first, leaving the view bound
    // to an object that is gone. Closing the window here avoids that and lets messages from its
    // teardown count below.
    window.reset();
    QStringList mine;
    for (const auto& m : messages.all())
        if (m.contains("qml", Qt::CaseInsensitive)) mine << m;
    EXPECT_TRUE(mine.isEmpty()) << mine.join('\n').toStdString();
}

// Typing in the scratchpad closes its mascot's eyes; taking the grey suggestion opens them at
// once and records the take.
TEST(AppMoxel, ThePracticeEditorTellsItsMascotOfKeysAndTakes) {
    writetest::WriteRig rig({" lovely", " spring", " flowers."});
    ASSERT_TRUE(writetest::eventually([&] { return rig.model->inference().ready(); })) << "the stand-in never got ready";
    WritingMoxel& moxel = rig.model->writingMoxel();
    EXPECT_FALSE(moxel.eyesClosed());
    rig.type("What a");
    // Checked with no wait, as the eyes close with the key itself and not with the suggestion that
    // follows.
    EXPECT_TRUE(moxel.eyesClosed());
    ASSERT_TRUE(writetest::eventually([&] { return rig.view()->hasGuess(); })) << "no grey suggestion was drawn";
    rig.tab();
    ASSERT_TRUE(writetest::eventually([&] { return !moxel.reactionKind().isEmpty(); }));
    // One Tab takes the first word and not the whole suggestion, hence tookWord rather than
    // tookAll.
    EXPECT_EQ(moxel.reactionKind(), "tookWord");
    EXPECT_FALSE(moxel.eyesClosed());
    EXPECT_FALSE(rig.model->notices().reaction()) << "the tray's mascot does not react to a take";
}

TEST(AppMoxel, ItsViewPassesTheLinter) {
    // The skip returns from the test, so a machine without the linter reports it as skipped and
    // not as passed.
    if (!test::qmlLintInstalled()) GTEST_SKIP() << "qmllint is not installed";
    EXPECT_EQ(test::qmlLintFindings(test::programViews({"Mascot/qml/AppMoxel.qml"})), "");
}

}  // namespace
}  // namespace moxel
