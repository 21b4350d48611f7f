// The reader hands writes to its writers on its queue, with a fresh read of the field just
// before the write, and answers once on the main queue.
#include <gtest/gtest.h>

#include "Accessibility/AccessibilityReader.h"
#include "support/FakeKeyboard.h"
#include "ReaderTestSupport.h"

namespace moxel {
namespace {

using testing::FakeKeyboard;
using testing::FieldAccess;
using testing::LaidOutField;
using testing::SteppingClock;

// Gives fixed answers about the desktop, so a read is never stopped by secure input or by a window
// that does not hold the point, and the tests steer the outcome through the field and the keyboard
// alone.
class OnePlatform final : public ReaderPlatform {
public:
    // A process id above the highest Linux gives (PID_MAX_LIMIT): never the test's own, which
    // the reader would take for this program.
    RunningApplication app{4194305, "org.example.Writer", "Writer"};
    // Empty until the fixture's constructor fills it, which has to happen before the first read.
    // It is answered for whichever application is asked about.
    ElementRef application;
    std::optional<RunningApplication> frontApplication() override { return app; }
    bool secureInput() override { return false; }
    ElementRef applicationElement(const RunningApplication&) override { return application; }
    bool windowContains(pid_t, Point) override { return true; }
    std::set<std::string> installedFamilies() override { return {}; }
    void focus(const ElementRef&) override {}
};

// Wires a reader to fakes with one focused field in one application. Nothing the reader answers is
// seen until a test runs the manual main queue, so tests go through ready() and wait() instead of
// looking at a result straight after asking.
struct WritersFixture {
    std::shared_ptr<FieldAccess> access = std::make_shared<FieldAccess>();
    std::shared_ptr<OnePlatform> platform = std::make_shared<OnePlatform>();
    std::shared_ptr<ManualMainQueue> main = std::make_shared<ManualMainQueue>();
    std::shared_ptr<SteppingClock> clock = std::make_shared<SteppingClock>();
    // Members are initialised in the order they are declared, so clock has to stay above keyboard,
    // whose initialiser reads it.
    std::shared_ptr<FakeKeyboard> keyboard = std::make_shared<FakeKeyboard>(clock);
    std::shared_ptr<AccessibilityReader> reader;
    ElementRef field;

    WritersFixture() {
        AccessibilityReader::Dependencies d;
        d.access = access;
        d.watch = access->watch;
        d.platform = platform;
        d.mainQueue = main;
        // A separate clock from the stepping one: time that passes in the keyboard or in the
        // typing writer does not move the reader's own time.
        d.clock = std::make_shared<ManualClock>();
        // The reader shares the access and the platform with the fixture, so what is set on them
        // below, or later by a test, is what its next read finds.
        reader = std::make_shared<AccessibilityReader>(std::move(d));
        platform->application = access->element("app");
        LaidOutField f;
        f.text = u"Hello world";
        // The end of "Hello world": 5 + 1 + 5 = 11 units.
        f.caret = 11;
        field = access->field("field", f);
        access->tree.link(platform->application, field);
        access->set(platform->application, AX::focusedUIElement, field);
        // The same process id as OnePlatform's application. A test that sets another one here
        // makes the keyboard see a different application in front than the one that was read.
        keyboard->front = 4194305;
    }

    // Asks for one read and runs the main queue until its answer has arrived. A read that gives no
    // snapshot fails the expectation and returns an empty snapshot, so the optional is not
    // dereferenced without a value.
    FieldSnapshot ready() {
        std::optional<FieldRead> read;
        reader->read(std::nullopt, {}, nullptr, [&](FieldRead r) { read = std::move(r); });
        while (!read) main->runNext();
        EXPECT_TRUE(read->snapshot());
        return read->snapshot() ? *read->snapshot() : FieldSnapshot{};
    }

