// Reading and replacing the selected text in real fields of our Qt and GTK hosts: through
// accessibility and typing, and by copying and pasting with the user's clipboard given back.
#include "Accessibility/MarkText.h"
#include "Accessibility/SelectedText.h"
#include "Linux/AtspiSelectionSetter.h"
#include "PasteDesktopBench.h"
#include "support/SourceTree.h"

namespace moxel {
namespace {

using testing::PasteBench;

// Runs three round trips on a live host field: select a word, read it with a SelectedText, replace
// it, then ask the host what its field holds. The fixture puts together the desk that each reader
// works on, and the nested HostFields answers for the focused element and turns typed text into
// key presses. Two switches of reader() choose the route: whether the field is exposed, and
// whether the selection may be set through accessibility or has to be typed. Each test repeats its
// trip over hostFields on one fixture, so every round tears down the last host before starting the
// next.
class SelectedTextDesktop : public PasteBench {
protected:
    // A selection desk over the host's field; `exposeField` false plays an editor whose text
    // accessibility cannot reach, so the selection must be copied.
    std::unique_ptr<SelectedText> reader(const ElementRef& field, bool exposeField, bool setThroughAccessibility = false) {
        SelectionDesk d;
        d.desk = desk();
        // The setter works on the thread of the same access object, so reading and writing share
        // one accessibility thread.
        d.access = setThroughAccessibility
                       ? SelectionAccess::writing(access, std::make_shared<AtspiSelectionSetter>(access->thread()))
                       : SelectionAccess::reading(access);
        // HostFields keeps a reference to this fixture, so the returned reader must not outlive
        // the test.
        d.fields = std::make_shared<HostFields>(*this, field, exposeField);
        d.ownBundleID = "app.ambermoxel.test";
        return std::make_unique<SelectedText>(std::move(d));
    }

    // Counted on the fixture because each reader gets a new HostFields; the sum runs over all
    // rounds of a test.
    int typings = 0;  // texts handed to typing

    // The host's field as the focused element (none when `exposed` is false), typed into key by key.
    struct HostFields final : SelectionFields {
        HostFields(SelectedTextDesktop& bench, ElementRef field, bool exposed)
            : b(bench), field(std::move(field)), exposed(exposed) {}
        ElementRef focusedElement(const FrontApp&) override { return exposed ? field : ElementRef(); }
        SelectionCapture captureSelection(const ElementRef& e) override { return MarkText::captureSelection(e, *b.access); }
        // Goes byte by byte, so the text must be ASCII: "slow" becomes the keys s, l, o, w. A
        // failed press returns false at once and leaves the earlier characters typed; the attempt
        // is counted all the same.
        bool type(const std::string& text, pid_t, const std::string&) override {
            ++b.typings;
            for (char c : text) {
                std::string key = c == ' ' ? "space" : std::string(1, c);
                if (!b.keys.press({key, false, false}, 1)) return false;
            }
            return true;
        }
        // Answers even when the field is not exposed: only focusedElement() plays the unreachable
        // editor.
        std::optional<std::string> fieldText(pid_t) override { return b.text(field); }
        SelectedTextDesktop& b;
        ElementRef field;
        bool exposed;
    };

    FrontApp front() { return FrontApp{host->pid(), "host", app}; }

