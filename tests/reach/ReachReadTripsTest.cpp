// The reader in this process against the reach suite's applications, its questions counted as
// they go out on the bus: a read after a key, the fewest messages of a few reads.
#include <gtest/gtest.h>
#include <dbus/dbus.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "Accessibility/AccessibilityReader.h"
#include "Linux/AtspiReaderPlatform.h"
#include "Platform/MainQueue.h"
#include "reach/ReachDeskOnThread.h"
#include "support/SentMessages.h"

// Messages that wait for a reply (support/SentMessages.h), their members and paths kept while
// `keepTrips` is set.
static std::atomic<bool> keepTrips{false};
static std::mutex tripsMutex;
struct Trip {
    std::string member;
    std::string path;
};
static std::vector<Trip> trips;  // guarded by tripsMutex

static void keepTrip(DBusMessage* m) {
    if (!keepTrips) return;
    const char* member = dbus_message_get_member(m);
    const char* path = dbus_message_get_path(m);
    std::lock_guard lock(tripsMutex);
    trips.push_back({member ? member : "", path ? path : ""});
}
static const bool keepingTrips = (sentMessage = keepTrip, true);

namespace moxel::test::reach {
namespace {

// One application with the reader beside it, its field holding the typed phrase and read once.
class ReadsAfterKeys {
public:
    explicit ReadsAfterKeys(Application app) : desk_(std::move(app), access_->thread()) {}

    // The reason when the application or its field could not be brought up.
    std::optional<std::string> start(const std::string& field) {
        if (auto problem = desk_.startApplication()) return problem;
        auto metrics = makeQtTypefaceMetrics();
        auto events = std::make_shared<AtspiFocusEvents>(access_->thread());
        AccessibilityReader::Dependencies d;
        d.access = access_;
        d.watch = watch_;
        d.platform = std::make_shared<AtspiReaderPlatform>(access_, events, metrics);
        d.mainQueue = main_;
        d.metrics = metrics;
        reader_ = std::make_unique<AccessibilityReader>(std::move(d));
        return focus(field);
    }

    // Another field of the same application brought up as `start` brings up the first.
    std::optional<std::string> focus(const std::string& field) {
        first_.reset();
        // Focused once the reader listens, so that it hears of the focus as the program does.
        if (!desk_.focusField(field)) return "the field could not be focused";
        if (!desk_.type(typed) || desk_.textOnce(typed) != typed) return "the phrase could not be typed";
        for (int i = 0; i < 100 && !first_; ++i) {
            auto r = read();
            if (r.snapshot() && prefixOf(r).ends_with(typed)) first_ = *r.snapshot();
        }
        if (!first_) return "the field could not be read";
        return std::nullopt;
    }

    const FieldSnapshot& first() const { return *first_; }

    // Of four reads, each after a key (a letter, then Backspace), the one with the fewest
    // messages `counted` counts, and every message of it listed (a focus event that comes in
    // during a read is looked into on the same bus). Each read must show the key.
    struct Fewest {
        int counted = 0;
        std::string listed;
    };
    Fewest fewest(const std::function<bool(const Trip&)>& counted,
                  const std::function<void(const FieldSnapshot&)>& check = nullptr) {
        std::optional<Fewest> fewest;
        for (int i = 0; i < 4; ++i) {
            const bool letter = i % 2 == 0;
            const std::string expect = letter ? typed + "s" : typed;
            EXPECT_TRUE(desk_.key(letter ? "s" : "BackSpace"));
            EXPECT_EQ(desk_.textOnce(expect), expect);
            {
                std::lock_guard lock(tripsMutex);
                trips.clear();
            }
            keepTrips = true;
            auto r = read();
            keepTrips = false;
            EXPECT_TRUE(r.snapshot() && prefixOf(r) == expect) << prefixOf(r);
            if (!r.snapshot()) continue;
            if (check) check(*r.snapshot());
            std::lock_guard lock(tripsMutex);
            Fewest now;
            for (const auto& trip : trips) {
                now.counted += counted(trip);
                now.listed += "\n  " + trip.member + " " + trip.path;
            }
            if (!fewest || now.counted < fewest->counted) fewest = now;
        }
        return fewest.value_or(Fewest{1 << 20, "no read"});
    }

private:
    FieldRead read() {
        std::optional<FieldRead> answer;
        reader_->read(std::nullopt, {}, nullptr, [&](FieldRead r) { answer = std::move(r); });
        while (!answer) main_->runNext();
        return std::move(*answer);
    }
    static std::string prefixOf(const FieldRead& r) {
        return r.snapshot() ? r.snapshot()->context.prefix : std::string();
    }

