// The accessibility reader against real text fields of our Qt and GTK host programs: snapshots
// agree with what each host reports of its field, password fields are refused without being
// read, focus changes are reported, and a read asks the host only a few questions.
#include <gtest/gtest.h>
#include <dbus/dbus.h>

#include <atomic>

#include <chrono>
#include <cmath>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <thread>
#include <utility>
#include <vector>

#include "Accessibility/AccessibilityReader.h"
#include "Accessibility/FocusObserver.h"
#include "Platform/Graphemes.h"
#include "DesktopHost.h"
#include "DesktopTools.h"
#include "Linux/AtspiThread.h"
#include "Linux/AtspiReaderPlatform.h"
#include "support/SentMessages.h"
#include "support/SourceTree.h"

// Last: Xlib's macros would clash with the headers above.
#include <X11/Xlib.h>

// Messages that wait for a reply, counted (support/SentMessages.h). While `keepTrips` is set,
// each message's member and object path are kept in `trips` too.
static std::atomic<long> roundTrips{0};
static std::atomic<bool> keepTrips{false};
static std::mutex tripsMutex;
static std::vector<std::pair<std::string, std::string>> trips;  // guarded by tripsMutex

static void countTrip(DBusMessage* m) {
    ++roundTrips;
    if (!keepTrips) return;
    const char* member = dbus_message_get_member(m);
    const char* path = dbus_message_get_path(m);
    std::lock_guard lock(tripsMutex);
    trips.emplace_back(member ? member : "", path ? path : "");
}
static const bool countingTrips = (sentMessage = countTrip, true);

namespace moxel {
namespace {

using testing::DesktopHost;
using testing::HostProcess;
using testing::eventually;
using testing::xdotool;

std::string describe(const FieldRead& r) {
    if (auto* reason = r.blockedReason()) return "blocked: " + *reason;
    if (r.canvasHost()) return "canvas";
    return "ready";
}

class ReaderDesktop : public DesktopHost {
protected:
    // The reader opens the accessibility bus itself. Its focus listener is registered before the
    // host starts: a host that is already running learns of a new listener through the registry
    // a moment later, and a listener registered while its bridge is still starting can be missed,
    // so that it sends no focus events at all.
    void start(const char* program) {
        events = std::make_shared<AtspiFocusEvents>();
        launch(program);
        if (HasFatalFailure()) return;
        main = std::make_shared<ManualMainQueue>();
        reader = makeDesktopAccessibilityReader(main, {}, events);
        platform = std::dynamic_pointer_cast<AtspiReaderPlatform>(reader->platform());
        ASSERT_TRUE(platform);
    }

    void TearDown() override {
        reader.reset();
        DesktopHost::TearDown();
    }

    FieldRead read() {
        std::optional<FieldRead> answer;
        reader->read(std::nullopt, {}, nullptr, [&](FieldRead r) { answer = std::move(r); });
        while (!answer) main->runNext();
        return std::move(*answer);
    }

    // Focuses a field, fills it and puts the caret at `caret`; waits until the host is in front.
    void prepare(const std::string& field, const std::string& text, int64_t caret) {
        ASSERT_EQ(host->send("focus " + field), "ok");
        ASSERT_TRUE(host->setText(field, text));
        ASSERT_EQ(host->send("caret " + field + " " + std::to_string(caret)), "ok");
        ASSERT_TRUE(eventually([&] { return host->sendJSON("report " + field)["focused"] == true; }));
        ASSERT_TRUE(eventually([&] {
            auto front = reader->frontApplication();
            return front && front->pid == host->pid();
        })) << "the host never came to the front";
    }

    // A ready read whose text agrees with the host's field.
    FieldSnapshot readyRead(const std::string& text) {
        FieldSnapshot found;
        std::string last;
        bool ok = eventually([&] {
            auto r = read();
            last = describe(r);
            if (!r.snapshot() || r.snapshot()->context.prefix != text) return false;
            found = *r.snapshot();
            return true;
        }, 80);
        EXPECT_TRUE(ok) << last;
        return found;
    }

