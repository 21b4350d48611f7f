// Raw accessibility reads of real text fields in our Qt and GTK host programs, checked
// against what each host itself reports about its fields.
#include <gtest/gtest.h>

#include <deque>
#include <future>
#include <memory>
#include <thread>

#include "DesktopHost.h"
#include "Linux/AtspiFieldAccess.h"
#include "Platform/Graphemes.h"
#include "Typeface/HostTypeface.h"
#include "support/SourceTree.h"

namespace moxel {
namespace {

using testing::DesktopHost;
using testing::eventually;

// Cuts the expected text on the test's side: the UTF-16 range becomes a byte range of the UTF-8
// string. In the emoji case below, {6, 4} covers the emoji, a space and "w", which is bytes 7 to
// 13. A range that cannot be converted gives a marker, so the comparison fails visibly instead of
// throwing.
std::string textInRange(const std::string& text, UTF16Range range) {
    auto bytes = textRange(text, range);
    return bytes ? text.substr(bytes->start, bytes->size()) : std::string("<bad range>");
}

// Checks shared by both toolkits. They need a host already started by the derived fixture's SetUp,
// and most take field names so that each toolkit runs them over its own fields. A failed ASSERT
// leaves only the helper, which is enough while each test calls a single check.
class HostFields : public DesktopHost {
protected:
    // Text, caret and selection of each field agree with the host, over texts whose UTF-16
    // offsets differ from their scalar offsets.
    void checkTextAndSelection(const std::vector<std::string>& fields) {
        struct Case {
            std::string text;
            UTF16Range caret;      // as the host places it (UTF-16)
            UTF16Range selection;  // from, length
        };
        // In the third case the caret at 4 stands after both emoji, and {2, 3} selects the second
        // emoji and the space. Counting scalars instead of UTF-16 units would put both in the
        // wrong place.
        const std::vector<Case> cases = {
            {"plain text", {5, 0}, {0, 5}},
            {"h\u00e9llo \U0001F600 w\u00f6rld", {8, 0}, {6, 4}},   // caret after the emoji; selection over it
            {"\U0001F389\U0001F389 end", {4, 0}, {2, 3}},            // two scalars of two units each
            {"", {0, 0}, {0, 0}},
        };
        for (const auto& field : fields) {
            ElementRef element = find(field);
            ASSERT_TRUE(element) << field;
            for (const auto& c : cases) {
                SCOPED_TRACE(field + ": " + c.text);
                ASSERT_TRUE(host->setText(field, c.text));
                ASSERT_EQ(host->send("caret " + field + " " + std::to_string(c.caret.location)), "ok");
                // The host's own report is checked first, so a failure further down points at the
                // accessibility read and not at a command the host did not carry out.
                auto report = host->sendJSON("report " + field);
                ASSERT_TRUE(report.is_object());
                ASSERT_EQ(report["text"], c.text);
                ASSERT_EQ(report["caret"], c.caret.location);
                // Polled because the change reaches the accessibility side some time after the
                // host has made it. A bare caret must read as a range of length zero at its
                // location, not as no selection.
                EXPECT_TRUE(eventually([&] {
                    return text(element) == c.text && selection(element) == UTF16Range{c.caret.location, 0};
                })) << "read " << text(element).value_or("<none>");
                // The count is in UTF-16 units too: 8 for the two emoji followed by " end",
                // although that text has only six scalars.
                auto count = access->value(element, AX::numberOfCharacters);
                ASSERT_TRUE(valueAs<int64_t>(count));
                EXPECT_EQ(*valueAs<int64_t>(count), graphemes::utf16Units(c.text));

                // The host takes a start and an end, not a start and a length, so {6, 4} is sent
                // as 6 and 10.
                ASSERT_EQ(host->send("select " + field + " " + std::to_string(c.selection.location) + " " +
                                     std::to_string(c.selection.end())),
                          "ok");
                report = host->sendJSON("report " + field);
                ASSERT_EQ(report["start"], c.selection.location);
                ASSERT_EQ(report["end"], c.selection.end());
                EXPECT_TRUE(eventually([&] { return selection(element) == c.selection; }));
                auto selected = access->value(element, AX::selectedText);
                // For the empty text this still demands a string, if an empty one: an empty
                // selection is an answer, unlike a refused read.
                ASSERT_TRUE(valueAs<std::string>(selected));
                EXPECT_EQ(*valueAs<std::string>(selected), textInRange(c.text, c.selection));
                auto part = access->value(element, AX::stringForRange, c.selection);
                ASSERT_TRUE(valueAs<std::string>(part));
                EXPECT_EQ(*valueAs<std::string>(part), textInRange(c.text, c.selection));
            }
            // A range past the end of the text, or cutting a surrogate pair, reads nothing.
            ASSERT_TRUE(host->setText(field, "a\U0001F600b"));
            // The new text must have arrived before the refusals are tried. The field was empty
            // until now, and against empty text both ranges would be out of bounds and prove
            // nothing about the surrogate pair. Here the text has 4 units: {0, 9} runs past them,
            // and {2, 1} starts on the second half of the emoji.
            EXPECT_TRUE(eventually([&] { return text(element) == std::string("a\U0001F600b"); }));
            EXPECT_FALSE(access->value(element, AX::stringForRange, UTF16Range{0, 9}));
            EXPECT_FALSE(access->value(element, AX::stringForRange, UTF16Range{2, 1}));
        }
    }