    // The reader's accessibility thread, made first: the desk looks at the application through it.
    std::shared_ptr<AXWatch> watch_ = std::make_shared<AXWatch>();
    std::shared_ptr<AtspiFieldAccess> access_ = std::make_shared<AtspiFieldAccess>(watch_);
    DeskOnReaderThread desk_;
    std::shared_ptr<ManualMainQueue> main_ = std::make_shared<ManualMainQueue>();
    std::unique_ptr<AccessibilityReader> reader_;
    std::optional<FieldSnapshot> first_;
};

// Before, each place read (the caret, the last character, the typed words, the field) asked the
// bus for the editor's process first: six of a read's 23 round trips.
TEST(ReachReadTrips, AReadInGnomeTextEditorAsksForItsProcessOnce) {
    auto app = application("gnome-text-editor");
    ASSERT_TRUE(app);
    ReadsAfterKeys reads(*app);
    if (auto problem = reads.start("")) GTEST_SKIP() << *problem;
    auto fewest = reads.fewest([](const Trip& t) { return t.member == "GetConnectionUnixProcessID"; },
                               [&](const FieldSnapshot& s) { EXPECT_EQ(s.frame, reads.first().frame); });
    EXPECT_LE(fewest.counted, 1) << "the editor's process was asked " << fewest.counted
                                 << " times in one read:" << fewest.listed;
}

// A read after a key in each of `fields` takes no more round trips than `most`. It took more: GTK 4 answers no
// range's extents ("not supported"), and the typed words were then looked for among the
// editor's children, each a round trip, and measured there in vain (17); the word processor,
// the spreadsheet and a browser's fields were asked for their caret and the character at it,
// for an object standing there, in a text that holds none (13, 12, 11).
void expectFewTrips(const std::string& name, const std::vector<std::string>& fields, int most) {
    auto app = application(name);
    ASSERT_TRUE(app);
    ReadsAfterKeys reads(*app);
    for (std::size_t i = 0; i < fields.size(); ++i) {
        const auto& field = fields[i];
        if (auto problem = i == 0 ? reads.start(field) : reads.focus(field)) GTEST_SKIP() << *problem;
        auto fewest = reads.fewest([](const Trip&) { return true; });
        EXPECT_LE(fewest.counted, most) << name << (field.empty() ? "" : " " + field) << ": " << fewest.counted
                                        << " round trips in one read:" << fewest.listed;
    }
}

TEST(ReachReadTripsGnomeTextEditor, AReadMeasuresTheTypedWordsByTheirCharacters) {
    expectFewTrips("gnome-text-editor", {""}, 10);
}
// The word processor's last focus notice names its root pane, which holds no text: the field
// found before is asked first, without asking the pane's states.
TEST(ReachReadTripsWriter, AReadAsksNoCaretOfATextWithoutObjectsNorTheFocusedPanesStates) {
    expectFewTrips("writer", {""}, 10);
}
TEST(ReachReadTripsCalc, AReadAsksNoCaretOfATextWithoutObjects) { expectFewTrips("calc", {""}, 10); }
TEST(ReachReadTripsFirefox, AReadAsksNoCaretOfATextWithoutObjects) { expectFewTrips("firefox", {"area", "edit"}, 10); }

}  // namespace
}  // namespace moxel::test::reach