    void checkSnapshots(const std::vector<std::string>& fields, bool typefaces) {
        for (const auto& field : fields) {
            SCOPED_TRACE(field);
            const std::string text = "Dear Dana, the spring picnic is on";
            prepare(field, text, graphemes::utf16Units(text));
            FieldSnapshot s = readyRead(text);
            EXPECT_EQ(s.pid, host->pid());
            EXPECT_EQ(s.selection, (UTF16Range{graphemes::utf16Units(text), 0}));
            EXPECT_EQ(s.documentLength, graphemes::utf16Units(text));
            EXPECT_EQ(s.context.suffix, "");
            EXPECT_TRUE(s.editable);
            EXPECT_FALSE(s.canvas);

            auto caret = host->sendJSON("caretrect " + field);
            ASSERT_TRUE(caret.is_object());
            // The caret's left edge within a few pixels of the host's own, on the same line: the
            // host's caret centre lies within ours, tops a few pixels apart.
            double hostTop = caret["y"].get<double>(), hostCentre = hostTop + caret["height"].get<double>() / 2;
            EXPECT_NEAR(s.caret.x, caret["x"].get<double>(), 4) << caret.dump();
            EXPECT_NEAR(s.caret.y, hostTop, 6) << caret.dump();
            EXPECT_GE(hostCentre, s.caret.minY()) << caret.dump();
            EXPECT_LE(hostCentre, s.caret.maxY()) << caret.dump();
            EXPECT_EQ(s.caret.width, 0);

            auto geometry = host->sendJSON("geometry " + field);
            ASSERT_TRUE(s.frame);
            EXPECT_EQ(s.frame->x, geometry["x"].get<double>());
            EXPECT_EQ(s.frame->width, geometry["width"].get<double>());

            if (typefaces) {
                auto font = host->sendJSON("font " + field);
                ASSERT_TRUE(s.typeface);
                EXPECT_EQ(s.typeface->family, font["family"].get<std::string>());
                EXPECT_DOUBLE_EQ(s.typeface->size, font["size"].get<double>());
                ASSERT_TRUE(s.line);
                EXPECT_EQ(s.line->tail, "spring picnic is on");
            }

            // A caret inside the line's words is refused; a selection is refused.
            ASSERT_EQ(host->send("caret " + field + " 4"), "ok");
            EXPECT_TRUE(eventually([&] {
                return describe(read()) == "blocked: Move the cursor to the end of the line for a suggestion";
            }, 80));
            ASSERT_EQ(host->send("select " + field + " 0 4"), "ok");
            EXPECT_TRUE(eventually([&] { return describe(read()) == "blocked: Selection active or caret unavailable"; }, 80));
            ASSERT_EQ(host->send("caret " + field + " 0"), "ok");
            EXPECT_TRUE(eventually([&] { return describe(read()) == "blocked: Start typing to see a suggestion"; }, 80));
        }
    }

    // Once a field has been read, a next read of it (the next key) asks its host no more than
    // `most` questions, and still reads it whole. (A focus event that comes in during a read is
    // looked into on the same bus: the fewest of a few reads count.)
    void checkRoundTrips(const std::vector<std::string>& fields, long most) {
        for (const auto& field : fields) {
            SCOPED_TRACE(field);
            const std::string text = "Dear Dana, the spring picnic is on";
            prepare(field, text, graphemes::utf16Units(text));
            FieldSnapshot first = readyRead(text);
            long fewest = -1;
            for (int i = 0; i < 5; ++i) {
                long before = roundTrips.load();
                auto again = read();
                long trips = roundTrips.load() - before;
                ASSERT_TRUE(again.snapshot()) << describe(again);
                EXPECT_EQ(again.snapshot()->context.prefix, first.context.prefix);
                EXPECT_EQ(again.snapshot()->caret, first.caret);
                if (fewest < 0 || trips < fewest) fewest = trips;
            }
            EXPECT_LE(fewest, most);
            EXPECT_GT(fewest, 0);  // the counting stands in front of libatspi's calls
        }
    }