    // Runs main queue work until the completion has filled the slot, and returns at once when it
    // is already full. Answers may therefore be waited for in another order than they arrive. The
    // completion holds a reference to the slot, so the slot must outlive it.
    template <typename T>
    T wait(std::optional<T>& slot) {
        while (!slot) main->runNext();
        return *slot;
    }
};

// The snapshot is taken first, then the field or the front application changes, then the insert is
// asked with the old snapshot. The insert has to notice the difference by itself, since nothing
// tells it of the change.
TEST(ReaderWriters, TypingReadsTheFieldAgainJustBeforeItPosts) {
    struct Case {
        const char* name;
        std::function<void(WritersFixture&)> change;  // what happens between the read and the insert
        bool posted;
    };
    const std::vector<Case> cases = {
        {"unchanged field", [](WritersFixture&) {}, true},
        {"the user typed meanwhile",
         [](WritersFixture& x) {
             // Text and caret move together, as they would for one typed letter: 11 units become
             // 12 and the caret goes from 11 to 12.
             x.access->fields["field"].text = u"Hello worlds";
             x.access->fields["field"].caret = 12;
         },
         false},
        {"another application came to the front", [](WritersFixture& x) { x.keyboard->front = 7; }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        WritersFixture x;
        x.reader->setWriters({.typing = std::make_shared<FieldTyping>(x.keyboard, x.clock)});
        FieldSnapshot expected = x.ready();
        c.change(x);
        std::optional<bool> done;
        x.reader->insert(" there", 0, false, expected, {}, nullptr, nullptr, [&](bool ok) { done = ok; });
        EXPECT_EQ(x.wait(done), c.posted);
        // The answer and the keyboard have to agree: a false answer means no key was posted at
        // all, not that some were posted and then given up.
        EXPECT_EQ(x.keyboard->posts.empty(), !c.posted);
        if (c.posted) {
            // Stops the test here when nothing was pressed, because back() on an empty vector is
            // undefined.
            ASSERT_FALSE(x.keyboard->allPresses().empty());
            EXPECT_EQ(x.keyboard->allPresses().back().text, " there");
            EXPECT_EQ(x.keyboard->posts.back().pid, 4194305);
        }
    }
}

// No setWriters call is made here. Each operation still owes its asker an answer, in the failure
// value of its own type: false for typing and moving, refused for the two replacements.
TEST(ReaderWriters, OperationsWithoutTheirWriterAnswerFailureOnce) {
    WritersFixture x;
    FieldSnapshot expected = x.ready();
    int answers = 0;
    std::optional<bool> typed, moved;
    std::optional<ReplaceOutcome> replaced;
    std::optional<SelectionWrite> written;
    // The comma runs both the assignment and the count in one callback, so the counter goes up
    // even if the same operation answers a second time with the same value.
    x.reader->insert("x", 0, false, expected, {}, nullptr, nullptr, [&](bool ok) { typed = ok, ++answers; });
    x.reader->moveCaret(3, MarkSource{}, [&](bool ok) { moved = ok, ++answers; });
    x.reader->replace({0, 1}, MarkSource{}, "y", nullptr, [&](ReplaceOutcome o) { replaced = o, ++answers; });
    x.reader->replaceSelection("z", EditableSelection{}, {}, [&](SelectionWrite w) { written = w, ++answers; });
    EXPECT_FALSE(x.wait(typed));
    EXPECT_FALSE(x.wait(moved));
    EXPECT_EQ(x.wait(replaced), ReplaceOutcome::refused);
    EXPECT_EQ(x.wait(written), SelectionWrite::refused);
    // The waits stop as soon as their slots are full. Draining runs whatever is still queued, so a
    // second answer from one of the four would raise the count above 4.
    x.main->drain();
    EXPECT_EQ(answers, 4);
    // This one returns its result directly instead of through a completion, so there is nothing to
    // wait for.
    EXPECT_FALSE(x.reader->typeNow("x", 0, 4194305));
}

// An asker that wants no answer gives no completion (a caret menu's emoji typed in place of its
// query): the work is done and nothing is posted to the main thread, where calling the empty
// completion would throw.
TEST(ReaderWriters, AnOperationAskedWithoutACompletionAnswersNothing) {
    const std::vector<std::pair<const char*, std::function<void(WritersFixture&, const FieldSnapshot&)>>> cases = {
        {"insert", [](WritersFixture& x, const FieldSnapshot& f) { x.reader->insert("\U0001F642", 6, false, f, {}, nullptr, nullptr, nullptr); }},
        {"read", [](WritersFixture& x, const FieldSnapshot&) { x.reader->read(std::nullopt, {}, nullptr, nullptr); }},
        {"put", [](WritersFixture& x, const FieldSnapshot& f) { x.reader->put("Best regards", std::nullopt, 4, f, {}, nullptr); }},
        {"select", [](WritersFixture& x, const FieldSnapshot& f) { x.reader->select(SelectionMove{}, {0, 1}, std::nullopt, f.element, 4194305, nullptr); }},
        {"move the caret", [](WritersFixture& x, const FieldSnapshot&) { x.reader->moveCaret(3, MarkSource{}, nullptr); }},
        {"replace", [](WritersFixture& x, const FieldSnapshot&) { x.reader->replace({0, 1}, MarkSource{}, "y", nullptr, nullptr); }},
        {"read the selection", [](WritersFixture& x, const FieldSnapshot&) { x.reader->readSelection({}, nullptr); }},
        {"read the marks", [](WritersFixture& x, const FieldSnapshot&) { x.reader->readMarks({}, nullptr); }},
        {"measure", [](WritersFixture& x, const FieldSnapshot& f) { x.reader->bounds({{0, 5}}, f, nullptr); }},
    };
    for (const auto& [name, ask] : cases) {
        SCOPED_TRACE(name);
        WritersFixture x;
        // Only the typing writer is given. The caret move and the replacement therefore go down
        // the path without a writer, where a failure answer would be due if there were someone to
        // receive it.
        x.reader->setWriters({.typing = std::make_shared<FieldTyping>(x.keyboard, x.clock)});
        FieldSnapshot expected = x.ready();
        ask(x, expected);
        // Without this wait the pending count could be read before the reader's queue had got to
        // the work, and 0 would prove nothing.
        x.reader->queue().sync([] { return 0; });  // the work asked before is done
        EXPECT_EQ(x.main->pending(), 0u);
        EXPECT_NO_THROW(x.main->drain());
    }
    // The typing itself is done all the same.
    WritersFixture x;
    x.reader->setWriters({.typing = std::make_shared<FieldTyping>(x.keyboard, x.clock)});
    // The argument x.ready() is evaluated before insert is called, so its read has been answered
    // by the time the typing is queued.
    x.reader->insert(" there", 0, false, x.ready(), {}, nullptr, nullptr, nullptr);
    x.reader->queue().sync([] { return 0; });
    ASSERT_FALSE(x.keyboard->allPresses().empty());
    EXPECT_EQ(x.keyboard->allPresses().back().text, " there");
}

// The answer keeps the places of the request: a range that cannot be measured leaves an empty
// entry instead of shortening the list. In "Hello world", {0, 5} is the first word, while {40, 2}
// lies beyond the 11 units and comes back empty.
TEST(ReaderWriters, MarkMeasurementsAnswerOnePerRange) {
    WritersFixture x;
    std::optional<std::vector<std::optional<Rect>>> lineBoxes;
    FieldSnapshot snapshot = x.ready();
    x.reader->bounds({{0, 5}, {6, 5}, {40, 2}}, snapshot, [&](std::vector<std::optional<Rect>> r) { lineBoxes = r; });
    auto boxes = x.wait(lineBoxes);
    ASSERT_EQ(boxes.size(), 3u);
    EXPECT_TRUE(boxes[0]);
    EXPECT_FALSE(boxes[2]);
}

}  // namespace
}  // namespace moxel
