// The notice center: where each notice goes by channel, the card's life, the ring, the mascot's
// cool-downs, delayed extension notices and the menu-bar status line with its one-second ticker.
#include <gtest/gtest.h>

#include <deque>
#include <map>

#include "Notices/NoticeCenter.h"
#include "Platform/MemoryPreferences.h"

namespace moxel {
namespace {

using Action = NoticeCenter::Action;
constexpr const char* globe = "\U0001F310";

// Everything the center tells its two receivers, in order.
struct Heard final : NoticeCenter::Shell, NoticeCenter::Owner {
    // One list for both receivers, since make() installs the same object as shell and owner. Tests
    // compare it to check the order between them, such as a redraw before an action.
    std::vector<std::string> calls;
    // Keeps every card, also when a test clears calls; titlesShown() reads from here.
    std::vector<NoticeCenter::MenuNotice> cards;
    std::vector<std::tuple<std::string, std::string, std::optional<Action>>> system;
    void menuNotice(const NoticeCenter::MenuNotice& n) override {
        calls.push_back("menuNotice");
        cards.push_back(n);
    }
    void systemNotice(const std::string& title, const std::string& body, std::optional<Action> action) override {
        calls.push_back("systemNotice");
        system.emplace_back(title, body, action);
    }
    void withdraw(Action a) override { calls.push_back(std::string("withdraw ") + NoticeCenter::rawValue(a)); }
    void reaction(MoxelReaction) override { calls.push_back("reaction"); }
    void ack(const ExtensionAck& a) override { calls.push_back("ack " + a.symbol); }
    void cursor(const std::string& name) override { calls.push_back("cursor " + name); }
    void action(Action a) override { calls.push_back(std::string("action ") + NoticeCenter::rawValue(a)); }
    void menuBarChanged() override { calls.push_back("menuBar"); }
    // Counts exact matches only: "withdraw" alone would not find "withdraw showUpdate".
    int count(const std::string& call) const { return int(std::count(calls.begin(), calls.end(), call)); }
};

// A script's labels, answered at once or held back; each rendering and release noted.
struct Labels final : NoticeCenter::BarLabels {
    // Keyed by label, and given the seconds left. A label without an entry is answered with
    // nullopt, as is one whose function returns it.
    std::map<int64_t, std::function<std::optional<std::string>(int64_t)>> render;
    std::vector<std::pair<int64_t, int64_t>> rendered;  // label, seconds left
    std::vector<int64_t> released;
    void barLabel(int64_t label, int64_t remaining, std::function<void(std::optional<std::string>)> done) override {
        rendered.emplace_back(label, remaining);
        auto found = render.find(label);
        // Answers before barLabel returns, so a test can check the line right after showBars or
        // refreshMenuLine without running the queue.
        done(found == render.end() ? std::nullopt : found->second(remaining));
    }
    void releaseLabel(int64_t label) override { released.push_back(label); }
};

class NoticeCenterTest : public ::testing::Test {
protected:
    // Builds a new center with its own preferences and an empty record, so one test can run
    // several cases. The queue and both clocks are kept, so time runs on between cases and each
    // must take its start from now().
    void make(PreferenceTable stored = {}) {
        center.reset();
        store = std::make_shared<MemoryPreferences>(std::move(stored));
        NoticeCenter::Dependencies d;
        d.preferences = store;
        d.mainQueue = queue;
        d.continuous = ticks;
        d.wall = wall;
        center = std::make_unique<NoticeCenter>(std::move(d));
        heard = std::make_shared<Heard>();
        center->setShell(heard);
        center->setOwner(heard);
    }
    void SetUp() override { make(); }
    // Ends the center while the receivers, clocks and queue are still there.
    void TearDown() override { center.reset(); }