    // Moves the focus to each field in turn and expects its role, its states and the application's
    // focused element to agree with that.
    void checkRolesStatesAndFocus(const std::vector<std::pair<std::string, std::string>>& fieldRoles) {
        for (const auto& [field, expectedRole] : fieldRoles) {
            SCOPED_TRACE(field);
            ElementRef element = find(field);
            ASSERT_TRUE(element);
            auto role = access->value(element, AX::role);
            ASSERT_TRUE(valueAs<std::string>(role));
            EXPECT_EQ(*valueAs<std::string>(role), expectedRole);
            // Ordinary fields must have no subrole, since the subrole is what sets a password
            // field apart from them in checkPasswordRefused.
            EXPECT_FALSE(access->value(element, AX::subrole));

            ASSERT_EQ(host->send("focus " + field), "ok");
            // The host must have taken the focus itself before the accessibility side is asked.
            // The init capture gives the lambda an ordinary reference, as C++17 does not let it
            // capture a structured binding.
            EXPECT_TRUE(eventually([&, &field = field] { return host->sendJSON("report " + field)["focused"] == true; }));
            EXPECT_TRUE(eventually([&] {
                auto focused = access->value(element, AX::focused);
                return valueAs<bool>(focused) && *valueAs<bool>(focused);
            }));
            auto states = access->value(element, AX::states);
            ASSERT_TRUE(valueAs<std::vector<std::string>>(states));
            // This reference points into `states`, which has to stay alive and unchanged while the
            // names are searched.
            const auto& names = *valueAs<std::vector<std::string>>(states);
            EXPECT_NE(std::find(names.begin(), names.end(), "editable"), names.end());
            EXPECT_NE(std::find(names.begin(), names.end(), "focused"), names.end());
            auto editable = access->value(element, AX::editable);
            EXPECT_TRUE(valueAs<bool>(editable) && *valueAs<bool>(editable));

            auto focusedElement = access->value(app, AX::focusedUIElement);
            ASSERT_TRUE(valueAs<ElementRef>(focusedElement));
            EXPECT_TRUE(sameElement(*valueAs<ElementRef>(focusedElement), element));
        }
    }

