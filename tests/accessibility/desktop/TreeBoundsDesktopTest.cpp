// Reads that meet a focused list of a million rows (an object that manages its descendants, as
// a spreadsheet's sheet does) and focus events of objects that are no field: the list costs its
// own read only, the reader ends at once at quit, and a transient or hidden object that says it
// is focused keeps the field where it was.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "Accessibility/AccessibilityReader.h"
#include "Accessibility/FocusObserver.h"
#include "DesktopHost.h"
#include "Linux/AtspiReaderPlatform.h"
#include "Platform/Graphemes.h"
#include "Platform/Log.h"
#include "support/SourceTree.h"

namespace moxel {
namespace {

using testing::HostProcess;
using testing::eventually;

constexpr const char* kRows = "1000000";

class TreeBounds : public ::testing::Test {
protected:
    void SetUp() override {
        // Listening before the hosts start: a host learns of listeners as its bridge starts.
        events = std::make_shared<AtspiFocusEvents>();
        gtk = std::make_unique<HostProcess>(MOXEL_GTK_HOST);
        ASSERT_TRUE(gtk->waitReady()) << "the GTK host did not start";
        other = std::make_unique<HostProcess>(MOXEL_GTK_HOST);
        ASSERT_TRUE(other->waitReady()) << "the other host did not start";
        main = std::make_shared<ManualMainQueue>();
        reader = makeDesktopAccessibilityReader(main, {}, events);
    }

    void TearDown() override {
        // The hosts first: a read still walking one of them then ends.
        if (gtk) gtk->stop();
        if (other) other->stop();
        reader.reset();
    }

    // The list of a million rows focused, its application in front.
    void focusSheet() {
        ASSERT_EQ(gtk->send(std::string("sheet ") + kRows, std::chrono::seconds(120)), "ok");
        ASSERT_TRUE(eventually([&] { return gtk->sendJSON("report sheet")["focused"] == true; }));
        ASSERT_TRUE(eventually([&] {
            auto front = reader->frontApplication();
            return front && front->pid == gtk->pid();
        })) << "the list's window never came to the front";
    }

    // A read's answer, waited for at most `tries` × 25 ms.
    std::optional<FieldRead> readWithin(int tries) {
        auto answer = std::make_shared<std::optional<FieldRead>>();
        reader->read(std::nullopt, {}, nullptr, [answer](FieldRead r) { *answer = std::move(r); });
        eventually(
            [&] {
                while (main->runOne()) {
                }
                return answer->has_value();
            },
            tries);
        return *answer;
    }