    // Within one read of a field read before, no question that cannot change during the read
    // (an object's states, role or interfaces, a connection's process) is asked of its host
    // twice, and no more than `most` questions are asked in all. (A focus event that comes in
    // during a read is looked into on the same bus: the read with the fewest messages of a few
    // counts.)
    void checkAskedOnce(const std::vector<std::string>& fields, std::size_t most) {
        const std::set<std::string> lasting{"GetState", "GetRole", "GetInterfaces", "GetConnectionUnixProcessID"};
        for (const auto& field : fields) {
            SCOPED_TRACE(field);
            const std::string text = "Dear Dana, the spring picnic is on";
            prepare(field, text, graphemes::utf16Units(text));
            FieldSnapshot first = readyRead(text);
            std::optional<std::vector<std::pair<std::string, std::string>>> fewest;
            for (int i = 0; i < 8; ++i) {
                {
                    std::lock_guard lock(tripsMutex);
                    trips.clear();
                }
                keepTrips = true;
                auto again = read();
                keepTrips = false;
                ASSERT_TRUE(again.snapshot()) << describe(again);
                EXPECT_EQ(again.snapshot()->context.prefix, first.context.prefix);
                EXPECT_EQ(again.snapshot()->caret, first.caret);
                EXPECT_EQ(again.snapshot()->typeface, first.typeface);
                EXPECT_EQ(again.snapshot()->frame, first.frame);
                std::lock_guard lock(tripsMutex);
                if (!fewest || trips.size() < fewest->size()) fewest = trips;
            }
            std::map<std::pair<std::string, std::string>, int> asked;
            std::string all;
            for (const auto& trip : *fewest) {
                all += "\n  " + trip.first + " " + trip.second;
                if (lasting.count(trip.first)) ++asked[trip];
            }
            for (const auto& [question, times] : asked)
                EXPECT_EQ(times, 1) << question.first << " of " << question.second << " asked " << times
                                    << " times in one read:" << all;
            EXPECT_LE(fewest->size(), most) << all;
        }
    }

    void checkPassword() {
        prepare("password", "s3cret pass", 11);
        EXPECT_TRUE(eventually([&] { return describe(read()) == "blocked: Secure input — suggestions off"; }, 80));
        // The text was never read: the host still holds it, and nothing above reached it.
        EXPECT_EQ(host->sendJSON("report password")["text"], "s3cret pass");
    }

    // A key typed into the focused field is told by its host: a wait for that field ends, a wait
    // for another field of the host does not, and a wait begun later from a count before the
    // notice ends at once.
    void checkChangeNotices(const std::string& field, const std::string& other) {
        prepare(other, "Picnic", 6);
        FieldSnapshot elsewhere = readyRead("Picnic");
        const std::string text = "Dear Dana, the picnic is on";
        prepare(field, text, graphemes::utf16Units(text));
        FieldSnapshot read = readyRead(text);
        ASSERT_TRUE(read.element && elsewhere.element);
        ASSERT_NE(read.element->identity(), elsewhere.element->identity());
        // The notices of the preparation are handled before the count is taken.
        for (int i = 0; i < 3; ++i) AtspiThread::shared()->run<bool>([] { return true; }, std::chrono::seconds(5));
        const uint64_t since = platform->fieldChanges();
        std::atomic<bool> told{false}, otherTold{false};
        auto stopOther =
            platform->awaitFieldChange(elsewhere.element->identity(), since, [&] { otherTold = true; });
        auto stop = platform->awaitFieldChange(read.element->identity(), since, [&] { told = true; });
        xdotool("type --delay 20 ' '");
        EXPECT_TRUE(eventually([&] { return told.load(); }, 200)) << "no notice of the typed key";
        EXPECT_TRUE(eventually([&] { return host->sendJSON("report " + field)["text"] == text + " "; }));
        EXPECT_GT(platform->fieldChanges(), since);
        EXPECT_FALSE(otherTold.load()) << "a notice of the focused field told a wait for another one";
        if (stopOther) stopOther();
        if (stop) stop();
        std::atomic<bool> late{false};
        auto again = platform->awaitFieldChange(read.element->identity(), since, [&] { late = true; });
        EXPECT_TRUE(late.load()) << "a notice that came already ends a wait at once";
        if (again) again();
    }

