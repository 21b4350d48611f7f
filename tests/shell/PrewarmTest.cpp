// Building the Settings and Templates pages ahead of time: the prewarmer's waits for a quiet
// spell on a manual clock, the pages it builds through the real main window (off screen, marked
// as prewarming), and the work that a page only does when it is really shown.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <deque>
#include <map>

#include "App/AppModel.h"
#include "App/AppModelOptions.h"
#include "Kit/BrandFonts.h"
#include "Kit/KitRegistration.h"
#include "Platform/MemoryPreferences.h"
#include "Shell/Composition/DesktopServices.h"
#include "Shell/MainWindow.h"
#include "Shell/TabPrewarmer.h"
#include "support/QtTestApp.h"

namespace moxel {
namespace {

// Handling one event can post another, so the queue is emptied several times. It does not sleep,
// so a Qt timer that is not yet due stays pending.
void settlePrewarm(int rounds = 10) {
    for (int i = 0; i < rounds; ++i) QCoreApplication::processEvents();
}

// A manual clock: `after` queues work at a time; `run` moves the clock and runs what is due.
struct ManualTime final : DelayedWork, InputIdle {
    double now = 0;
    // Counts only delays above zero, so work queued to run straight away is not a wait.
    int waits = 0;
    // Keyed by the clock time at which the work is due. Entries with equal times keep the order
    // they were queued in.
    std::multimap<double, std::function<void()>> due;
    // Input: seconds of quiet as a function of the clock.
    std::function<double(double)> age = [](double) { return 10.0; };