    // Compares font and frame with the host's own figures, then checks the character boxes by
    // their relation to the frame and to each other.
    void checkTypefaceAndExtents(const std::vector<std::string>& fields) {
        for (const auto& field : fields) {
            SCOPED_TRACE(field);
            ElementRef element = find(field);
            ASSERT_TRUE(element);
            ASSERT_TRUE(host->setText(field, "Typeface"));
            EXPECT_TRUE(eventually([&] { return text(element) == std::string("Typeface"); }));

            auto font = host->sendJSON("font " + field);
            ASSERT_TRUE(font.is_object());
            // Asking for four of the eight characters shows that the range is honoured: the answer
            // must hold "Type" and not the whole text.
            auto attributed = access->value(element, AX::attributedStringForRange, UTF16Range{0, 4});
            ASSERT_TRUE(valueAs<AttributedText>(attributed));
            const auto& runs = *valueAs<AttributedText>(attributed);
            EXPECT_EQ(runs.text, "Type");
            auto* attributes = runs.attributesAt(0);
            ASSERT_TRUE(attributes);
            auto typeface = HostTypeface::fromAttributes(*attributes);
            ASSERT_TRUE(typeface) << nlohmann::json(*attributes).dump();
            EXPECT_EQ(typeface->family, font["family"].get<std::string>());
            EXPECT_DOUBLE_EQ(typeface->size, font["size"].get<double>());

            auto geometry = host->sendJSON("geometry " + field);
            ASSERT_TRUE(geometry.is_object());
            auto frameValue = access->value(element, AX::frame);
            ASSERT_TRUE(valueAs<Rect>(frameValue));
            Rect frame = *valueAs<Rect>(frameValue);
            // All four numbers must match exactly, so the host and the accessibility read have to
            // use the same origin and scale.
            EXPECT_EQ(frame, (Rect{geometry["x"].get<double>(), geometry["y"].get<double>(),
                                   geometry["width"].get<double>(), geometry["height"].get<double>()}));
            auto position = access->value(element, AX::position);
            ASSERT_TRUE(valueAs<Point>(position));
            EXPECT_EQ(*valueAs<Point>(position), frame.origin());

            // The first character lies inside the field, the second further right (kerning
            // may let their boxes overlap).
            auto first = access->value(element, AX::boundsForRange, UTF16Range{0, 1});
            auto second = access->value(element, AX::boundsForRange, UTF16Range{1, 1});
            ASSERT_TRUE(valueAs<Rect>(first));
            ASSERT_TRUE(valueAs<Rect>(second));
            Rect a = *valueAs<Rect>(first), b = *valueAs<Rect>(second);
            EXPECT_GT(a.width, 0);
            EXPECT_GT(a.height, 0);
            EXPECT_GE(a.x, frame.minX());
            EXPECT_LE(a.maxX(), frame.maxX());
            EXPECT_GE(a.y, frame.minY());
            EXPECT_LE(a.maxY(), frame.maxY());
            EXPECT_GT(b.x, a.x);
            // Equal tops hold because the first two characters stand on the same line.
            EXPECT_EQ(b.y, a.y);
        }
    }