    // The host takes a start and an end, not a length: {4, 5} is sent as "4 9".
    void select(const std::string& field, const ElementRef& element, const std::string& value, UTF16Range range) {
        prepare(field, element, value);
        ASSERT_EQ(host->send("select " + field + " " + std::to_string(range.location) + " " +
                             std::to_string(range.end())),
                  "ok");
        // The host's "ok" is not enough: the reader looks through accessibility, so wait until the
        // new range shows there.
        ASSERT_TRUE(testing::eventually([&] { return selection(element) == range; }));
    }
};

struct HostField {
    const char* program;
    const char* field;
};
const HostField hostFields[] = {{MOXEL_QT_HOST, "multi"}, {MOXEL_GTK_HOST, "multi"}, {MOXEL_GTK_HOST, "single"}};

TEST_F(SelectedTextDesktop, ReadThroughAccessibilityAndReplacedByTyping) {
    for (const auto& c : hostFields) {
        SCOPED_TRACE(std::string(c.program) + " " + c.field);
        // The framework calls TearDown() once more after the last round, so it has to bear
        // repeated calls.
        TearDown();
        host.reset();
        startHost(c.program);
        ElementRef field = find(c.field);
        ASSERT_TRUE(field);
        select(c.field, field, "The quick brown fox", {4, 5});
        auto selected = reader(field, true);
        // Taken after the field is prepared and selected, so only the read itself can move the
        // count.
        int64_t before = board->changeCount();
        auto s = selected->read(front(), {}, false, Rect{});
        ASSERT_TRUE(s);
        EXPECT_EQ(s->text, "quick");
        EXPECT_EQ(s->range, (UTF16Range{4, 5}));
        EXPECT_FALSE(s->viaClipboard);
        EXPECT_EQ(board->changeCount(), before);  // the clipboard was not touched

        EXPECT_EQ(selected->replace("slow", *s, front(), {}, false), SelectionWrite::written);
        // The outcome is known once the first key replaced the selection; the rest follow.
        EXPECT_TRUE(testing::eventually(
            [&] { return host->sendJSON("report " + std::string(c.field))["text"] == "The slow brown fox"; }))
            << host->sendJSON("report " + std::string(c.field))["text"];
    }
}

TEST_F(SelectedTextDesktop, ReplacedThroughAccessibilityWithoutTyping) {
    for (const auto& c : hostFields) {
        SCOPED_TRACE(std::string(c.program) + " " + c.field);
        TearDown();
        host.reset();
        startHost(c.program);
        ElementRef field = find(c.field);
        ASSERT_TRUE(field);
        select(c.field, field, "The quick brown fox", {4, 5});
        auto selected = reader(field, true, true);
        auto s = selected->read(front(), {}, false, Rect{});
        ASSERT_TRUE(s);
        EXPECT_EQ(selected->replace("slow", *s, front(), {}, false), SelectionWrite::written);
        // Asked once, without waiting: the host must hold the new text by the time replace()
        // returns.
        EXPECT_EQ(host->sendJSON("report " + std::string(c.field))["text"], "The slow brown fox");
        // "host" is the bundle name that front() gives the application.
        EXPECT_FALSE(selected->typedOver("host"));
        EXPECT_EQ(typings, 0);
    }
}

TEST_F(SelectedTextDesktop, ReadByCopyingAndReplacedByPastingWithTheClipboardGivenBack) {
    for (const auto& c : hostFields) {
        SCOPED_TRACE(std::string(c.program) + " " + c.field);
        TearDown();
        host.reset();
        user.reset();
        startHost(c.program);
        startUser();
        ElementRef field = find(c.field);
        ASSERT_TRUE(field);
        copyAsUser("the user's words");
        select(c.field, field, "I wrote teh text", {8, 3});
        // With no focused element to ask, the read has to copy.
        auto selected = reader(field, false);
        auto s = testing::pumping([&] { return selected->read(front(), {}, false, Rect{5, 6, 1, 1}); });
        ASSERT_TRUE(s);
        EXPECT_TRUE(s->viaClipboard);
        EXPECT_EQ(s->text, "teh");
        // A copy tells the words but not their place in the field, so the range counts from the
        // copied text: {0, 3} here, although {8, 3} was selected. The bounds are likewise the
        // fallback rectangle handed to read().
        EXPECT_EQ(s->range, (UTF16Range{0, 3}));
        EXPECT_EQ(s->bounds, (Rect{5, 6, 1, 1}));
        // Checked before the replacement too, so a clipboard lost by the copy is not mistaken for
        // one lost by the paste.
        expectUsersClipboard("the user's words");

        auto outcome = testing::pumping([&] { return selected->replace("the", *s, front(), {}, false); });
        EXPECT_EQ(outcome, SelectionWrite::written);
        EXPECT_TRUE(testing::eventually(
            [&] { return host->sendJSON("report " + std::string(c.field))["text"] == "I wrote the text"; }))
            << host->sendJSON("report " + std::string(c.field))["text"];
        expectUsersClipboard("the user's words");
    }
}

}  // namespace
}  // namespace moxel