    double inputAge() override { return age(now); }
    // The handle's cancel does nothing, so cancelled work still runs here once its time comes.
    std::shared_ptr<Item> after(double seconds, std::function<void()> work) override {
        if (seconds > 0) ++waits;
        due.emplace(now + seconds, std::move(work));
        struct Kept final : Item {
            void cancel() override {}
        };
        return std::make_shared<Kept>();
    }
    // `until` is a point on the clock, not a duration, so successive calls pass growing values.
    // Each entry is moved out and erased before it is called, because the work may queue more
    // through `after`. Whatever it adds at or before `until` runs in the same call, with `now` set
    // to its own due time.
    void run(double until) {
        while (!due.empty() && due.begin()->first <= until) {
            auto next = due.begin();
            now = next->first;
            auto work = std::move(next->second);
            due.erase(next);
            work();
        }
        now = until;
    }
};

// `built` and `builtAt` run in parallel: the page expected and the clock time of its build. The
// clock starts at 0, so `runFor` is also the time it ends at.
struct Case {
    const char* name;
    std::function<double(double)> age;  // quiet seconds at a time
    MainTab shown;
    double patience;
    double runFor;
    std::vector<MainTab> built;
    std::vector<double> builtAt;
};

TEST(TabPrewarmer, WaitsForAQuietSpellAndSkipsThePageOnScreen) {
    const auto typing = [](double) { return 0.0; };
    // In the case of 10 s of typing, the quiet age is 0 up to 11 and 1 at 11, which is enough for
    // the first page; the second finds the quiet already there, so both are built at 11. Where
    // patience runs out, quiet comes at 130, past the patience of 120, and the clock goes on to
    // 400 to show that nothing is built late.
    Case cases[] = {
        {"quiet at once: both pages, one after the other", [](double) { return 5.0; }, MainTab::write, 120, 1,
         {MainTab::settings, MainTab::templates}, {0, 0}},
        {"the Settings tab on screen", [](double) { return 5.0; }, MainTab::settings, 120, 1, {MainTab::templates}, {0}},
        {"the Templates tab on screen", [](double) { return 5.0; }, MainTab::templates, 120, 1, {MainTab::settings}, {0}},
        {"typing for two minutes: nothing, and Templates is not tried", typing, MainTab::write, 120, 400, {}, {}},
        {"quiet after 10 s of typing", [](double t) { return t < 11 ? 0.0 : t - 10; }, MainTab::home, 120, 400,
         {MainTab::settings, MainTab::templates}, {11, 11}},
        {"patience runs out before the quiet comes", [](double t) { return t < 130 ? 0.0 : 5.0; }, MainTab::home, 120, 400,
         {}, {}},
        {"no patience and no quiet: nothing, and no wait", typing, MainTab::home, 0, 400, {}, {}},
    };
    for (const Case& c : cases) {
        // One object serves as both the input source and the timers, so quiet time and delays are
        // read from the same clock.
        auto time = std::make_shared<ManualTime>();
        time->age = c.age;
        std::vector<MainTab> built;
        std::vector<double> at;
        TabPrewarmer prewarmer(time, time, [&](MainTab tab) {
            built.push_back(tab);
            at.push_back(time->now);
        });
        prewarmer.start([&c] { return c.shown; }, 1, 0.25, c.patience);
        // `start` may only queue work: the clock has not been run yet, so a page built by now
        // would have been built inside the call itself.
        EXPECT_TRUE(built.empty()) << c.name << ": the work starts later, on the main thread";
        time->run(c.runFor);
        EXPECT_EQ(built, c.built) << c.name;
        EXPECT_EQ(at, c.builtAt) << c.name;
        // With no patience, even a single delayed check would be one too many. Only the last case
        // meets this condition.
        if (c.patience <= 0 && c.built.empty()) {
            EXPECT_EQ(time->waits, 0) << c.name;
        }
        // A check that kept queuing itself would leave an entry behind after the last run.
        EXPECT_TRUE(time->due.empty()) << c.name << ": the work ended";
    }
}

// Typing resumes right after the Settings page: the Templates page waits with a patience of its
// own (40 s, then 50 s, each under the 60 s patience though together over it).
TEST(TabPrewarmer, EachPageHasItsOwnPatience) {
    auto time = std::make_shared<ManualTime>();
    int builds = 0;
    // The build count picks the typing schedule, so the first build makes the input busy again
    // until 90. A single patience of 60 counted from the start would have run out before then and
    // left only the build at 40.
    time->age = [&builds](double t) {
        if (builds == 0) return t < 40 ? 0.0 : 5.0;
        return t < 90 ? 0.0 : 5.0;
    };
    std::vector<double> at;
    TabPrewarmer prewarmer(time, time, [&](MainTab) {
        ++builds;
        at.push_back(time->now);
    });
    prewarmer.start([] { return MainTab::home; }, 1, 0.25, 60);
    time->run(400);
    EXPECT_EQ(at, (std::vector<double>{40, 90}));
}

TEST(TabPrewarmer, OnlyTheFirstStartWorks) {
    auto time = std::make_shared<ManualTime>();
    // Quiet comes at 5, so the second start, at 1, falls during the wait and the third, at 10,
    // after both pages are built. Two builds in all means that neither added any.
    time->age = [](double t) { return t < 5 ? 0.0 : 5.0; };
    int builds = 0;
    TabPrewarmer prewarmer(time, time, [&](MainTab) { ++builds; });
    prewarmer.start([] { return MainTab::write; }, 1, 0.25, 120);
    time->run(1);
    prewarmer.start([] { return MainTab::write; }, 1, 0.25, 120);  // while the first still waits
    time->run(10);
    prewarmer.start([] { return MainTab::write; }, 1, 0.25, 120);
    time->run(20);
    EXPECT_EQ(builds, 2);
    EXPECT_TRUE(prewarmer.started());
}

TEST(TabPrewarmer, TheIdleTimeAndTheTimersAreRequired) {
    auto time = std::make_shared<ManualTime>();
    // Each call leaves out one argument only, so the two checks are proved separately.
    EXPECT_THROW(TabPrewarmer(nullptr, time, {}), std::invalid_argument);
    EXPECT_THROW(TabPrewarmer(time, nullptr, {}), std::invalid_argument);
}

// The real main window over a real app model: opening it once onboarding is complete warms the
// two pages off screen, without a warning and without showing anything.
TEST(TabPrewarmer, TheMainWindowWarmsItsPagesOffScreen) {
    testing::qtApp();
    static bool once = [] {
        BrandFonts::registerFonts();
        Kit::registerTypes();
        return true;
    }();
    (void)once;
    auto store = std::make_shared<MemoryPreferences>();
    // The preference is stored before the model is made and the window opened; without it the
    // window opens on the wizard and warms nothing.
    store->set(PreferenceValue(true), "onboardingComplete");
    AppModelOptions options;
    options.preferences = store;
    options.runningUnderTests = true;
    addDesktopServices(options);
    AppModel model(std::move(options));
    QStringList warnings;
    // A Qt message handler is a plain function pointer, so the lambda can't capture `warnings`. It
    // reaches the list through this static pointer instead.
    static QStringList* sink = nullptr;
    sink = &warnings;
    auto previous = qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& text) {
        // Debug and info messages are dropped. Of the rest, only those that concern QML, the
        // window or grabbing are kept, so an unrelated platform warning does not fail the test.
        if (type == QtDebugMsg || type == QtInfoMsg || !sink) return;
        const QString file = context.file ? context.file : "";
        if (file.contains(".qml") || text.contains(".qml") || text.contains("QQuickWindow") || text.contains("grab"))
            *sink << text;
    });
    {
        // The inner scope destroys the window while the handler is still installed, so warnings
        // from its teardown are collected too.
        auto time = std::make_shared<ManualTime>();
        MainWindow window(model, time, time);
        std::vector<QString> warmed;
        QObject::connect(&window, &MainWindow::pageWarmed, [&warmed](const QString& tab) { warmed.push_back(tab); });
        // Counted before `open`, so the one extra window expected later is the main window. An
        // off-screen window left over would make it two.
        const int windowsBefore = int(QGuiApplication::topLevelWindows().size());
        model.setTab(MainTab::settings);
        window.open();
        settlePrewarm();
        time->run(1);
        EXPECT_EQ(warmed, std::vector<QString>{"templates"}) << "Settings is on screen; Templates is warmed";
        EXPECT_EQ(int(QGuiApplication::topLevelWindows().size()), windowsBefore + 1)
            << "the off-screen window is gone once the page is built";
        // A second open does not start again.
        window.open();
        settlePrewarm();
        time->run(5);
        EXPECT_EQ(warmed.size(), 1u);
        // Built directly: the page the main view shows for the tab.
        EXPECT_TRUE(window.prewarm(MainTab::settings));
        // Settings is still the tab on screen: a direct call builds it all the same and reports it
        // through the same signal.
        EXPECT_EQ(warmed.back(), "settings");
    }
    qInstallMessageHandler(previous);
    // The static pointer outlives `warnings`, so it must not keep pointing at the list after the
    // test returns.
    sink = nullptr;
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
}

