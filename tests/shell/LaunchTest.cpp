/*
 * Runs the application's launch against a made-up machine and checks which steps it takes and in
 * what order. A LaunchBench holds the conditions of the launch, and its Machine and Steps answer
 * the delegate from them and note what it asks for. A test sets the bench up, calls make(), which
 * passes the arguments on, and then applicationDidFinishLaunching(). No wait really sleeps: it
 * becomes a timer in the bench's list, and the launch goes on only when the test runs that timer
 * with fire() or fireAll().
 */
#include <gtest/gtest.h>

#include <deque>

#include "Platform/MemoryPreferences.h"
#include "Shell/ApplicationDelegate.h"

namespace moxel {
namespace {

using namespace std::chrono;

// The launch with every seam and step recorded; timers wait in a list that the test runs.
struct LaunchBench {
    struct Timer {
        double seconds;
        std::function<void()> work;
    };
    std::vector<std::string> arguments{"ambermoxel"};
    // Run in order of arrival, whatever their delays; a delay is only handed back by fire() so
    // that a test can add up the waiting time.
    std::deque<Timer> timers;
    // One list for calls to both Machine and Steps, so a test can compare the order across the
    // two. Questions such as otherCopy() and bootTime() leave no entry, and destinations go to
    // shown instead.
    std::vector<std::string> steps;
    std::vector<std::string> printed;
    std::shared_ptr<MemoryPreferences> defaults = std::make_shared<MemoryPreferences>();
    std::function<bool(int32_t)> processRunning = [](int32_t) { return false; };
    std::function<bool()> otherCopy = [] { return false; };
    std::function<bool()> handOver;  // none: no copy to hand over to
    std::vector<std::vector<std::string>> handedOver;
    std::optional<int64_t> boot = 1765600000;
    bool loginEnabled = false;
    bool onboarded = true;
    // Zero stands for a setup that has not finished, so the default bench gives "tip later".
    double setupFinishedAt = 0;
    double now = 1765700000;
    // Raised before otherCopy is asked, so a test's function can answer by the number of the call:
    // the first call sees 1.
    int otherCopyTests = 0;
    std::optional<LibraryLink> link;
    std::vector<Destination> shown;
    // The last data member, and so the first destroyed, while the bench state that its Machine and
    // Steps refer to is still alive.
    std::unique_ptr<ApplicationDelegate> delegate;

    // The machine and the steps over the bench's state.
    struct Machine final : ApplicationDelegate::Machine {
        // Keeps a reference to the bench, so each call sees the bench's state at that moment and
        // not as it was at make().
        explicit Machine(LaunchBench& b) : b(b) {}
        LaunchBench& b;
        void after(double seconds, std::function<void()> work) override { b.timers.push_back({seconds, std::move(work)}); }
        bool processRunning(int32_t pid) override {
            b.steps.push_back("check " + std::to_string(pid));
            return b.processRunning(pid);
        }
        bool otherCopy() override {
            ++b.otherCopyTests;
            return b.otherCopy();
        }
        std::optional<bool> handOver(const std::vector<std::string>& handed) override {
            // An empty answer says that there is no copy to hand over to, which differs from a
            // hand-over that fails (false). Such an attempt is not recorded.
            if (!b.handOver) return std::nullopt;
            b.handedOver.push_back(handed);
            return b.handOver();
        }
        std::optional<int64_t> bootTime() override { return b.boot; }
        bool loginItemEnabled() override { return b.loginEnabled; }
        void terminate() override { b.steps.push_back("terminate"); }
        void print(const std::string& line) override { b.printed.push_back(line); }
        double nowSince1970() override { return b.now; }
    };
    struct Steps final : ApplicationDelegate::Steps {
        explicit Steps(LaunchBench& b) : b(b) {}
        LaunchBench& b;
        double setupFinishedAt() override { return b.setupFinishedAt; }
        void setGuessTipInFirstWeek(bool on) override { b.steps.push_back(on ? "tip first week" : "tip later"); }
        void applyAppearance() override { b.steps.push_back("appearance"); }
        void forceDark() override { b.steps.push_back("dark"); }
        void startModel() override { b.steps.push_back("start model"); }
        void stopModel() override { b.steps.push_back("stop model"); }
        void openMainWindow() override { b.steps.push_back("open window"); }
        void applyDockPolicy() override { b.steps.push_back("dock policy"); }
        bool onboardingComplete() override { return b.onboarded; }
        void setLibraryLink(const LibraryLink& l) override {
            b.steps.push_back("link " + l.id);
            b.link = l;
        }
        // Kept apart from steps, so opening a destination does not show up in the step lists that
        // the tests compare.
        void show(const Destination& d) override { b.shown.push_back(d); }
    };