    double now() const { return seconds(wall->now()); }
    // The wall clock and the ticker's clock move on together.
    void pass(double secs) {
        wall->advance(duration(secs));
        ticks->advance(duration(secs));
    }
    // One tick of the running ticker: a second passes and its work runs on the main queue.
    void tick() {
        // A failed ASSERT here leaves only tick(), not the calling test.
        ASSERT_TRUE(center->tickerRunning());
        // The ticker must already be asleep on the clock before time moves; otherwise its sleep
        // could begin after the advance and this second would not wake it.
        ticks->waitForSleepers(1);
        pass(1);
        queue->runNext();
    }
    // The symbol is "bell" throughout, so a ring from this helper reads {"bell", motion}. The
    // delay is in whole seconds, and zero means at once.
    static ExtensionNotice notice(std::string title, int64_t after = 0, std::string message = "body",
                                  std::optional<std::string> motion = std::nullopt) {
        return ExtensionNotice{std::move(title), std::move(message), "bell", after, std::move(motion), std::nullopt};
    }
    std::vector<std::string> titlesShown() const {
        std::vector<std::string> titles;
        for (const auto& card : heard->cards) titles.push_back(card.title);
        return titles;
    }

    std::shared_ptr<ManualMainQueue> queue = std::make_shared<ManualMainQueue>();
    // The two clocks start far apart, so a time taken from the wrong one cannot pass for the right
    // one.
    std::shared_ptr<ManualClock> ticks = std::make_shared<ManualClock>(std::chrono::seconds(1000));
    std::shared_ptr<ManualClock> wall = std::make_shared<ManualClock>(std::chrono::seconds(1700000000));
    std::shared_ptr<MemoryPreferences> store;
    std::unique_ptr<NoticeCenter> center;
    std::shared_ptr<Heard> heard;
};

TEST_F(NoticeCenterTest, ChannelIsReadOnceAndWrittenOnEveryAssignment) {
    // Only the exact lower-case "apple" selects the system channel. "Apple", an unknown word and a
    // missing value all fall back to the menu bar.
    struct Case {
        std::optional<std::string> stored;
        NoticeChannel channel;
    } cases[] = {{"apple", NoticeChannel::system}, {"menu", NoticeChannel::menuBar}, {"Apple", NoticeChannel::menuBar},
                 {"banner", NoticeChannel::menuBar}, {std::nullopt, NoticeChannel::menuBar}};
    for (const auto& c : cases) {
        PreferenceTable stored;
        if (c.stored) stored[NoticeCenter::channelKey] = PreferenceValue(*c.stored);
        make(stored);
        EXPECT_EQ(center->channel(), c.channel) << c.stored.value_or("<none>");
        EXPECT_EQ(store->dictionaryRepresentation(), stored) << "nothing written back";
    }
    make();
    // The store is empty here and menuBar is already the channel, so "menu" can only come from
    // this assignment.
    center->setChannel(NoticeChannel::menuBar);  // the same value is still written
    EXPECT_EQ(store->string(NoticeCenter::channelKey), "menu");
    center->setChannel(NoticeChannel::system);
    EXPECT_EQ(store->string(NoticeCenter::channelKey), "apple");
    EXPECT_EQ(noticeChannel("apple"), NoticeChannel::system);
    // The parser itself reports an unknown word as nullopt; falling back to the menu bar is the
    // center's doing.
    EXPECT_EQ(noticeChannel("Menu"), std::nullopt);
}

TEST_F(NoticeCenterTest, NoticesGoWhereTheChannelSays) {
    const std::string title = std::string("Press ") + globe + " for emoji";
    center->post(title, std::string("Hold ") + globe, "globe", Action::openKeyboardSettings);
    ASSERT_TRUE(center->shown());
    EXPECT_EQ(center->shown()->title, title) << "the card keeps the glyph";
    EXPECT_EQ(center->shown()->action, Action::openKeyboardSettings);
    // A copy, because the next notice replaces the card.
    auto first = *center->shown();
    center->say(title, "", "globe");
    EXPECT_NE(center->shown()->id, first.id) << "every card is a new one";
    EXPECT_FALSE(center->shown()->action);
    EXPECT_EQ(heard->calls, (std::vector<std::string>{"menuNotice", "menuNotice"}));

    // On the system channel the glyph is spelt out, the symbol left behind, the card left alone.
    center->setChannel(NoticeChannel::system);
    center->post(title, std::string("Hold ") + globe, "globe", Action::showUpdate);
    center->say("Plain", "words", "bell");
    ASSERT_EQ(heard->system.size(), 2u);
    EXPECT_EQ(heard->system[0], std::make_tuple(std::string("Press the Globe key for emoji"),
                                                std::string("Hold the Globe key"), std::optional<Action>(Action::showUpdate)));
    EXPECT_EQ(std::get<2>(heard->system[1]), std::nullopt);
    // That card came from say() and has no action. Had the system notice replaced it, showUpdate
    // would be set here.
    EXPECT_FALSE(center->shown()->action) << "the card shown before stays";
    EXPECT_EQ(heard->count("menuBar"), 0);

    // A card whatever the channel; an extension notice keeps the glyph and uses its title as body.
    center->showCard("Refused", "as a card", "bell");
    EXPECT_EQ(center->shown()->title, "Refused");
    // An empty message is what makes the title serve as body. The delay is zero, so it goes out
    // inside deliver, with no ticker needed.
    center->deliver({notice(std::string("Lunch ") + globe, 0, "")}, now(), false);
    EXPECT_EQ(std::get<0>(heard->system.back()), std::string("Lunch ") + globe);
    EXPECT_EQ(std::get<1>(heard->system.back()), std::string("Lunch ") + globe);
}

TEST_F(NoticeCenterTest, TheCardAndTheRingEndAsTheUserActs) {
    // The ring takes its symbol and motion from the notice. It lives apart from the card: the post
    // below replaces the card and the ring stays.
    center->deliver({notice("Done", 0, "x", "bounce")}, now(), false);
    ASSERT_TRUE(center->ring());
    EXPECT_EQ(*center->ring(), (ExtensionAck{"bell", "bounce"}));
    center->post("Update", "ready", "arrow.down.circle", Action::showUpdate);

    // Another action's button leaves card and ring, and still reaches the owner.
    heard->calls.clear();
    // The card carries showUpdate, so nothing on screen changes and no redraw is expected, just
    // the action.
    center->perform(Action::openKeyboardSettings);
    EXPECT_TRUE(center->shown() && center->ring());
    EXPECT_EQ(heard->calls, std::vector<std::string>{"action openKeyboardSettings"});

    // Withdrawing the card's action takes the card, not the ring.
    heard->calls.clear();
    center->withdraw(Action::showUpdate);
    EXPECT_FALSE(center->shown());
    EXPECT_TRUE(center->ring());
    // The order matters: the menu bar is redrawn before the shell is told to withdraw.
    EXPECT_EQ(heard->calls, (std::vector<std::string>{"menuBar", "withdraw showUpdate"}));

    // The card's own button clears both, redraws, then acts.
    center->post("Update", "ready", "arrow.down.circle", Action::showUpdate);
    heard->calls.clear();
    center->perform(Action::showUpdate);
    EXPECT_FALSE(center->shown() || center->ring());
    EXPECT_EQ(heard->calls, (std::vector<std::string>{"menuBar", "action showUpdate"}));

    // Dismissing with nothing shown still redraws; ending no ring calls nothing.
    heard->calls.clear();
    // Of these four calls only dismiss() reports anything; the others have no ring to end or no
    // value to pass on.
    center->dismiss();
    center->stopRing();
    center->acknowledge(std::nullopt);
    center->showCursor(std::nullopt);
    EXPECT_EQ(heard->calls, std::vector<std::string>{"menuBar"});
    center->acknowledge(ExtensionAck{"star", "scale"});
    center->showCursor("pointingHand");
    // The record was not cleared, so the first entry is still the one from dismiss().
    EXPECT_EQ(heard->calls, (std::vector<std::string>{"menuBar", "ack star", "cursor pointingHand"}));
    EXPECT_FALSE(center->ring()) << "an acknowledgement does not ring";
}

// Each kind has its own window, measured on the wall clock. For tookWord 0.1 s is too short and
// 0.25 s is enough.
TEST_F(NoticeCenterTest, ReactionsOfAKindWaitOutTheirCoolDown) {
    struct Step {
        double at;  // seconds since the case began
        MoxelReaction kind;
        bool passes;
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    } cases[] = {
        {"took word twice 0.1 s apart", {{0, MoxelReaction::tookWord, true}, {0.1, MoxelReaction::tookWord, false}}},
        {"took word twice 0.25 s apart", {{0, MoxelReaction::tookWord, true}, {0.25, MoxelReaction::tookWord, true}}},
        {"another kind passes at once", {{0, MoxelReaction::expanded, true}, {0.1, MoxelReaction::refused, true}}},
        {"a dropped one does not extend the window",
         {{0, MoxelReaction::tookAll, true}, {0.5, MoxelReaction::tookAll, false}, {1.0, MoxelReaction::tookAll, true}}},
    };
    for (const auto& c : cases) {
        // A fresh center, so neither windows nor ids carry over from the case before.
        make();
        double start = now();
        int64_t id = 0;
        for (const auto& step : c.steps) {
            wall->set(duration(start + step.at));
            center->react(step.kind);
            // Ids count the reactions let through, starting at 1. A dropped one leaves the last
            // reaction and its id in place, so the id must equal this count after every step.
            if (step.passes) ++id;
            ASSERT_TRUE(center->reaction()) << c.name;
            EXPECT_EQ(center->reaction()->id, id) << c.name << " at " << step.at;
        }
        EXPECT_EQ(heard->count("reaction"), id) << c.name;
    }
}

TEST_F(NoticeCenterTest, DelayedNoticesWaitForTheirTick) {
    // Nothing at all for empty lists.
    center->deliver({}, now(), true);
    center->showBars({}, {}, now(), true);
    EXPECT_TRUE(heard->calls.empty());
    EXPECT_FALSE(center->tickerRunning());

    // Only a delay of exactly zero shows at once. The negative one counts as already due but still
    // waits for the first tick, so "Now" comes out alone.
    center->deliver({notice("Now"), notice("In five", 5, "x", "shake"), notice("Past", -3)}, now(), true);
    EXPECT_EQ(titlesShown(), std::vector<std::string>{"Now"});
    EXPECT_EQ(heard->count("menuBar"), 1) << "once for the batch";
    EXPECT_FALSE(center->ring()) << "the motion plays when the notice shows, not when it waits";
    ASSERT_TRUE(center->tickerRunning());
    tick();
    EXPECT_EQ(titlesShown(), (std::vector<std::string>{"Now", "Past"}));
    // Ticks two to four; "In five" is due on the fifth.
    for (int i = 0; i < 3; ++i) tick();
    EXPECT_EQ(center->pending().size(), 1u);
    tick();  // five seconds after delivery
    EXPECT_EQ(titlesShown(), (std::vector<std::string>{"Now", "Past", "In five"}));
    EXPECT_EQ(*center->ring(), (ExtensionAck{"bell", "shake"}));
    EXPECT_FALSE(center->tickerRunning()) << "nothing left: the ticker ended";
    // One redraw for the delivery and one for each of the five ticks, including those that showed
    // nothing.
    EXPECT_EQ(heard->count("menuBar"), 6) << "every tick redraws";
}

TEST_F(NoticeCenterTest, AtMostEightWaitAndSameTickNoticesShowInArrivalOrder) {
    std::vector<ExtensionNotice> nine;
    // With eight places the ninth, n8, is dropped. "at once" comes after it and still shows,
    // because a notice without delay takes no place.
    for (int i = 0; i < 9; ++i) nine.push_back(notice("n" + std::to_string(i), 10));
    nine.push_back(notice("at once"));
    center->deliver(nine, now(), false);
    EXPECT_EQ(center->pending().size(), 8u);
    EXPECT_EQ(titlesShown(), std::vector<std::string>{"at once"});

    make();
    double t = now();
    center->deliver({notice("A", 10), notice("B", 5)}, t, false);
    // The time is passed in, so no clock has to move: at t + 5 B is due and A, due at t + 10, is
    // not.
    center->fireDue(t + 5);
    EXPECT_EQ(titlesShown(), std::vector<std::string>{"B"});
    make();
    center->deliver({notice("A", 10), notice("B", 5)}, t, false);
    center->fireDue(t + 10);
    // Both are due by now. A arrived first and shows first, though B was due five seconds earlier.
    EXPECT_EQ(titlesShown(), (std::vector<std::string>{"A", "B"}));

    // Without the clock armed nothing fires until asked, and a stop keeps what waits.
    make();
    center->deliver({notice("later", 1)}, now(), false);
    EXPECT_FALSE(center->tickerRunning());
    // Arming the ticker does not replace what waits: both notices are still pending after the
    // stop.
    center->deliver({notice("armed", 1)}, now(), true);
    ASSERT_TRUE(center->tickerRunning());
    center->stop();
    EXPECT_FALSE(center->tickerRunning());
    EXPECT_EQ(center->pending().size(), 2u);
}

TEST_F(NoticeCenterTest, StatusLineShowsTheBarThatExpiresSoonest) {
    auto labels = std::make_shared<Labels>();
    labels->render[7] = [](int64_t left) { return std::optional<std::string>(std::to_string(left) + " s"); };
    std::map<std::string, std::shared_ptr<NoticeCenter::BarLabels>> scripts{{"timer", labels}};
    // A bar with its own text needs no script and carries label -1. One without text gets it from
    // its script by label, here 7 with 10 seconds left.
    center->showBars({ExtensionBar{"timer", "timer", 10, "Tea", std::nullopt, 7},
                      ExtensionBar{"fixed", "cup", 4, "Coffee", "Brewing", -1},
                      ExtensionBar{"gone", "x", 9, "", std::nullopt, 3}},  // its script is not loaded
                     scripts, now(), true);
    ASSERT_TRUE(center->menuLine());
    // "fixed" ends after 4 seconds and "timer" after 10, so the line takes symbol and text from
    // "fixed".
    EXPECT_EQ(*center->menuLine(), (NoticeCenter::MenuBarLine{"cup", "Brewing", "Coffee"}));
    EXPECT_EQ(labels->rendered, (std::vector<std::pair<int64_t, int64_t>>{{7, 10}})) << "first with the full seconds";
    for (int i = 0; i < 4; ++i) tick();
    // The fixed bar expired: the live one shows, rendered again each tick with what is left.
    EXPECT_EQ(*center->menuLine(), (NoticeCenter::MenuBarLine{"timer", "6 s", "Tea"}));
    for (int i = 0; i < 6; ++i) tick();
    EXPECT_FALSE(center->menuLine());
    // Label 7 is given back once, when its bar runs out. Label 3 is not here, as no script was
    // there to take it.
    EXPECT_EQ(labels->released, std::vector<int64_t>{7});
    EXPECT_FALSE(center->tickerRunning());

    // A refresh that yields nothing keeps the text; the time left rounds up and never goes below 0.
    make();
    labels = std::make_shared<Labels>();
    // Gives text for the full 5 seconds only, so every later refresh yields nothing.
    labels->render[1] = [](int64_t left) { return left == 5 ? std::optional<std::string>("start") : std::nullopt; };
    double t = now();
    // No ticker, so time passes only through the values given to refreshMenuLine.
    center->showBars({ExtensionBar{"s", "a", 5, "", std::nullopt, 1}}, {{"s", labels}}, t, false);
    center->refreshMenuLine(t + 2.7);
    EXPECT_EQ(center->menuLine()->title, "start");
    center->refreshMenuLine(t + 9);
    // 5 - 2.7 = 2.3 rounds up to 3, and 5 - 9 = -4 is held at 0.
    EXPECT_EQ(labels->rendered, (std::vector<std::pair<int64_t, int64_t>>{{1, 5}, {1, 3}, {1, 0}}));
}

TEST_F(NoticeCenterTest, AtMostEightBarsAndUnrenderedLabelsAreReleased) {
    auto labels = std::make_shared<Labels>();
    std::vector<ExtensionBar> bars;
    // Labels 0 to 7 fill the eight places and are kept. The ninth bar, label 8, finds no room, and
    // neither does the one with label 42.
    for (int i = 0; i < 9; ++i) bars.push_back(ExtensionBar{"s", "b", 30, "", "bar " + std::to_string(i), int64_t(i)});
    bars.push_back(ExtensionBar{"s", "b", 30, "", std::nullopt, 42});
    center->showBars(bars, {{"s", labels}}, now(), false);
    EXPECT_EQ(labels->released, (std::vector<int64_t>{8, 42})) << "dropped bars give their labels back";

    // A label that renders nothing drops its bar at once; equal dues keep the first taken.
    make();
    labels = std::make_shared<Labels>();
    // No function is set for label 5, so the answer is nullopt: the bar goes and its label is
    // released. The two left both end after 3 seconds, and the earlier in the list wins.
    center->showBars({ExtensionBar{"s", "b", 0, "", std::nullopt, 5}, ExtensionBar{"s", "first", 3, "", "one", -1},
                      ExtensionBar{"s", "second", 3, "", "two", -1}},
                     {{"s", labels}}, now(), true);
    // The -1 of the fixed bars is never released, as it stands for no label.
    EXPECT_EQ(labels->released, std::vector<int64_t>{5});
    EXPECT_EQ(center->menuLine()->symbol, "first");
}

}  // namespace
}  // namespace moxel