TEST(TabPrewarmer, TheWizardIsNotWarmed) {
    testing::qtApp();
    // The store is left empty, so onboarding counts as unfinished.
    auto store = std::make_shared<MemoryPreferences>();
    AppModelOptions options;
    options.preferences = store;
    options.runningUnderTests = true;
    addDesktopServices(options);
    AppModel model(std::move(options));
    auto time = std::make_shared<ManualTime>();
    MainWindow window(model, time, time);
    window.open();
    settlePrewarm();
    EXPECT_FALSE(window.prewarmer().started()) << "onboarding is not complete";
    EXPECT_FALSE(window.prewarm(MainTab::settings)) << "the main view is not loaded during the wizard";
}

// A page's seen-only work: none of it in a tree built ahead of time, all of it on screen.
TEST(WhenSeen, WorkRunsOnlyOnAPageReallyShown) {
    testing::qtApp();
    QQmlEngine engine;
    // `tally` and `prewarming` come from the context, not the page. The tally has to outlive the
    // page, since it counts the disappearance that happens while the page is destroyed.
    const QByteArray page = R"(
        import QtQuick
        import "qrc:/ambermoxel/MainView/qml"
        Item {
            id: page
            property int appeared: 0
            property int started: 0
            property var changes: []
            property int value: 1
            property string key: "a"
            WhenSeen {
                value: page.value
                key: page.key
                onAppeared: page.appeared++
                onDisappeared: tally.count++
                onStarted: page.started++
                onChangedFrom: (before, after) => page.changes = page.changes.concat([[before, after]])
            }
        })";
    // When shown, `started` is 2: once on appearing and once when the key goes from "a" to "b".
    // `changes` is 1, for the value going from 1 to 2.
    struct Case {
        const char* name;
        bool warming;
        int appeared, started, changes;
    } cases[] = {
        {"shown", false, 1, 2, 1},
        {"built ahead of time", true, 0, 0, 0},
    };
    for (const Case& c : cases) {
        QQmlComponent counter(&engine);
        counter.setData("import QtQml\nQtObject { property int count: 0 }", QUrl("qrc:/fixture/Tally.qml"));
        std::unique_ptr<QObject> tally(counter.create());
        ASSERT_TRUE(tally);
        // Declared before the item, so the context is destroyed after it and the page's bindings
        // keep their names to the end. Both properties are set before the page is created, because
        // its handlers may run during creation.
        QQmlContext context(engine.rootContext());
        context.setContextProperty("tally", tally.get());
        context.setContextProperty("prewarming", c.warming);
        QQmlComponent component(&engine);
        component.setData(page, QUrl("qrc:/fixture/Page.qml"));
        ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
        std::unique_ptr<QObject> item(component.create(&context));
        ASSERT_TRUE(item) << c.name;
        EXPECT_EQ(item->property("appeared").toInt(), c.appeared) << c.name;
        EXPECT_EQ(item->property("changes").toList().size(), 0) << c.name << ": no call for the first value";
        item->setProperty("value", 2);
        item->setProperty("key", "b");
        item->setProperty("key", "b");  // the same key does not restart
        EXPECT_EQ(item->property("started").toInt(), c.started) << c.name;
        const QVariantList changes = item->property("changes").toList();
        ASSERT_EQ(changes.size(), c.changes) << c.name;
        // The list is empty for the page built ahead of time, so there is no first entry to look
        // at.
        if (!changes.isEmpty()) {
            EXPECT_EQ(changes[0].toList(), (QVariantList{1, 2})) << c.name;
        }
        item.reset();
        // The expected count is that of appearances: a page that never appeared must not report
        // that it disappeared.
        EXPECT_EQ(tally->property("count").toInt(), c.appeared) << c.name << ": the page went";
    }
}

}  // namespace
}  // namespace moxel