    // New text under a caret that stays where it was tells no wait; the caret's move does. (A
    // browser tells its text change while its caret still answers the old offset: a read then
    // would find the caret before the new text.)
    void checkStillCaret(const std::string& field) {
        // A fresh host's empty field with its caret at the start: setting its text leaves the
        // caret there, so no caret notice comes before the one the test makes.
        prepare(field, "Picnic", 0);
        EXPECT_TRUE(eventually([&] { return describe(read()) == "blocked: Start typing to see a suggestion"; }, 80));
        auto flush = [] {
            for (int i = 0; i < 3; ++i) AtspiThread::shared()->run<bool>([] { return true; }, std::chrono::seconds(5));
        };
        flush();
        // The read may have found the field by itself; its focus notice can come later under load.
        ElementRef element;
        ASSERT_TRUE(eventually([&] { return (element = platform->lastFocused(host->pid())) != nullptr; }))
            << "no focus notice named the field";
        flush();
        const uint64_t since = platform->fieldChanges();
        auto told = std::make_shared<std::atomic<bool>>(false);
        auto stop = platform->awaitFieldChange(element->identity(), since, [told] { *told = true; });
        ASSERT_TRUE(host->setText(field, "Picnic at noon"));
        auto report = host->sendJSON("report " + field);
        ASSERT_EQ(report["caret"], 0) << "the host moved its caret: " << report.dump();
        // The host's answer comes after its notices of the change.
        EXPECT_EQ(describe(read()), "blocked: Start typing to see a suggestion");
        flush();
        EXPECT_FALSE(told->load()) << "a text change under a still caret told the wait";
        ASSERT_EQ(host->send("caret " + field + " 14"), "ok");
        EXPECT_TRUE(eventually([&] { return told->load(); }, 200)) << "no notice of the caret's move";
        if (stop) stop();
    }

    // The reader made anew over the same bus, hearing no focus notice (below); its raw reads go
    // through `access` when one is given.
    void hearNoFocusNotices(std::shared_ptr<TextFieldAccess> access = nullptr);
    // A read while another client holds the keyboard (the key tap does, for an accept key): GTK
    // takes the focus from the window meanwhile, so nothing is focused and no window is active.
    // The read waits until the host has let go of `field` and the reader sees none of its
    // windows active; the keyboard is given back after.
    void readWhileKeyboardHeld(const std::string& field, std::optional<FieldRead>& answer);

