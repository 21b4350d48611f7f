// Which field is read for marks, the caret line of a snapshot, and the text before a selection.
#include <gtest/gtest.h>

#include "Accessibility/MarksSupport.h"
#include "FakeAccess.h"

namespace moxel {
namespace {

using testing::FakeAccess;

// The second argument is the application's own identifier, so that it does not read itself. An
// empty identifier is refused too, since an unknown application cannot be checked against the
// exclusions.
TEST(MarksSupportRefuses, ProtectedAndExcludedApplications) {
    const std::set<std::string> excluded{"org.example.Excluded"};
    struct Case {
        std::string bundleID;
        bool refused;
    };
    const std::vector<Case> cases = {
        {"org.example.Editor", false},
        {"", true},
        {"app.ambermoxel", true},  // this application
        {"org.example.Excluded", true},
        {"com.apple.loginwindow", true},
        {"org.KeePassXC.KeePassXC", true},  // tested lower-cased
        {"com.bitwarden.desktop", true},
        {"org.gnome.Passwords", true},
        {"org.example.keychain-tool", true},
    };
    for (const auto& c : cases) EXPECT_EQ(MarksSupport::refuses(c.bundleID, "app.ambermoxel", excluded), c.refused) << c.bundleID;
    EXPECT_TRUE(AccessibilityReader::marksStillRead().count("Start typing to see a suggestion"));
    EXPECT_FALSE(AccessibilityReader::marksStillRead().count("Protected field"));
}

// One application with a focused element and another element inside it. Both hold the same text
// and caret, so only the element in the result tells which of them was read.
struct Front {
    FakeAccess access;
    ElementRef app = access.element("app");
    ElementRef focused = access.element("focused");
    ElementRef inner = access.element("inner");
    int searches = 0;
    struct Search final : MarksSupport::Searches {
        explicit Search(Front& front) : f(front) {}
        // Only process 7 resolves to an element. For other processes there is nothing to start
        // from.
        ElementRef application(const RunningApplication& a) override { return a.pid == 7 ? f.app : nullptr; }
        ElementRef focusedElement(const ElementRef& a) override { return sameElement(a, f.app) ? f.focused : nullptr; }
        // Finding nothing here makes the source depend on the focused element or on textElement,
        // whose calls are counted.
        ElementRef editableFromSelection(const ElementRef&) override { return nullptr; }
        ElementRef textElement(const ElementRef&) override {
            ++f.searches;
            return f.inner;
        }
        // Refers to the Front that owns this search. A copied Front would carry a search that
        // still counts and looks up in the first one, so tests use it in place.
        Front& f;
    } search{*this};
    Front() {
        for (const auto& e : {focused, inner}) {
            access.set(e, AX::role, std::string(AX::textFieldRole));
            access.set(e, AX::value, std::string("some words"));
            access.set(e, AX::selectedTextRange, UTF16Range{4, 0});
        }
    }
};

TEST(MarksSupportSource, ReadsTheFocusedFieldOrTheTextElementInsideIt) {
    Front front;
    RunningApplication app{7, "org.example.Editor", "Editor"};
    auto source = MarksSupport::markSource(app, {}, false, false, "self", front.access, front.search);
    ASSERT_TRUE(source);
    EXPECT_TRUE(sameElement(source->element, front.focused));
    EXPECT_EQ(source->text, "some words");
    EXPECT_EQ(front.access.timeouts["focused"], MarksSupport::elementTimeout);
    // The focused field could be read itself, so the search inside it was not needed.
    EXPECT_EQ(front.searches, 0);

    // A focused container: the caret holder inside it.
    front.access.set(front.focused, AX::role, std::string("AXGroup"));
    source = MarksSupport::markSource(app, {}, false, false, "self", front.access, front.search);
    ASSERT_TRUE(source);
    EXPECT_TRUE(sameElement(source->element, front.inner));
    EXPECT_EQ(front.access.timeouts["inner"], MarksSupport::elementTimeout);

    // Nothing under secure input, while an input method composes, or for refused applications;
    // the field is not even looked at.
    int calls = front.access.calls;
    // Either of the two flags is enough by itself to stop the read, for an application that was
    // read just above.
    EXPECT_FALSE(MarksSupport::markSource(app, {}, false, true, "self", front.access, front.search));
    EXPECT_FALSE(MarksSupport::markSource(app, {}, true, false, "self", front.access, front.search));
    // The capitals show that case does not matter, and the empty name that the identifier alone is
    // enough. The prompts below are bare program names without a domain in front.
    EXPECT_FALSE(MarksSupport::markSource(RunningApplication{7, "org.keepassxc.KEEPASS", ""}, {}, false, false, "self",
                                          front.access, front.search));
    for (const char* prompt : {"pinentry-qt", "polkit-kde-authentication-agent-1", "gcr-prompter", "ksshaskpass"})
        EXPECT_FALSE(MarksSupport::markSource(RunningApplication{7, prompt, ""}, {}, false, false, "self", front.access,
                                              front.search))
            << prompt;
    EXPECT_FALSE(MarksSupport::markSource(std::nullopt, {}, false, false, "self", front.access, front.search));
    EXPECT_EQ(front.access.calls, calls);
}

TEST(MarksSupportLine, CaretLineCountsFromTheFieldText) {
    FieldSnapshot snapshot;
    // The prefixes below are shorter than the 20 units before the caret, so the start of the line
    // cannot be counted from the start of the prefix. It is the caret minus the length of the
    // line: "second " and the pair make 9 units, and 20 - 9 = 11.
    snapshot.selection = {20, 0};
    snapshot.context.prefix = "first\nsecond \U0001F600";
    EXPECT_EQ(MarksSupport::caretLine(snapshot), (std::pair<std::string, int64_t>{"second \U0001F600", 11}));
    snapshot.context.prefix = "no break";
    EXPECT_EQ(MarksSupport::caretLine(snapshot), (std::pair<std::string, int64_t>{"no break", 12}));
    snapshot.context.prefix = "ends with a break\u2029";
    EXPECT_EQ(MarksSupport::caretLine(snapshot), (std::pair<std::string, int64_t>{"", 20}));

    FakeAccess access;
    snapshot.element = access.element("field");
    snapshot.context.prefix = "ab\ncd";
    // The caret line is "cd" and starts at 20 - 2 = 18. The range {0, 2} counts within that line,
    // so the host is asked for {18, 2}.
    access.setRanged(snapshot.element, AX::boundsForRange, {18, 2}, Rect{1, 2, 3, 4});
    EXPECT_EQ(MarksSupport::boundsOfLine({{0, 2}}, snapshot, access), (std::vector<std::optional<Rect>>{Rect{1, 2, 3, 4}}));
}

TEST(MarksSupportTextBefore, AsksForTheStretchBeforeTheSelection) {
    FakeAccess access;
    auto field = access.element("field");
    access.setRanged(field, AX::stringForRange, {0, 3}, std::string("abc"));
    access.setRanged(field, AX::stringForRange, {10, 5}, std::string("fghij"));
    // The stretch ends at the selection and is at most the limit long. With 3 units before the
    // selection and a limit of 10 it is {0, 3}; with 15 and a limit of 5 it is {10, 5}.
    EXPECT_EQ(MarksSupport::textBefore(field, 3, false, 10, access), "abc");
    EXPECT_EQ(MarksSupport::textBefore(field, 15, false, 5, access), "fghij");
    // At the very start there is nothing before the selection. That is a known, empty answer, kept
    // apart from the missing one below.
    EXPECT_EQ(MarksSupport::textBefore(field, 0, false, 10, access), "");
    EXPECT_EQ(MarksSupport::textBefore(field, 3, true, 10, access), std::nullopt);  // read through the clipboard
    EXPECT_EQ(MarksSupport::textBefore(field, 4, false, 10, access), std::nullopt);  // the host does not answer
}

}  // namespace
}  // namespace moxel