    // A password field may say what it is, but nothing of its content, not even its length or
    // where its selection lies.
    void checkPasswordRefused() {
        ElementRef element = find("password");
        ASSERT_TRUE(element);
        ASSERT_TRUE(host->setText("password", "s3cret pass"));
        ASSERT_EQ(host->send("select password 0 3"), "ok");
        // The host confirms that the field holds text, so the empty reads below cannot come from
        // an empty field. The selection made just before serves the same end for the reads of
        // selected text and range.
        ASSERT_EQ(host->sendJSON("report password")["text"], "s3cret pass");
        auto role = access->value(element, AX::role);
        ASSERT_TRUE(valueAs<std::string>(role));
        EXPECT_EQ(*valueAs<std::string>(role), AX::textFieldRole);
        auto subrole = access->value(element, AX::subrole);
        ASSERT_TRUE(valueAs<std::string>(subrole));
        EXPECT_EQ(*valueAs<std::string>(subrole), AX::secureTextFieldSubrole);
        for (const char* name : {AX::value, AX::numberOfCharacters, AX::selectedText, AX::selectedTextRange})
            EXPECT_FALSE(access->value(element, name)) << name;
        for (const char* name : {AX::stringForRange, AX::attributedStringForRange, AX::boundsForRange})
            EXPECT_FALSE(access->value(element, name, UTF16Range{0, 3})) << name;
        // A batch read keeps one slot per name in the order asked, so a refused value leaves slot
        // 1 empty while the role in slot 0 is still answered.
        auto many = access->values(element, {AX::role, AX::value});
        ASSERT_EQ(many.size(), 2u);
        EXPECT_TRUE(many[0]);
        EXPECT_FALSE(many[1]);
        // A read that ran out of time is empty as well; this flag tells that apart from a refusal.
        EXPECT_FALSE(watch->timedOut);
    }
};

class QtHostFields : public HostFields {
protected:
    // When start fails fatally, GoogleTest skips the test body but still runs TearDown, which
    // stops a host that was created.
    void SetUp() override { start(MOXEL_QT_HOST); }
};

class GtkHostFields : public HostFields {
protected:
    void SetUp() override { start(MOXEL_GTK_HOST); }
};

TEST_F(QtHostFields, TextCaretAndSelectionMatchTheHost) { checkTextAndSelection({"single", "multi", "rich"}); }
TEST_F(GtkHostFields, TextCaretAndSelectionMatchTheHost) { checkTextAndSelection({"single", "multi"}); }

TEST_F(QtHostFields, RolesStatesAndFocus) {
    checkRolesStatesAndFocus({{"single", AX::textFieldRole}, {"multi", AX::textAreaRole}, {"rich", AX::textAreaRole}});
}
TEST_F(GtkHostFields, RolesStatesAndFocus) {
    checkRolesStatesAndFocus({{"single", AX::textFieldRole}, {"multi", AX::textAreaRole}});
}

// Qt's line edit exposes no text attributes; its multi-line editors do.
TEST_F(QtHostFields, TypefaceAndExtents) { checkTypefaceAndExtents({"multi", "rich"}); }
TEST_F(GtkHostFields, TypefaceAndExtents) { checkTypefaceAndExtents({"single", "multi"}); }

TEST_F(QtHostFields, PasswordFieldIsNeverRead) { checkPasswordRefused(); }
TEST_F(GtkHostFields, PasswordFieldIsNeverRead) { checkPasswordRefused(); }

// A host that stops answering gives reads that time out, not a hang.
class HostNotAnswering : public HostFields {
protected:
    void SetUp() override { start(MOXEL_QT_HOST); }
};

TEST_F(HostNotAnswering, ReadsTimeOutAndRecoverWhenItAnswersAgain) {
    ElementRef element = find("single");
    ASSERT_TRUE(element);
    ASSERT_TRUE(host->setText("single", "still here"));
    // A read the host answered in time, so that a timed-out read below is the pause's doing
    // (on a loaded machine the finding of the field may itself have run out of time once).
    ASSERT_TRUE(eventually([&] {
        // Cleared on every try, so that one single read has to be both correct and in time.
        watch->timedOut = false;
        return text(element) == std::string("still here") && !watch->timedOut;
    }));

    host->pause();
    // A short limit for this element keeps the test quick, as the reads below are meant to use it
    // up.
    access->setTimeout(element, 0.3);
    EXPECT_FALSE(text(element));
    EXPECT_TRUE(watch->timedOut);
    // Cleared again so that the flag checked after the batch can only come from the batch itself.
    watch->timedOut = false;
    auto many = access->values(element, {AX::role, AX::value, AX::selectedTextRange});
    // A batch that times out still gives three slots, all empty, so callers can go on indexing by
    // the names they asked for.
    EXPECT_EQ(many, (std::vector<std::optional<AccessValue>>(3)));
    EXPECT_TRUE(watch->timedOut);

    host->resume();
    watch->timedOut = false;
    // The usual limit is put back before reading again, so that recovery is not judged by the 0.3
    // seconds set for the pause.
    access->setTimeout(element, AtspiFieldAccess::defaultTimeout);
    EXPECT_TRUE(eventually([&] { return text(element) == std::string("still here"); }));
}

TEST_F(HostNotAnswering, ACallerWaitsNoLongerThanItsLimitWhileTheOwnerIsBusy) {
    ElementRef element = find("single");
    ASSERT_TRUE(element);
    // Both fields are looked up before the pause, because the search itself needs answers from the
    // host.
    ElementRef other = find("multi");
    ASSERT_TRUE(other);
    host->pause();

    // The owner thread is held by a slow read of the stopped host...
    auto slowWatch = std::make_shared<AXWatch>();
    std::promise<bool> slowDone;
    access->setTimeout(element, 3.0);
    // The job has its own watch, so its timeout is not mixed up with that of the read queued
    // behind it, yet it shares the owner thread, which it keeps busy. It uses `slowWatch` and
    // `slowDone` by reference, so both must outlive it.
    access->thread()->post([&, element] {
        AtspiFieldAccess slow(slowWatch, access->thread());
        slow.value(element, AX::value);
        slowDone.set_value(true);
    });
    // ...so a read queued behind it gives up after its own limit.
    access->setTimeout(other, 0.1);
    // The limits lie far apart, 0.1 against 3 seconds, so this read gives up while the slow one
    // still holds the thread.
    EXPECT_FALSE(access->value(other, AX::value));
    EXPECT_TRUE(watch->timedOut);

    auto done = slowDone.get_future();
    ASSERT_EQ(done.wait_for(std::chrono::seconds(20)), std::future_status::ready);
    EXPECT_TRUE(slowWatch->timedOut);
    // The host goes on only after the slow read has ended; resumed earlier, it could answer that
    // read and no timeout would be recorded.
    host->resume();
}

}  // namespace
}  // namespace moxel
