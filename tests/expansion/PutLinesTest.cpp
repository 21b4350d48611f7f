// A filled or walked template put into another application's field through the reader: its
// line breaks are typed as line-break key presses, never refused.
#include <gtest/gtest.h>

#include "Accessibility/AccessibilityReader.h"
#include "accessibility/ReaderTestSupport.h"
#include "support/FakeKeyboard.h"

namespace moxel {
namespace {

using testing::FakeKeyboard;
using testing::FieldAccess;
using testing::LaidOutField;
using testing::SteppingClock;

// Runs a real AccessibilityReader against a fake access tree, platform, main queue and keyboard,
// and checks which key presses a put of several lines becomes. FrontWriter answers the reader's
// platform questions with one fixed application, and PutRig joins it to a laid-out field and the
// typing writer. The test must read the field first, since put takes that snapshot as the state it
// expects. It then turns the main queue by hand until the callback has run, and rebuilds the typed
// lines from the recorded presses.
class FrontWriter final : public ReaderPlatform {
public:
    // A process id above the highest Linux gives (PID_MAX_LIMIT): never the test's own, which
    // the reader would take for this program.
    RunningApplication app{4194305, "org.example.Writer", "Writer"};
    // Filled in by PutRig's constructor, as the element has to come from the rig's own access
    // tree.
    ElementRef application;
    std::optional<RunningApplication> frontApplication() override { return app; }
    bool secureInput() override { return false; }
    ElementRef applicationElement(const RunningApplication&) override { return application; }
    bool windowContains(pid_t, Point) override { return true; }
    std::set<std::string> installedFamilies() override { return {}; }
    void focus(const ElementRef&) override {}
};

struct PutRig {
    std::shared_ptr<FieldAccess> access = std::make_shared<FieldAccess>();
    std::shared_ptr<FrontWriter> platform = std::make_shared<FrontWriter>();
    std::shared_ptr<ManualMainQueue> main = std::make_shared<ManualMainQueue>();
    // Declared before the keyboard, whose initialiser uses it: members are built in declaration
    // order. FieldTyping gets this same clock, so typing and keyboard share one time.
    std::shared_ptr<SteppingClock> clock = std::make_shared<SteppingClock>();
    std::shared_ptr<FakeKeyboard> keyboard = std::make_shared<FakeKeyboard>(clock);
    std::shared_ptr<AccessibilityReader> reader;

    PutRig() {
        AccessibilityReader::Dependencies d;
        d.access = access;
        d.watch = access->watch;
        d.platform = platform;
        d.mainQueue = main;
        d.clock = std::make_shared<ManualClock>();
        reader = std::make_shared<AccessibilityReader>(std::move(d));
        platform->application = access->element("app");
        LaidOutField f;
        // "Re: " and ";thx" are four units each, so caret 8 is the end of the text and deleting 4
        // takes just the trigger.
        f.text = u"Re: ;thx";
        f.caret = 8;
        ElementRef field = access->field("field", f);
        access->tree.link(platform->application, field);
        access->set(platform->application, AX::focusedUIElement, field);
        // Repeats the process id in FrontWriter::app; change both together, or keyboard and
        // platform name different front applications.
        keyboard->front = 4194305;
        reader->setWriters({.typing = std::make_shared<FieldTyping>(keyboard, clock)});
    }
    FieldSnapshot read() {
        std::optional<FieldRead> r;
        reader->read(std::nullopt, {}, nullptr, [&](FieldRead got) { r = std::move(got); });
        while (!r) main->runNext();
        // ASSERT_TRUE can't be used in a function that returns a value, so a read without a
        // snapshot is recorded here and an empty one returned.
        EXPECT_TRUE(r->snapshot());
        return r->snapshot() ? *r->snapshot() : FieldSnapshot{};
    }
};

TEST(PutLines, LineBreaksAreTypedAsKeyPresses) {
    struct Case {
        const char* name;
        std::string text;
        std::vector<std::string> lines;  // the text typed between line-break presses
    };
    const std::vector<Case> cases = {
        {"one line", "thanks Ann", {"thanks Ann"}},
        {"two lines", "thanks Ann,\nsee you", {"thanks Ann,", "see you"}},
        {"CR LF and an empty line", "Hi\r\n\nBye", {"Hi", "", "Bye"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new rig for each case, so allPresses holds no keys of the case before.
        PutRig rig;
        FieldSnapshot expected = rig.read();
        std::optional<PutResult> result;
        rig.reader->put(c.text, std::nullopt, 4, expected, {}, [&](PutResult r) { result = r; });
        while (!result) rig.main->runNext();
        ASSERT_TRUE(result->written);
        // The trigger deleted, then each line's text, a line-break press between lines.
        std::vector<std::string> lines{""};
        int deletions = 0;
        // "Hi\r\n\nBye" must give two return presses, hence "Hi", "", "Bye"; CR and LF pressed
        // separately would add another empty line.
        for (const KeyPress& press : rig.keyboard->allPresses()) {
            if (press.key == KeyPress::Key::backspace) ++deletions;
            else if (press.key == KeyPress::Key::returnKey) lines.emplace_back();
            else lines.back() += press.text;
        }
        EXPECT_EQ(deletions, 4);
        EXPECT_EQ(lines, c.lines);
    }
}

}  // namespace
}  // namespace moxel