    // Set up the arguments before calling this, because they are passed to the delegate here. The
    // reference is valid until the next make() or until delegate is reset.
    ApplicationDelegate& make() {
        delegate = std::make_unique<ApplicationDelegate>(arguments, "app.ambermoxel", defaults,
                                                         std::make_shared<Machine>(*this), std::make_shared<Steps>(*this));
        return *delegate;
    }

    // Runs the oldest timer; answers its delay.
    double fire() {
        EXPECT_FALSE(timers.empty());
        // EXPECT_FALSE notes the failure but lets the code run on, and front() on an empty deque
        // is undefined, so leave with a delay that no real timer has.
        if (timers.empty()) return -1;
        // Taken off the list before it runs: the work may add the next timer to this same list,
        // and a pop afterwards would rely on nothing having changed at the front.
        auto timer = std::move(timers.front());
        timers.pop_front();
        timer.work();
        return timer.seconds;
    }
    // Runs timers until none waits; answers how many ran.
    int fireAll(int limit = 1000) {
        int count = 0;
        // The limit ends a launch that keeps adding timers, so the test fails on its count instead
        // of hanging.
        while (!timers.empty() && count < limit) {
            fire();
            ++count;
        }
        return count;
    }
};

// What a launch with the bench's defaults records: no flags, setup time zero and no other copy.
const std::vector<std::string> plainLaunch{"tip later", "appearance", "start model", "open window"};

TEST(ShellLaunch, TheMachineIsRequired) {
    // The preferences and the steps are null here too, so the exception must come before any of
    // them is used.
    EXPECT_THROW(ApplicationDelegate({"ambermoxel"}, "app.ambermoxel", nullptr, nullptr, nullptr), std::invalid_argument);
}

TEST(ShellLaunch, PlainLaunchRunsTheStartUpStepsInOrder) {
    LaunchBench bench;
    auto& delegate = bench.make();
    delegate.applicationDidFinishLaunching();
    EXPECT_EQ(bench.steps, plainLaunch);
    EXPECT_TRUE(bench.timers.empty());
    EXPECT_TRUE(delegate.started());
    EXPECT_FALSE(delegate.startedInBackground());
    EXPECT_TRUE(delegate.mainWindowOpen());
    EXPECT_FALSE(delegate.loginItemEvent());
    // When the first look finds no other copy, the launch goes straight on without a timer or a
    // second look.
    EXPECT_EQ(bench.otherCopyTests, 1);
    EXPECT_TRUE(bench.printed.empty());

    delegate.applicationWillTerminate();
    // Quitting twice must stop the model only once, as the count below checks.
    delegate.applicationWillTerminate();
    EXPECT_EQ(bench.steps.back(), "stop model");
    EXPECT_EQ(std::count(bench.steps.begin(), bench.steps.end(), "stop model"), 1);
}

TEST(ShellLaunch, PreviewDarkIsForcedAfterTheSavedAppearance) {
    LaunchBench bench;
    bench.arguments.push_back("--preview-dark");
    bench.make().applicationDidFinishLaunching();
    // The flag adds one step between the saved appearance and the model's start; the rest of the
    // plain order is unchanged.
    EXPECT_EQ(bench.steps, (std::vector<std::string>{"tip later", "appearance", "dark", "start model", "open window"}));
}

TEST(ShellLaunch, RelaunchWaitsForTheReplacedCopy) {
    {  // Already gone: starts at the first check, 0.2 s after launch.
        LaunchBench bench;
        // When the flag is given twice the first value counts, and a leading plus is accepted:
        // process 4242 is the one checked, not 7.
        bench.arguments = {"ambermoxel", "--relaunch-after", "+4242", "--relaunch-after", "7"};
        auto& delegate = bench.make();
        delegate.applicationDidFinishLaunching();
        // Not even the process check happens during the launch call itself; it waits for the first
        // timer.
        EXPECT_TRUE(bench.steps.empty());
        EXPECT_EQ(bench.fire(), 0.2);
        EXPECT_EQ(bench.steps.front(), "check 4242");
        EXPECT_TRUE(delegate.started());
    }
    {  // Ends after three checks.
        LaunchBench bench;
        bench.arguments = {"ambermoxel", "--relaunch-after", "4242"};
        int checks = 0;
        // The first three checks answer that the old copy still runs and the fourth that it has
        // gone, which makes four timers in all.
        bench.processRunning = [&](int32_t) { return ++checks < 4; };
        auto& delegate = bench.make();
        delegate.applicationDidFinishLaunching();
        EXPECT_EQ(bench.fireAll(), 4);
        EXPECT_TRUE(delegate.started());
        EXPECT_EQ(std::count(bench.steps.begin(), bench.steps.end(), "terminate"), 0);
    }
    {  // Never ends: the 26th check, about 5.2 s after launch, quits the new copy.
        LaunchBench bench;
        bench.arguments = {"ambermoxel", "--relaunch-after", "4242"};
        bench.processRunning = [](int32_t) { return true; };
        auto& delegate = bench.make();
        delegate.applicationDidFinishLaunching();
        double waited = 0;
        int fired = 0;
        while (!bench.timers.empty()) {
            waited += bench.fire();
            ++fired;
        }
        EXPECT_EQ(fired, 26);
        // 26 waits of 0.2 s make 5.2 s. The tolerance is there because 0.2 has no exact binary
        // form and the sum gathers rounding errors.
        EXPECT_NEAR(waited, 5.2, 1e-9);
        EXPECT_EQ(bench.steps.back(), "terminate");
        EXPECT_EQ(std::count(bench.steps.begin(), bench.steps.end(), "check 4242"), 26);
        EXPECT_FALSE(delegate.started());
        EXPECT_EQ(std::count(bench.steps.begin(), bench.steps.end(), "start model"), 0);
    }
    {  // An unreadable value launches at once.
        // The last value, 4294967296, is 2 to the power 32: too big for the int32_t that
        // processRunning takes, and cut to 32 bits it would become process 0. It must be refused
        // like "abc" and not wrapped.
        for (std::vector<std::string> arguments : {std::vector<std::string>{"ambermoxel", "--relaunch-after"},
                                                   {"ambermoxel", "--relaunch-after", ""},
                                                   {"ambermoxel", "--relaunch-after", "abc"},
                                                   {"ambermoxel", "--relaunch-after", "4294967296"}}) {
            LaunchBench bench;
            bench.arguments = arguments;
            bench.make().applicationDidFinishLaunching();
            EXPECT_TRUE(bench.timers.empty());
            EXPECT_EQ(bench.steps, plainLaunch);
        }
    }
}

TEST(ShellLaunch, SecondCopyWaitsForTheFirstAndOtherwiseQuits) {
    {  // The first copy goes away during the wait.
        LaunchBench bench;
        // Looks 1 to 4 find the other copy and look 5 does not. The first look is made during the
        // launch call, before any timer runs.
        bench.otherCopy = [&] { return bench.otherCopyTests < 5; };
        auto& delegate = bench.make();
        delegate.applicationDidFinishLaunching();
        EXPECT_TRUE(bench.steps.empty());
        bench.fireAll();
        EXPECT_EQ(bench.steps, plainLaunch);
        EXPECT_EQ(bench.otherCopyTests, 5);
        EXPECT_TRUE(delegate.started());
    }
    {  // The first copy stays: twenty waits of 0.1 s, then the new copy quits without starting.
        LaunchBench bench;
        bench.otherCopy = [] { return true; };
        auto& delegate = bench.make();
        delegate.applicationDidFinishLaunching();
        double waited = 0;
        int fired = 0;
        while (!bench.timers.empty()) {
            waited += bench.fire();
            ++fired;
        }
        EXPECT_EQ(fired, 20);
        EXPECT_NEAR(waited, 2.0, 1e-9);
        // Giving up leaves a single step: none of the start-up steps may run in a copy that is
        // about to quit.
        EXPECT_EQ(bench.steps, std::vector<std::string>{"terminate"});
        EXPECT_FALSE(delegate.started());
        delegate.applicationWillTerminate();
        EXPECT_EQ(bench.steps, std::vector<std::string>{"terminate"});  // the model never started
    }
}

TEST(ShellLaunch, BackgroundStartTable) {
    const auto boot = 1765600000;
    struct Case {
        const char* name;
        std::vector<std::string> extra;
        bool loginEnabled;
        std::optional<int64_t> bootTime;
        // What the preferences hold before the launch; empty when nothing was stored.
        std::optional<PreferenceValue> lastBoot;
        bool background;
        bool stored;  // "lastLaunchBoot" holds the boot time afterwards
    };
    const auto at = [](int64_t seconds) { return PreferenceValue(PreferenceDate(std::chrono::seconds(seconds))); };
    // Either flag means a background start whatever the boot times say. Without a flag, the login
    // item must be on, the boot time readable, and the stored boot missing, not a date, or more
    // than 2 s away from the current one. So a stored boot + 2 still counts as the same boot and
    // opens the window, while boot - 3 counts as a new one and stays in the background.
    const Case cases[] = {
        {"plain", {}, false, boot, std::nullopt, false, true},
        {"flag", {"--background"}, false, boot, at(boot), true, true},
        {"login item start", {"--login-item"}, false, boot, at(boot), true, true},
        {"login item, first launch since boot", {}, true, boot, at(boot - 3600), true, true},
        {"login item, never launched", {}, true, boot, std::nullopt, true, true},
        {"login item, same boot", {}, true, boot, at(boot), false, true},
        {"login item, boot within 2 s", {}, true, boot, at(boot + 2), false, true},
        {"login item, boot 3 s apart", {}, true, boot, at(boot - 3), true, true},
        {"login item, stored value not a date", {}, true, boot, PreferenceValue("yesterday"), true, true},
        {"boot unreadable", {}, true, std::nullopt, at(boot - 3600), false, false},
        {"boot unreadable, flag", {"--background"}, true, std::nullopt, std::nullopt, true, false},
    };
    for (const auto& c : cases) {
        LaunchBench bench;
        bench.arguments.insert(bench.arguments.end(), c.extra.begin(), c.extra.end());
        bench.loginEnabled = c.loginEnabled;
        bench.boot = c.bootTime;
        if (c.lastBoot) bench.defaults->set(*c.lastBoot, "lastLaunchBoot");
        auto& delegate = bench.make();
        delegate.applicationDidFinishLaunching();
        EXPECT_EQ(delegate.startedInBackground(), c.background) << c.name;
        EXPECT_EQ(delegate.mainWindowOpen(), !c.background) << c.name;
        // The last step tells the two kinds of start apart: a background start ends with the dock
        // policy where the others open the window.
        EXPECT_EQ(bench.steps.back(), c.background ? "dock policy" : "open window") << c.name;
        auto stored = bench.defaults->object("lastLaunchBoot");
        if (c.stored) {
            ASSERT_TRUE(stored && stored->date()) << c.name;
            // The current boot time replaces the stored one even when the two count as the same
            // boot: a stored boot + 2 becomes boot.
            EXPECT_EQ(*stored->date(), PreferenceDate(std::chrono::seconds(boot))) << c.name;
        } else {
            // With no readable boot time there is nothing to store, so the old value, or its
            // absence, must stay as it was.
            EXPECT_EQ(stored, c.lastBoot) << c.name;
        }
    }
}

TEST(ShellLaunch, GuessTipKnowsTheFirstWeek) {
    struct Case {
        double setupFinishedAt;
        bool firstWeek;
    };
    const double now = 1765700000;
    // A week is 7 * 86400 = 604800 seconds, and its end is not included: 604799 seconds after
    // setup is still the first week, 604800 is not. Zero and negative times count as no finished
    // setup.
    const Case cases[] = {{0, false}, {now - 60, true}, {now - 604799, true}, {now - 604800, false}, {-5, false}};
    for (const auto& c : cases) {
        LaunchBench bench;
        bench.now = now;
        bench.setupFinishedAt = c.setupFinishedAt;
        bench.make().applicationDidFinishLaunching();
        EXPECT_EQ(bench.steps.front(), c.firstWeek ? "tip first week" : "tip later") << c.setupFinishedAt;
    }
}

TEST(ShellLaunch, LibraryLinkFromTheArgumentsOpensTheWindowEvenInTheBackground) {
    LaunchBench bench;
    bench.arguments = {"ambermoxel", "--background", "--library-link", "ambermoxel://library/template-packs/sales"};
    auto& delegate = bench.make();
    delegate.applicationDidFinishLaunching();
    EXPECT_TRUE(delegate.startedInBackground());
    EXPECT_TRUE(delegate.linkWaiting());
    // The link's id is the last part of its address. The link reaches the model after the model
    // has started and before the window opens, and "open window" stands where a background start
    // would otherwise have "dock policy".
    EXPECT_EQ(bench.steps, (std::vector<std::string>{"tip later", "appearance", "start model", "link sales", "open window"}));
    ASSERT_EQ(bench.shown.size(), 1u);
    EXPECT_EQ(bench.shown[0].tab, MainTab::templates);
    ASSERT_TRUE(bench.shown[0].templates);
    EXPECT_EQ(bench.shown[0].templates->scope.kind, TemplateScope::Kind::library);
    // The destination only leads to the library's templates and picks none of them; the id "sales"
    // travels through setLibraryLink.
    EXPECT_FALSE(bench.shown[0].templates->templateID);
}

TEST(ShellLaunch, LinkHandedOverDuringLaunchWinsOverTheArguments) {
    LaunchBench bench;
    bench.arguments = {"ambermoxel", "--background", "--library-link", "ambermoxel://library/extensions/from-args"};
    // Only the first look finds another copy, so the launch is still waiting when openURLs is
    // called below.
    bench.otherCopy = [&] { return bench.otherCopyTests < 2; };  // launch waits once
    auto& delegate = bench.make();
    delegate.applicationDidFinishLaunching();
    // The first address is not a library link and is passed over. The next one is taken, and the
    // third is left unused.
    delegate.openURLs({"https://example.org/", "ambermoxel://library/phrasebooks/handed", "ambermoxel://library/extensions/later"});
    EXPECT_TRUE(delegate.linkWaiting());
    EXPECT_FALSE(delegate.mainWindowOpen());
    bench.fireAll();
    EXPECT_TRUE(delegate.startedInBackground());
    // "link handed" comes first because openURLs gives the link to the model at once, while the
    // start-up steps wait for the timer. The id "from-args" must not appear anywhere, as the link
    // handed over has taken its place.
    EXPECT_EQ(bench.steps, (std::vector<std::string>{"link handed", "tip later", "appearance", "start model", "open window"}));
    ASSERT_EQ(bench.shown.size(), 1u);
    EXPECT_EQ(bench.shown[0].tab, MainTab::addOns);
    EXPECT_EQ(bench.shown[0].addOns, AddOnsSection::phrasebooks);

    // After start-up a link opens the window at once.
    delegate.openURLs({"ambermoxel://library/extensions/after"});
    EXPECT_EQ(bench.steps.back(), "open window");
    EXPECT_EQ(bench.shown.back().addOns, AddOnsSection::extensions);
    delegate.openURLs({"ambermoxel://elsewhere/extensions/x"});
    // Still the two destinations from before: an address whose host is not "library" opens
    // nothing.
    EXPECT_EQ(bench.shown.size(), 2u);
}

// A later start hands its flags and addresses to the copy that runs instead of losing them.
TEST(ShellLaunch, LaterStartsHandTheirFlagsAndLinksToTheRunningCopy) {
    using Args = std::vector<std::string>;
    EXPECT_EQ(ApplicationDelegate::handedOver({"ambermoxel"}), Args{});
    // The result does not follow the order of the arguments: --background comes first although it
    // was given last. --smoke-test is dropped, and the link travels as a bare address without its
    // --library-link flag.
    EXPECT_EQ(ApplicationDelegate::handedOver({"ambermoxel", "--smoke-test", "--library-link", "ambermoxel://library/extensions/a",
                                               "--preview-dark", "--background"}),
              (Args{"--background", "--preview-dark", "ambermoxel://library/extensions/a"}));

    struct Case {
        const char* name;
        Args handed;
        Args steps;
    };
    // The running copy opens its window unless the new start was meant for the background, and a
    // library link opens it even then. An address that is not a library link is ignored, so that
    // start behaves like a bare one.
    const Case cases[] = {
        {"bare start", {}, {"open window"}},
        {"background start", {"--background"}, {}},
        {"login item", {"--login-item"}, {}},
        {"dark preview", {"--preview-dark"}, {"dark", "open window"}},
        {"link in the background", {"--background", "ambermoxel://library/extensions/word-count"},
         {"link word-count", "open window"}},
        {"not a library link", {"https://example.org/"}, {"open window"}},
    };
    for (const auto& c : cases) {
        LaunchBench bench;
        auto& delegate = bench.make();
        delegate.applicationDidFinishLaunching();
        // Drops the steps of the running copy's own launch, leaving only what the second start
        // causes.
        bench.steps.clear();
        delegate.anotherStart(c.handed);
        EXPECT_EQ(bench.steps, c.steps) << c.name;
    }

    // The second copy hands a bare start over too, and still quits.
    LaunchBench bench;
    bench.otherCopy = [] { return true; };
    bench.handOver = [] { return true; };
    bench.make().applicationDidFinishLaunching();
    bench.fireAll();
    // One hand-over holding an empty list, which is not the same as no hand-over: the running copy
    // has to hear of a bare start in order to open its window.
    EXPECT_EQ(bench.handedOver, std::vector<Args>{Args{}});
    EXPECT_EQ(bench.steps, Args{"terminate"});
}

TEST(ShellLaunch, BeforeOnboardingALinkOnlyWaitsInTheModel) {
    LaunchBench bench;
    bench.onboarded = false;
    bench.arguments = {"ambermoxel", "--library-link", "ambermoxel://library/extensions/word-count"};
    bench.make().applicationDidFinishLaunching();
    ASSERT_TRUE(bench.link);
    EXPECT_EQ(bench.link->id, "word-count");
    // The model receives the link, but no destination is shown until onboarding is complete; the
    // window opens all the same.
    EXPECT_TRUE(bench.shown.empty());
    EXPECT_EQ(bench.steps.back(), "open window");
}

TEST(ShellLaunch, SmokeTestPrintsItsLineAndQuitsTwoSecondsLater) {
    LaunchBench bench;
    bench.arguments = {"ambermoxel", "--smoke-test", "--background"};
    auto& delegate = bench.make();
    delegate.applicationDidFinishLaunching();
    EXPECT_EQ(bench.printed, std::vector<std::string>{
                                 "Amber Moxel launch smoke test passed (arm64, native menu bar and main window)."});
    // --background still applies during a smoke test, so the launch ends with the dock policy and
    // opens no window.
    EXPECT_EQ(bench.steps.back(), "dock policy");
    // Quitting is the only work left waiting. It happens in the timer and not in the launch call,
    // which has already run its steps and printed the line.
    ASSERT_EQ(bench.timers.size(), 1u);
    EXPECT_EQ(bench.fire(), 2.0);
    EXPECT_EQ(bench.steps.back(), "terminate");
}

TEST(ShellLaunch, QuitDuringAWaitEndsTheLaunch) {
    LaunchBench bench;
    bench.otherCopy = [] { return true; };
    auto& delegate = bench.make();
    delegate.applicationDidFinishLaunching();
    delegate.applicationWillTerminate();  // SIGTERM while waiting for the other copy
    // The timer of the interrupted wait is still in the list. When it runs it must see that the
    // launch is over: it may neither start the app nor ask for another "terminate", and with no
    // model started there is none to stop.
    bench.fireAll();
    EXPECT_TRUE(bench.steps.empty());
    EXPECT_FALSE(delegate.started());
}

TEST(ShellLaunch, TimersOfAGoneDelegateDoNothing) {
    LaunchBench bench;
    bench.otherCopy = [] { return true; };
    bench.make().applicationDidFinishLaunching();
    // The bench's timers outlive the delegate and their work still runs below, so each has to find
    // out that its delegate is gone before it touches it.
    bench.delegate.reset();
    bench.fireAll();
    EXPECT_TRUE(bench.steps.empty());
}

}  // namespace
}  // namespace moxel
