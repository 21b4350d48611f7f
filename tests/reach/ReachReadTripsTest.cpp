// The reader in this process against GTK 4's text editor, which answers places only relative to
// its window: a read after a key asks the bus for the editor's process at most once, though each
// place it reads is moved by the process's window.
#include <gtest/gtest.h>
#include <dbus/dbus.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Accessibility/AccessibilityReader.h"
#include "Linux/AtspiReaderPlatform.h"
#include "Platform/MainQueue.h"
#include "reach/ReachDesk.h"
#include "support/SentMessages.h"

// Messages that wait for a reply (support/SentMessages.h), their members kept while `keepTrips`
// is set.
static std::atomic<bool> keepTrips{false};
static std::mutex tripsMutex;
static std::vector<std::string> trips;  // guarded by tripsMutex

static void keepTrip(DBusMessage* m) {
    if (!keepTrips) return;
    const char* member = dbus_message_get_member(m);
    std::lock_guard lock(tripsMutex);
    trips.emplace_back(member ? member : "");
}
static const bool keepingTrips = (sentMessage = keepTrip, true);

namespace moxel::test::reach {
namespace {

// Before, each place read (the caret, the last character, the typed words, the field) asked the
// bus for the editor's process first: six of a read's 23 round trips.
TEST(ReachReadTrips, AReadInGnomeTextEditorAsksForItsProcessOnce) {
    auto app = application("gnome-text-editor");
    ASSERT_TRUE(app);
    ReachDesk desk(*app);
    if (auto problem = desk.startApplication()) GTEST_SKIP() << *problem;
    auto watch = std::make_shared<AXWatch>();
    auto access = std::make_shared<AtspiFieldAccess>(watch);
    auto metrics = makeQtTypefaceMetrics();
    auto events = std::make_shared<AtspiFocusEvents>(access->thread());
    auto main = std::make_shared<ManualMainQueue>();
    AccessibilityReader::Dependencies d;
    d.access = access;
    d.watch = watch;
    d.platform = std::make_shared<AtspiReaderPlatform>(access, events, metrics);
    d.mainQueue = main;
    d.metrics = metrics;
    AccessibilityReader reader(std::move(d));
    // Focused once the reader listens, so that it hears of the focus as the program does.
    ASSERT_TRUE(desk.focusField("")) << "the field could not be focused";
    ASSERT_TRUE(desk.type(typed));
    ASSERT_EQ(desk.textOnce(typed), typed);
    auto read = [&] {
        std::optional<FieldRead> answer;
        reader.read(std::nullopt, {}, nullptr, [&](FieldRead r) { answer = std::move(r); });
        while (!answer) main->runNext();
        return std::move(*answer);
    };
    auto prefixOf = [](const FieldRead& r) { return r.snapshot() ? r.snapshot()->context.prefix : std::string(); };
    std::optional<FieldSnapshot> first;
    for (int i = 0; i < 100 && !first; ++i) {
        auto r = read();
        if (r.snapshot() && prefixOf(r).ends_with(typed)) first = *r.snapshot();
    }
    ASSERT_TRUE(first) << "the field could not be read";
    // A read after a key; the fewest asked of a few counts (a focus event that comes in during a
    // read is looked into on the same bus).
    std::optional<int> fewest;
    std::string all;
    for (int i = 0; i < 4; ++i) {
        const bool letter = i % 2 == 0;
        const std::string expect = letter ? typed + "s" : typed;
        ASSERT_TRUE(desk.key(letter ? "s" : "BackSpace"));
        ASSERT_EQ(desk.textOnce(expect), expect);
        {
            std::lock_guard lock(tripsMutex);
            trips.clear();
        }
        keepTrips = true;
        auto r = read();
        keepTrips = false;
        ASSERT_TRUE(r.snapshot() && prefixOf(r) == expect) << prefixOf(r);
        EXPECT_EQ(r.snapshot()->frame, first->frame);
        std::lock_guard lock(tripsMutex);
        int asked = 0;
        std::string listed;
        for (const auto& member : trips) {
            asked += member == "GetConnectionUnixProcessID";
            listed += "\n  " + member;
        }
        if (!fewest || asked < *fewest) {
            fewest = asked;
            all = listed;
        }
    }
    EXPECT_LE(*fewest, 1) << "the editor's process was asked " << *fewest << " times in one read:" << all;
}

}  // namespace
}  // namespace moxel::test::reach