    std::shared_ptr<AtspiFocusEvents> events;
    std::unique_ptr<HostProcess> gtk;
    std::unique_ptr<HostProcess> other;  // a second application with its fields
    std::shared_ptr<ManualMainQueue> main;
    std::shared_ptr<AccessibilityReader> reader;
};

// Each read is a bounded wait of 20 s: a walk of the list's rows one by one takes many minutes.
TEST_F(TreeBounds, AFocusedListOfAMillionRowsCostsOnlyItsOwnRead) {
    focusSheet();
    if (HasFatalFailure()) return;
    auto first = readWithin(800);
    ASSERT_TRUE(first) << "the read of the focused list never answered";

    // Another application's field reads as ever, at once.
    const std::string text = "Dear Dana, the spring picnic is on";
    ASSERT_EQ(other->send("focus single"), "ok");
    ASSERT_TRUE(other->setText("single", text));
    ASSERT_EQ(other->send("caret single " + std::to_string(graphemes::utf16Units(text))), "ok");
    ASSERT_TRUE(eventually([&] { return other->sendJSON("report single")["focused"] == true; }));
    ASSERT_TRUE(eventually([&] {
        auto front = reader->frontApplication();
        return front && front->pid == other->pid();
    })) << "the other host never came to the front";
    std::string last;
    EXPECT_TRUE(eventually(
        [&] {
            auto r = readWithin(800);
            if (!r) {
                last = "no answer";
                return false;
            }
            if (auto* reason = r->blockedReason()) last = *reason;
            return r->snapshot() && r->snapshot()->context.prefix == text;
        },
        40))
        << last;
}

// A search under way stops at a reset, at a focus change and once its read is not wanted any
// more: within one read, the application's windows are listed before, and none after.
TEST_F(TreeBounds, ASearchStopsAtAResetAndAtAFocusChange) {
    auto access = std::dynamic_pointer_cast<AtspiFieldAccess>(reader->sharedAccess());
    ASSERT_TRUE(access);
    ElementRef app;
    ASSERT_TRUE(eventually([&] { return (app = access->application(gtk->pid())) != nullptr; }));
    auto windows = [&] {
        auto v = access->value(app, AX::children);
        auto* list = valueAs<std::vector<ElementRef>>(v);
        return list ? list->size() : 0;
    };
    struct Case {
        const char* name;
        std::function<void()> interrupt;
    };
    // The focus was last told in the other host: the change below leaves an application.
    ASSERT_TRUE(access->thread()->run<bool>(
        [&] {
            events->received({FocusObserver::Event::Kind::focused, other->pid()});
            return true;
        },
        std::chrono::seconds(20)));
    auto token = std::make_shared<ReadToken>();
    const Case cases[] = {
        {"reset", [&] { reader->reset(); }},
        {"focus change", [&] { events->received({FocusObserver::Event::Kind::focused, gtk->pid()}); }},
        {"the read not wanted any more", [&] { token->cancel(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        struct Seen {
            std::size_t before = 0, after = 0;
            bool interrupted = false;
        };
        auto seen = access->thread()->run<Seen>(
            [&] {
                AtspiFieldAccess::Batch read(*access);
                ReadToken::Scope reading(token.get());
                Seen s;
                s.before = windows();
                c.interrupt();
                s.after = windows();
                s.interrupted = access->interrupted();
                return s;
            },
            std::chrono::seconds(20));
        ASSERT_TRUE(seen);
        EXPECT_GT(seen->before, 0u);
        EXPECT_EQ(seen->after, 0u);
        EXPECT_TRUE(seen->interrupted);
    }
    // The next read searches again.
    auto again = access->thread()->run<std::size_t>(
        [&] {
            AtspiFieldAccess::Batch read(*access);
            return windows();
        },
        std::chrono::seconds(20));
    EXPECT_GT(again.value_or(0), 0u);
}

// Quit while the list's read is under way: the reader and the accessibility thread end within
// a bounded wait (on a walk of every row they would not for minutes).
class TreeBoundsQuit : public TreeBounds {};

TEST_F(TreeBoundsQuit, TheReaderEndsAtOnceWhileAFocusedListIsRead) {
    focusSheet();
    if (HasFatalFailure()) return;
    reader->read(std::nullopt, {}, nullptr, [](FieldRead) {});
    std::promise<void> ended;
    auto done = ended.get_future();
    std::thread quitting([&] {
        reader.reset();
        AtspiThread::shared()->stop();
        ended.set_value();
    });
    bool prompt = done.wait_for(std::chrono::seconds(10)) == std::future_status::ready;
    // Otherwise the host goes, which ends any walk of it.
    if (!prompt) gtk->stop();
    quitting.join();
    EXPECT_TRUE(prompt) << "the reader did not end while the list was read";
}

// Focus events of objects that say they are focused and showing but are no field.
class FocusReality : public ::testing::Test {
protected:
    void SetUp() override {
        Log::setSink([this](Log::Level, std::string_view area, std::string_view message) {
            if (area != "FOCUS") return;
            std::lock_guard lock(mutex_);
            notes_.emplace_back(message);
        });
        events = std::make_shared<AtspiFocusEvents>();
        host = std::make_unique<HostProcess>(MOXEL_QT_HOST);
        ASSERT_TRUE(host->waitReady());
        main = std::make_shared<ManualMainQueue>();
    }
    void TearDown() override {
        if (host) host->stop();
        // No more events, then the log's own place again.
        events.reset();
        Log::setSink({});
    }

    std::vector<std::string> notes() {
        std::lock_guard lock(mutex_);
        return notes_;
    }

    std::shared_ptr<AtspiFocusEvents> events;
    std::unique_ptr<HostProcess> host;
    std::shared_ptr<ManualMainQueue> main;

private:
    std::mutex mutex_;
    std::vector<std::string> notes_;
};

TEST_F(FocusReality, AnObjectWithoutExtentOrInsideAHiddenContainerKeepsTheField) {
    std::vector<FocusObserver::Change> changes;
    FocusObserver observer(events, main);
    observer.accessibilityGranted = true;
    observer.changed = [&](FocusObserver::Change c) { changes.push_back(c); };
    observer.start();
    auto drain = [&] {
        while (main->runOne()) {
        }
    };
    auto count = [&](FocusObserver::Change c) { return std::count(changes.begin(), changes.end(), c); };
    // A program just started drops its events until its bridge knows the listeners: focus moves
    // until one comes.
    std::string field;
    for (int round = 0; round < 20 && field.empty(); ++round) {
        std::string next = round % 2 ? "multi" : "single";
        ASSERT_EQ(host->send("focus " + next), "ok");
        // The window's activation may come first, without the focused object.
        if (eventually([&] {
                drain();
                return count(FocusObserver::Change::app) > 0 && events->lastFocusedElement(host->pid()) != nullptr;
            }, 80))
            field = next;
    }
    ASSERT_FALSE(field.empty()) << "no focus event of the host came";
    ElementRef before = events->lastFocusedElement(host->pid());
    ASSERT_TRUE(before);

    const std::pair<const char*, const char*> phantoms[] = {{"bare", "no extent on screen"},
                                                           {"hidden", "container that is not showing"}};
    for (const auto& [phantom, reason] : phantoms) {
        SCOPED_TRACE(phantom);
        changes.clear();
        std::size_t noted = notes().size();
        ASSERT_EQ(host->send(std::string("phantom ") + phantom), "ok");
        // The event is either noted and dropped, or (wrongly) reported as a move.
        ASSERT_TRUE(eventually([&] {
            drain();
            return notes().size() > noted || count(FocusObserver::Change::element) > 0;
        })) << "the host's focus event never came";
        EXPECT_EQ(count(FocusObserver::Change::element), 0) << "the field was replaced";
        ASSERT_GT(notes().size(), noted);
        EXPECT_NE(notes().back().find("kept the field"), std::string::npos) << notes().back();
        EXPECT_NE(notes().back().find(reason), std::string::npos) << notes().back();
        ElementRef after = events->lastFocusedElement(host->pid());
        ASSERT_TRUE(after);
        EXPECT_EQ(after->identity(), before->identity());
    }

    // A real move still replaces the field, also to a field not yet laid out (no extent yet,
    // as a sheet's cell editor right after the first key).
    for (const std::string next : {std::string(field == "single" ? "multi" : "single"), std::string("unlaid")}) {
        SCOPED_TRACE(next);
        changes.clear();
        std::size_t noted = notes().size();
        ASSERT_EQ(host->send("focus " + next), "ok");
        EXPECT_TRUE(eventually([&] { return drain(), count(FocusObserver::Change::element) == 1; }))
            << (notes().size() > noted ? notes().back() : std::string("no focus event came"));
        ElementRef now = events->lastFocusedElement(host->pid());
        ASSERT_TRUE(now);
        EXPECT_NE(now->identity(), before->identity());
        before = now;
    }
    observer.stop();
}

// A program whose accessibility thread is held at its start (a slow bus on a busy machine) past
// the time it gives the thread to start listening still hears the focus once the thread is free.
TEST_F(FocusReality, ListeningTakenUpLateStillHearsTheFocus) {
    auto thread = AtspiThread::shared();
    thread->post([] { std::this_thread::sleep_for(std::chrono::milliseconds(300)); });
    auto late = std::make_shared<AtspiFocusEvents>(thread, std::chrono::milliseconds(20));
    bool heard = false;
    for (int round = 0; round < 20 && !heard; ++round) {
        ASSERT_EQ(host->send(round % 2 ? "focus multi" : "focus single"), "ok");
        heard = eventually([&] { return late->lastFocusedElement(host->pid()) != nullptr; }, 80);
    }
    EXPECT_TRUE(heard) << "no focus event of the host was heard";
}

// Started over an application already in front (no focus event seen yet): a transient object
// of that application that says it is focused is judged as any move inside it, and keeps the
// field rather than counting as another application come to the front.
TEST_F(FocusReality, StartedOverTheApplicationInFrontItsTransientObjectKeepsTheField) {
    // The host's bridge delivers events once it knows a listener: focus moves until one comes.
    bool delivered = false;
    for (int round = 0; round < 20 && !delivered; ++round) {
        ASSERT_EQ(host->send(round % 2 ? "focus multi" : "focus single"), "ok");
        delivered = eventually([&] { return events->lastFocusedElement(host->pid()) != nullptr; }, 80);
    }
    ASSERT_TRUE(delivered) << "no focus event of the host came";
    // Now the program starts, with the host's field in focus (its listener in place before the
    // first one goes, so that the host's bridge sends on).
    auto started = std::make_shared<AtspiFocusEvents>();
    events = started;
    std::vector<FocusObserver::Change> changes;
    FocusObserver observer(events, main);
    observer.accessibilityGranted = true;
    observer.changed = [&](FocusObserver::Change c) { changes.push_back(c); };
    observer.start();
    auto drain = [&] {
        while (main->runOne()) {
        }
    };

    const std::pair<const char*, const char*> phantoms[] = {{"bare", "no extent on screen"},
                                                           {"hidden", "container that is not showing"}};
    for (const auto& [phantom, reason] : phantoms) {
        SCOPED_TRACE(phantom);
        changes.clear();
        std::size_t noted = notes().size();
        ASSERT_EQ(host->send(std::string("phantom ") + phantom), "ok");
        ASSERT_TRUE(eventually([&] {
            drain();
            return notes().size() > noted || !changes.empty();
        })) << "the host's focus event never came";
        EXPECT_TRUE(changes.empty()) << "the field was replaced";
        ASSERT_GT(notes().size(), noted);
        EXPECT_NE(notes().back().find("kept the field"), std::string::npos) << notes().back();
        EXPECT_NE(notes().back().find(reason), std::string::npos) << notes().back();
        EXPECT_EQ(events->lastFocusedElement(host->pid()), nullptr);
    }
    observer.stop();
}

}  // namespace
}  // namespace moxel