    std::shared_ptr<ManualMainQueue> main;
    std::shared_ptr<AtspiFocusEvents> events;
    std::shared_ptr<AccessibilityReader> reader;
    std::shared_ptr<AtspiReaderPlatform> platform;
};

// Typing asked of the reader lands in the field that was read, after a fresh read.
void checkTyping(HostProcess& host, AccessibilityReader& reader, ManualMainQueue& main,
                 const FieldSnapshot& expected, const std::string& field) {
    std::optional<bool> posted;
    reader.insert(" soon", 0, false, expected, {}, nullptr, nullptr, [&](bool ok) { posted = ok; });
    while (!posted) main.runNext();
    EXPECT_TRUE(*posted);
    EXPECT_TRUE(eventually([&] { return host.sendJSON("report " + field)["text"] == "Dear Dana, the picnic is on soon"; }))
        << host.sendJSON("report " + field).dump();
}

class ReaderDesktopQt : public ReaderDesktop {
protected:
    void SetUp() override { start(MOXEL_QT_HOST); }
};

class ReaderDesktopGtk : public ReaderDesktop {
protected:
    void SetUp() override { start(MOXEL_GTK_HOST); }
};

// The reader starts after the host's window was made active, as the program meets an
// application already in front: no activation of that window is told to it.
class ReaderDesktopGtkJoined : public ReaderDesktop {
protected:
    void SetUp() override {
        launch(MOXEL_GTK_HOST);
        if (HasFatalFailure()) return;
        ASSERT_EQ(host->send("focus multi"), "ok");
        ASSERT_TRUE(eventually([&] { return host->sendJSON("report multi")["focused"] == true; }));
        events = std::make_shared<AtspiFocusEvents>();
        main = std::make_shared<ManualMainQueue>();
        reader = makeDesktopAccessibilityReader(main, {}, events);
        platform = std::dynamic_pointer_cast<AtspiReaderPlatform>(reader->platform());
        ASSERT_TRUE(platform);
    }
};

// Qt's line edit exposes no text attributes; its multi-line editors do.
TEST_F(ReaderDesktopQt, SnapshotsMatchTheField) {
    checkSnapshots({"multi", "rich"}, true);
    checkSnapshots({"single"}, false);
}
TEST_F(ReaderDesktopGtk, SnapshotsMatchTheField) { checkSnapshots({"single", "multi"}, true); }

// A line that ends in a space, with the caret after it at the end of the text: Qt answers no
// place for the caret there, and the space is not taken as its left neighbour either. The caret
// still comes from the field itself, at the host's own caret, not from reading the screen.
TEST_F(ReaderDesktopQt, ACaretAfterATrailingSpaceAtTheEndIsReadFromTheField) {
    for (const std::string field : {"single", "multi", "rich"}) {
        SCOPED_TRACE(field);
        const std::string text = "Dear Dana, the spring picnic is ";
        prepare(field, text, graphemes::utf16Units(text));
        FieldSnapshot s = readyRead(text);
        EXPECT_FALSE(s.canvas);
        auto caret = host->sendJSON("caretrect " + field);
        ASSERT_TRUE(caret.is_object());
        EXPECT_NEAR(s.caret.x, caret["x"].get<double>(), 4) << caret.dump();
        EXPECT_NEAR(s.caret.y, caret["y"].get<double>(), 6) << caret.dump();
    }
}

TEST_F(ReaderDesktopQt, TypingLandsInTheFieldThatWasRead) {
    prepare("multi", "Dear Dana, the picnic is on", 27);
    checkTyping(*host, *reader, *main, readyRead("Dear Dana, the picnic is on"), "multi");
}
TEST_F(ReaderDesktopGtk, TypingLandsInTheFieldThatWasRead) {
    prepare("single", "Dear Dana, the picnic is on", 27);
    checkTyping(*host, *reader, *main, readyRead("Dear Dana, the picnic is on"), "single");
}

// Before, a read asked for every element's role, interfaces and states afresh (states twice),
// walked the application's windows for the active one and asked the process id: 24 questions
// of the Qt host's rich editor; later 14, with the window's state and frame, the field's name
// and placeholder and the place past the text's end asked at every read.
TEST_F(ReaderDesktopQt, ANextReadAsksTheHostFewQuestions) { checkRoundTrips({"multi", "rich"}, 10); }
TEST_F(ReaderDesktopGtk, ANextReadAsksTheHostFewQuestions) { checkRoundTrips({"single", "multi"}, 12); }

// A field's name is kept between reads; a new name the host gives it is read at the next read
// (a field renamed a one-time code is protected from then on).
TEST_F(ReaderDesktopQt, AFieldRenamedIsReadByItsNewName) {
    const std::string text = "Dear Dana, the spring picnic is on";
    prepare("single", text, graphemes::utf16Units(text));
    readyRead(text);
    readyRead(text);
    ASSERT_EQ(host->send("name single \"One-time code\""), "ok");
    std::string last;
    EXPECT_TRUE(eventually([&] { return (last = describe(read())) == "blocked: Protected field"; }, 80)) << last;
    ASSERT_EQ(host->send("name single \"single\""), "ok");
    EXPECT_TRUE(eventually([&] { return (last = describe(read())) == "ready"; }, 80)) << last;
}

// The desktop as a reader sees it in a toolkit that tells of no focus change (GTK 4's editors):
// every field is found by a search of the application.
class NoFocusNotices final : public ReaderPlatform {
public:
    explicit NoFocusNotices(std::shared_ptr<ReaderPlatform> real) : real_(std::move(real)) {}
    std::optional<RunningApplication> frontApplication() override { return real_->frontApplication(); }
    bool secureInput() override { return real_->secureInput(); }
    ElementRef applicationElement(const RunningApplication& app) override { return real_->applicationElement(app); }
    bool windowContains(pid_t pid, Point point) override { return real_->windowContains(pid, point); }
    std::set<std::string> installedFamilies() override { return real_->installedFamilies(); }
    ElementRef lastFocused(pid_t) override { return nullptr; }
    std::optional<Point> pointer() override { return real_->pointer(); }
    void focus(const ElementRef& element) override { real_->focus(element); }
    void interruptSearches() override { real_->interruptSearches(); }
    bool perform(const std::function<void()>& work) override { return real_->perform(work); }

private:
    std::shared_ptr<ReaderPlatform> real_;
};

void ReaderDesktop::hearNoFocusNotices(std::shared_ptr<TextFieldAccess> access) {
    AccessibilityReader::Dependencies d;
    d.access = access ? std::move(access) : reader->sharedAccess();
    d.watch = reader->watch();
    d.platform = std::make_shared<NoFocusNotices>(reader->platform());
    d.mainQueue = main;
    d.metrics = makeQtTypefaceMetrics();
    reader = std::make_shared<AccessibilityReader>(std::move(d));
}

// Without focus notices, the field a search found is checked at the next read rather than
// searched for again: a next read asks the host as few questions as one with notices. Focus
// moved to another field is found by a search again.
TEST_F(ReaderDesktopQt, TheFieldASearchFoundIsNotSearchedForAgain) {
    hearNoFocusNotices();
    checkRoundTrips({"multi"}, 10);
    const std::string text = "Thanks for the lovely flowers";
    prepare("single", text, graphemes::utf16Units(text));
    readyRead(text);
}

// A host that tells of no focus change, met by a reader that starts after the host's window was
// made active (as the program meets an application already in front, so that no activation of
// the window is told to it): a read asked the window's states at each of its three looks for the
// active window (for the field found before, the field read and the field kept for the next
// read), 12 questions of a GTK editor where 10 do.
TEST_F(ReaderDesktopGtkJoined, AReadAsksNoLastingAnswerTwice) {
    hearNoFocusNotices();
    checkAskedOnce({"single", "multi"}, 10);
}

void ReaderDesktop::readWhileKeyboardHeld(const std::string& field, std::optional<FieldRead>& answer) {
    Display* display = XOpenDisplay(nullptr);
    ASSERT_TRUE(display);
    bool grabbed = false;
    ASSERT_TRUE(eventually([&] {
        grabbed = XGrabKeyboard(display, DefaultRootWindow(display), False, GrabModeAsync, GrabModeAsync,
                                CurrentTime) == GrabSuccess;
        XSync(display, False);
        return grabbed;
    })) << "the keyboard could not be grabbed";
    EXPECT_TRUE(eventually([&] { return host->sendJSON("report " + field)["focused"] == false; }))
        << "the host kept the focus through the grab";
    // The bus may tell the window's deactivation some time after the field's loss of focus: the
    // read waits until none of the host's windows is active as the reader sees it.
    auto front = reader->frontApplication();
    ASSERT_TRUE(front);
    ElementRef application = platform->applicationElement(*front);
    ASSERT_TRUE(application);
    EXPECT_TRUE(eventually([&] {
        auto window = reader->sharedAccess()->value(application, "AXFocusedWindow");
        return !valueAs<ElementRef>(window);
    })) << "a window of the host stayed active through the grab";
    answer = read();
    XUngrabKeyboard(display, CurrentTime);
    XCloseDisplay(display);
    EXPECT_TRUE(eventually([&] { return host->sendJSON("report " + field)["focused"] == true; }));
}

// Another client grabs the keyboard: the field the last read found is still where the keys go,
// and is read.
TEST_F(ReaderDesktopGtk, WhileAnotherClientHoldsTheKeyboardTheFieldFoundBeforeIsRead) {
    hearNoFocusNotices();
    const std::string text = "Dear Dana, the picnic is on";
    prepare("single", text, graphemes::utf16Units(text));
    readyRead(text);
    std::optional<FieldRead> r;
    readWhileKeyboardHeld("single", r);
    ASSERT_TRUE(r);
    EXPECT_EQ(describe(*r), "ready");
    if (r->snapshot()) EXPECT_EQ(r->snapshot()->context.prefix, text);
}

// Raw reads passed on to `real`; `heard` runs once, on the accessibility thread, as a read asks
// whether the focused element is a password field: between the search that found the field and
// the rest of its read, where a notice the bus brings in during a call is handled.
class NoticeDuringRead final : public TextFieldAccess {
public:
    NoticeDuringRead(std::shared_ptr<TextFieldAccess> real, std::function<void()> heard)
        : real_(std::move(real)), heard_(std::move(heard)) {}
    std::optional<AccessValue> value(const ElementRef& e, const std::string& attribute) override {
        if (attribute == AX::subrole && heard_) std::exchange(heard_, nullptr)();
        return real_->value(e, attribute);
    }
    std::optional<AccessValue> value(const ElementRef& e, const std::string& attribute, UTF16Range range) override {
        return real_->value(e, attribute, range);
    }
    std::optional<AccessValue> value(const ElementRef& e, const std::string& attribute,
                                     const AccessParameter& parameter) override {
        return real_->value(e, attribute, parameter);
    }
    std::vector<std::optional<AccessValue>> values(const ElementRef& e,
                                                   const std::vector<std::string>& attributes) override {
        return real_->values(e, attributes);
    }
    void setTimeout(const ElementRef& e, double seconds) override { real_->setTimeout(e, seconds); }
    bool interrupted() override { return real_->interrupted(); }

private:
    std::shared_ptr<TextFieldAccess> real_;
    std::function<void()> heard_;
};

// A program started over an application in front hears the host's first focus notice in the
// middle of a read (a window tells of its focus again as another client's keyboard grab ends): no
// application was left, the read keeps the field it found, and a read while another client holds
// the keyboard reads it. Before, the first notice stopped the read's searches, its look for the
// active window among them, and the field was not kept: "No editable field focused". (The
// notice comes to focus events that have heard none yet, made there: those of the reader may
// have heard the host already.)
TEST_F(ReaderDesktopGtkJoined, TheFirstFocusNoticeHeardDuringAReadLeavesTheFieldItFound) {
    std::shared_ptr<AtspiFocusEvents> starting;
    hearNoFocusNotices(std::make_shared<NoticeDuringRead>(reader->sharedAccess(), [&] {
        starting = std::make_shared<AtspiFocusEvents>();
        starting->received({FocusObserver::Event::Kind::focused, host->pid()});
    }));
    const std::string text = "Dear Dana, the picnic is on";
    prepare("multi", text, graphemes::utf16Units(text));
    readyRead(text);
    ASSERT_TRUE(starting) << "the notice was never heard";
    std::optional<FieldRead> r;
    readWhileKeyboardHeld("multi", r);
    ASSERT_TRUE(r);
    EXPECT_EQ(describe(*r), "ready");
    if (r->snapshot()) EXPECT_EQ(r->snapshot()->context.prefix, text);
}

TEST_F(ReaderDesktopQt, TheHostTellsWhenTheFocusedFieldChanges) { checkChangeNotices("single", "multi"); }
TEST_F(ReaderDesktopGtk, TheHostTellsWhenTheFocusedFieldChanges) { checkChangeNotices("single", "multi"); }
TEST_F(ReaderDesktopGtk, NewTextUnderAStillCaretTellsNoWait) { checkStillCaret("single"); }

TEST_F(ReaderDesktopQt, PasswordFieldIsRefusedWithoutReading) { checkPassword(); }
TEST_F(ReaderDesktopGtk, PasswordFieldIsRefusedWithoutReading) { checkPassword(); }

TEST_F(ReaderDesktopQt, FocusChangesAreReported) {
    std::vector<FocusObserver::Change> changes;
    FocusObserver observer(events, main);
    observer.accessibilityGranted = true;
    observer.changed = [&](FocusObserver::Change c) { changes.push_back(c); };
    observer.start();
    // A program just started joins the accessibility bus in its own time: on a busy machine its
    // first events can take well over the usual wait.
    auto seen = [&](FocusObserver::Change c, int tries = 800) {
        return eventually(
            [&] {
                while (main->runOne()) {
                }
                return std::find(changes.begin(), changes.end(), c) != changes.end();
            },
            tries);
    };
    // A program's bridge sends events only for the listeners it knows of, and it asks the
    // registry for them after its start: a focus change before the answer reaches no one. So
    // focus moves between the program's fields, as a user clicking again would, until one is
    // reported. Answers the field focused last.
    auto focusUntil = [&](HostProcess& program, FocusObserver::Change c) {
        const std::string fields[] = {"single", "multi"};
        for (int round = 0; round < 20; ++round) {
            const std::string& field = fields[round % 2];
            EXPECT_EQ(program.send("focus " + field), "ok");
            if (seen(c, 80)) return field;
        }
        ADD_FAILURE() << "no focus change of process " << program.pid() << " was reported";
        return std::string();
    };
    // The first focus event of the host brings it to the front; later ones move inside it.
    const std::string focused = focusUntil(*host, FocusObserver::Change::app);
    EXPECT_EQ(observer.attached(), std::optional<pid_t>(host->pid()));
    changes.clear();
    ASSERT_EQ(host->send(focused == "multi" ? "focus single" : "focus multi"), "ok");
    EXPECT_TRUE(seen(FocusObserver::Change::element));

    // Another application coming to the front.
    HostProcess other(MOXEL_GTK_HOST);
    ASSERT_TRUE(other.waitReady());
    changes.clear();
    focusUntil(other, FocusObserver::Change::app);
    EXPECT_EQ(observer.attached(), std::optional<pid_t>(other.pid()));
    observer.stop();
    other.stop();
}

}  // namespace
}  // namespace moxel
