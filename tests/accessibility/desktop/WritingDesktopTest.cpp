// Writing into real fields of our Qt and GTK hosts: typed text, selection and caret moves,
// in-place replacement and edit evidence, each checked against what the host itself reports
// (never through the code under test).
#include <gtest/gtest.h>

#include <deque>
#include <thread>

#include "Accessibility/EditEvidence.h"
#include "Accessibility/FieldTyping.h"
#include "Accessibility/InPlaceReplace.h"
#include "Accessibility/SelectionMoves.h"
#include "Linux/AtspiSelectionSetter.h"
#include "Platform/Graphemes.h"
#include "DesktopHost.h"
#include "Linux/AtspiFieldAccess.h"
#include "Linux/PostedKeys.h"
#include "Linux/XTestKeyboard.h"

#include <X11/XKBlib.h>
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include "support/SourceTree.h"
#undef KeyPress

namespace moxel {
namespace {

using testing::DesktopHost;
using testing::HostProcess;
using testing::eventually;

// The host's line separators (a soft line break) count as line feeds.
std::string plain(std::string text) {
    // U+2028 takes three bytes in UTF-8, hence the length of 3. A pass replaces one separator by a
    // line feed, so the search runs out and the loop ends.
    for (std::size_t at; (at = text.find("\u2028")) != std::string::npos;) text.replace(at, 3, "\n");
    return text;
}

// Counts what goes out through the real keyboard.
class CountingKeyboard final : public KeyboardSystem {
public:
    // The wrapped keyboard is shared, not copied, so presses counted here still reach the same
    // display through the fixture's own keyboard.
    explicit CountingKeyboard(std::shared_ptr<KeyboardSystem> inner) : inner_(std::move(inner)) {}
    bool secureInput() override { return inner_->secureInput(); }
    std::optional<pid_t> frontPID() override { return inner_->frontPID(); }
    uint64_t modifierFlags() override { return inner_->modifierFlags(); }
    bool canPost(const KeyPress& press) override { return inner_->canPost(press); }
    bool post(const std::vector<KeyPress>& presses, pid_t pid) override {
        // Adds presses rather than calls, and does so before the inner keyboard answers. A refused
        // post counts too, so a count of zero means that nothing was even attempted.
        posts += int(presses.size());
        return inner_->post(presses, pid);
    }
    int posts = 0;

private:
    std::shared_ptr<KeyboardSystem> inner_;
};

// Shared fixture for both hosts. Line commands to the host set up a field and report its state,
// accessibility reads feed the snapshots, and the X test keyboard types. A check usually runs
// prepare(), acts through type() or a class under test, then polls hostText() or report(), because
// keys reach the host some time after they were posted.
class Writing : public DesktopHost {
protected:
    void start(const char* program) {
        DesktopHost::start(program);
        // A fatal assertion in the base only returns from the base's function, so the failure has
        // to be checked here before going on.
        if (HasFatalFailure()) return;
        keyboard = std::make_shared<XTestKeyboard>();
        ASSERT_TRUE(keyboard->available()) << "no XTest on the display";
        // Needs the accessibility connection that the base's start has set up, because the setter
        // works on that connection's thread.
        setter = std::make_unique<AtspiSelectionSetter>(access->thread());
    }

    nlohmann::json report(const std::string& field) { return host->sendJSON("report " + field); }
    std::string hostText(const std::string& field) {
        // The type is checked before indexing, as nlohmann::json throws on a string key into an
        // array or a plain value. The marker text then shows up in the failure message instead of
        // an exception ending the test.
        auto r = report(field);
        return r.is_object() && r["text"].is_string() ? plain(r["text"].get<std::string>()) : "<no report>";
    }

    // The field's text, the caret at `caret`, the field focused and the host's window in front,
    // and accessibility reading it so.
    void prepare(const std::string& field, const ElementRef& element, const std::string& text, int64_t caret) {
        // The order matters: setting the text moves the caret, and focusing a GTK entry selects
        // its content by default. The caret is therefore placed last, or a typed character would
        // replace the whole text.
        ASSERT_TRUE(host->setText(field, text));
        ASSERT_EQ(host->send("focus " + field), "ok");
        ASSERT_EQ(host->send("caret " + field + " " + std::to_string(caret)), "ok");
        ASSERT_TRUE(eventually([&] { return report(field)["focused"] == true; }));
        ASSERT_TRUE(eventually([&] { return keyboard->frontPID() == host->pid(); })) << "the host's window never got the keyboard";
        // The host's own report is not enough here, since accessibility may lag behind it and the
        // snapshots come from accessibility. Caret and length are compared in UTF-16 units, so an
        // emoji counts as two.
        ASSERT_TRUE(eventually([&] {
            const auto answer = read(element);
            auto s = answer.snapshot();
            return s && s->selection == UTF16Range{caret, 0} && s->documentLength == graphemes::utf16Units(text);
        }));
    }

    // A plain snapshot of the field from raw reads.
    FieldRead read(const ElementRef& element) {
        auto value = access->value(element, AX::value);
        auto range = access->value(element, AX::selectedTextRange);
        auto* text = valueAs<std::string>(value);
        auto* selection = valueAs<UTF16Range>(range);
        // Both values must have the expected type. A field that gives its text but no selection is
        // reported as blocked, not as having its caret at 0.
        if (!text || !selection) return FieldRead::blocked("unreadable");
        FieldSnapshot s;
        s.element = element;
        s.pid = host->pid();
        s.bundleID = "host";
        s.selection = *selection;
        s.documentLength = graphemes::utf16Units(*text);
        // Turns UTF-16 offsets into byte offsets for substr. In "Hi 😀!" a caret at 5 (three
        // letters and spaces, two units of emoji) becomes byte 7, because the emoji takes four
        // bytes.
        auto before = textRange(*text, {0, selection->location});
        auto after = textRange(*text, {selection->end(), s.documentLength - selection->end()});
        if (!before || !after) return FieldRead::blocked("unreadable");
        // Selected text goes into neither part: the prefix ends where the selection starts and the
        // suffix begins where it ends.
        s.context.prefix = text->substr(0, before->end);
        s.context.suffix = text->substr(after->start);
        // Set without asking the field. The edit evidence test clears it again to imitate a field
        // that makes no such claim.
        s.editable = true;
        return FieldRead::ready(s);
    }

    TypingOutcome type(const ElementRef& element, const std::string& text, int64_t deleting = 0, bool lineBreaks = false) {
        // The request carries the field as it is right now, and the callable passed to insert()
        // reads it again, so typing can tell whether the field has changed in between.
        auto fresh = read(element);
        EXPECT_TRUE(fresh.snapshot());
        // The expectation above has already recorded the failure; returning an outcome other than
        // posted keeps the caller from dereferencing an empty snapshot.
        if (!fresh.snapshot()) return TypingOutcome::fieldChanged;
        FieldTyping typing(keyboard, Clock::uptime());
        FieldTyping::Insert request{text, deleting, lineBreaks, *fresh.snapshot()};
        return typing.insert(request, [&] { return read(element); }, [] { return false; });
    }

    void typesEveryCharacter(const std::vector<std::string>& fields) {
        const std::string greeting = "Gr\u00FC\u00DFe \U0001F44B na\u00EFve";
        for (const auto& field : fields) {
            SCOPED_TRACE(field);
            ElementRef element = find(field);
            ASSERT_TRUE(element);
            prepare(field, element, "Hi: ", 4);
            EXPECT_EQ(type(element, greeting), TypingOutcome::posted);
            EXPECT_TRUE(eventually([&] { return hostText(field) == "Hi: " + greeting; })) << hostText(field);
            // The greeting is 14 units long, as the waving hand counts twice, so the caret has to
            // end at 4 + 14 = 18. Counting code points would give 17.
            EXPECT_TRUE(eventually([&] { return report(field)["caret"] == 4 + graphemes::utf16Units(greeting); }));

            // Deleting before typing, and a text longer than one press.
            const std::string longer = " and a sentence longer than twenty units, \u00E9t\u00E9 \U0001F389";
            // Five characters are deleted before the caret, which are the whole last word with its
            // ï as one character. The space before the word stays and the new text starts with
            // another, so the expected text has two spaces there.
            EXPECT_EQ(type(element, longer, 5), TypingOutcome::posted);
            std::string expected = "Hi: Gr\u00FC\u00DFe \U0001F44B " + longer;  // "naïve" deleted
            EXPECT_TRUE(eventually([&] { return hostText(field) == expected; })) << hostText(field);

            // A field changed since the snapshot refuses, and nothing is typed.
            auto stale = read(element);
            // Taken with the caret at the end of the text. Only the caret moves afterwards, so a
            // refusal proves that the selection is compared and not just the text.
            ASSERT_TRUE(stale.snapshot());
            ASSERT_EQ(host->send("caret " + field + " 2"), "ok");
            // Waits until accessibility shows the moved caret. Otherwise insert() could read the
            // old position, find it equal to the snapshot and type.
            ASSERT_TRUE(eventually([&] { return read(element).snapshot() && read(element).snapshot()->selection == UTF16Range{2, 0}; }));
            FieldTyping typing(keyboard, Clock::uptime());
            FieldTyping::Insert request{"nope", 0, false, *stale.snapshot()};
            EXPECT_EQ(typing.insert(request, [&] { return read(element); }, [] { return false; }),
                      TypingOutcome::fieldChanged);
            EXPECT_EQ(hostText(field), expected);

            // Typed at once, without pacing.
            ASSERT_EQ(host->send("caret " + field + " 4"), "ok");
            // typeNow() takes no snapshot, so the caret moved by the host is no obstacle. The text
            // lands after "Hi: ", which is four ASCII characters; the byte index in substr(4)
            // below therefore equals the UTF-16 offset 4.
            EXPECT_TRUE(typing.typeNow("\u00C0 ", 0, host->pid(), false));
            // Announced for the keyboard tap: four key events, more while modifiers were pressed.
            EXPECT_GE(PostedKeys::pending(), 4);
            EXPECT_TRUE(eventually([&] { return hostText(field) == "Hi: \u00C0 " + expected.substr(4); })) << hostText(field);
        }
        keyboard->restoreSpareKeys(true);
    }

    // Caps Lock of the user's keyboard, switched through a connection of the test's own.
    static bool capsLock(std::optional<bool> set = std::nullopt) {
        // Called without an argument it only reads the state. With one, it switches if needed and
        // returns the state read back from the server, so a switch that failed is visible to the
        // caller. Without a display the answer is false.
        Display* d = XOpenDisplay(nullptr);
        if (!d) return false;
        XkbStateRec state{};
        XkbGetState(d, XkbUseCoreKbd, &state);
        // Only locked modifiers are looked at, so a Shift or Control that is merely held does not
        // count.
        bool locked = state.locked_mods & LockMask;
        // The key toggles. Pressing it when the lock already has the wanted state would switch it
        // the wrong way.
        if (set && *set != locked) {
            KeyCode caps = XKeysymToKeycode(d, XK_Caps_Lock);
            XTestFakeKeyEvent(d, caps, True, CurrentTime);
            XTestFakeKeyEvent(d, caps, False, CurrentTime);
            // Waits until the server has handled the press and the release, so the state read next
            // is the new one.
            XSync(d, False);
            XkbGetState(d, XkbUseCoreKbd, &state);
            locked = state.locked_mods & LockMask;
        }
        XCloseDisplay(d);
        return locked;
    }

    void typesUnderCapsLock(const std::string& field) {
        ElementRef element = find(field);
        ASSERT_TRUE(element);
        prepare(field, element, "", 0);
        // Switched on only once the field is ready, so that the typing under test meets the lock
        // already set.
        ASSERT_TRUE(capsLock(true));
        // Has capitals, small letters, an umlaut and ß, so a lock that leaks into the typing shows
        // as changed case.
        const std::string text = "Grand über Straße";
        EXPECT_EQ(type(element, text), TypingOutcome::posted);
        EXPECT_TRUE(eventually([&] { return hostText(field) == text; })) << hostText(field);
        EXPECT_TRUE(capsLock());  // the user's Caps Lock is on again
        // The lock belongs to the display and outlives this host, so leaving it on would carry
        // over into the tests that follow.
        capsLock(false);
    }

    static void control(bool down) {
        Display* d = XOpenDisplay(nullptr);
        if (!d) return;
        // Press and release may come from different connections, because the key state is kept by
        // the server. A key pressed here stays down after the connection closes, until a call with
        // false.
        XTestFakeKeyEvent(d, XKeysymToKeycode(d, XK_Control_L), down ? True : False, CurrentTime);
        XSync(d, False);
        XCloseDisplay(d);
    }

    // Under X11 a held Control joins every posted key: the text waits for its release, and is
    // refused rather than typed as the host's shortcuts (Control+S, Control+Q) while it stays.
    void waitsForAHeldControl(const std::string& field) {
        ElementRef element = find(field);
        ASSERT_TRUE(element);
        prepare(field, element, "", 0);
        const std::string text = "save quick words";
        control(true);
        // type() blocks this thread while it waits for the modifier, so the release has to come
        // from another one. After 1.5 seconds Control goes up and the text may go out.
        std::thread letGo([] {
            std::this_thread::sleep_for(std::chrono::milliseconds(1500));
            control(false);
        });
        EXPECT_EQ(type(element, text), TypingOutcome::posted);
        // Joined before the next part, which presses Control again; a late release from this
        // thread would spoil it.
        letGo.join();
        EXPECT_TRUE(eventually([&] { return hostText(field) == text; })) << hostText(field);

        prepare(field, element, "", 0);
        control(true);
        // Nobody lets go this time, so the wait has to end with a refusal.
        EXPECT_EQ(type(element, text), TypingOutcome::modifiersHeld);
        auto fresh = read(element);
        ASSERT_TRUE(fresh.snapshot());
        FieldTyping typing(keyboard, Clock::uptime());
        // The unpaced path and the bare keyboard have to refuse as well, not only insert(). A "q"
        // posted here would reach the host as Control+Q.
        EXPECT_FALSE(typing.typeNow(text, 0, host->pid(), false));
        EXPECT_FALSE(keyboard->post({KeyPress::typed("q")}, host->pid()));
        control(false);
        // The field is empty already, so polling for an empty text would succeed at once and prove
        // nothing. The pause gives a stray key time to arrive before the single check.
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        EXPECT_EQ(hostText(field), "");
    }

    // Another application in front: nothing is typed anywhere.
    void refusesWhenAnotherApplicationIsInFront(const char* otherProgram) {
        ElementRef element = find("single");
        ASSERT_TRUE(element);
        prepare("single", element, "mine", 4);
        // Taken while this host is still in front. Its text and caret do not change later, so the
        // window in front is the only thing left that can cause the refusal.
        auto snapshot = read(element);
        ASSERT_TRUE(snapshot.snapshot());

        HostProcess other(otherProgram);
        ASSERT_TRUE(other.waitReady());
        ASSERT_TRUE(other.setText("single", "theirs"));
        ASSERT_EQ(other.send("focus single"), "ok");
        // The refusals below only mean something once the X server really gives the keyboard to
        // the other process.
        ASSERT_TRUE(eventually([&] { return keyboard->frontPID() == other.pid(); })) << "the other window never came to the front";

        FieldTyping typing(keyboard, Clock::uptime());
        FieldTyping::Insert request{" words", 0, false, *snapshot.snapshot()};
        EXPECT_EQ(typing.insert(request, [&] { return read(element); }, [] { return false; }),
                  TypingOutcome::otherProcessInFront);
        EXPECT_FALSE(typing.typeNow(" words", 0, host->pid(), false));
        // A key typed into the window in front now arrives after any stray key of the refused
        // writes would have.
        ASSERT_EQ(other.send("caret single 6"), "ok");
        // The caret stands at 6, behind the six letters of "theirs". Typing into the process that
        // is in front must work, which also shows that the refusals above were not caused by a
        // dead keyboard.
        EXPECT_TRUE(typing.typeNow("!", 0, other.pid(), false));
        // Waits for any change first and compares exactly afterwards. A stray key that came
        // earlier would leave something other than "theirs!" and fail the second check, not just
        // time out.
        EXPECT_TRUE(eventually([&] { return other.sendJSON("report single")["text"] != "theirs"; }));
        EXPECT_EQ(other.sendJSON("report single")["text"], "theirs!");
        EXPECT_EQ(hostText("single"), "mine");
        other.stop();
    }

    void typesLines(const std::string& field) {
        ElementRef element = find(field);
        ASSERT_TRUE(element);
        prepare(field, element, "", 0);
        // A lone line feed and a carriage return with line feed each have to become one break: the
        // two breaks of the input appear as two line feeds in the host.
        EXPECT_EQ(type(element, "one\ntwo\r\nthree", 0, true), TypingOutcome::posted);
        EXPECT_TRUE(eventually([&] { return hostText(field) == "one\ntwo\nthree"; })) << hostText(field);
    }

    void movesSelectionAndCaret(const std::string& field) {
        ElementRef element = find(field);
        ASSERT_TRUE(element);
        auto clock = Clock::uptime();
        SelectionMoves moves(keyboard, clock);
        // Reads and sets the selection through accessibility for this one field. It keeps using
        // the fixture's setter, so it must not outlive the fixture.
        SystemSelectionEditing editing(element, *access, *setter);

        // Through accessibility: from NAME (left selected by the walk) to PLACE.
        prepare(field, element, "Hi NAME and PL\u00C4CE \U0001F600!", 0);
        ASSERT_EQ(host->send("select " + field + " 3 7"), "ok");
        ASSERT_TRUE(eventually([&] { return editing.selection() == UTF16Range{3, 4}; }));
        // Both ranges count from the base 3. The one expected now, {0, 4}, is 3 to 7 in the field,
        // and the target {9, 5} is 3 + 9 = 12 up to 17.
        EXPECT_TRUE(moves.select({9, 5}, {0, 4}, 3, &editing, host->pid(), false));
        EXPECT_TRUE(eventually([&] { return report(field)["start"] == 12 && report(field)["end"] == 17; })) << report(field);

        // The user clicked elsewhere: refused, and the selection stays.
        ASSERT_EQ(host->send("caret " + field + " 1"), "ok");
        ASSERT_TRUE(eventually([&] { return editing.selection() == UTF16Range{1, 0}; }));
        // The expected range would be 12 to 17, but the caret is at 1. The mismatch has to be
        // noticed before anything moves.
        EXPECT_FALSE(moves.select({0, 2}, {9, 5}, 3, &editing, host->pid(), false));
        EXPECT_EQ(report(field)["caret"], 1);

        // A caret past the emoji, counted in UTF-16 units.
        EXPECT_TRUE(editing.select({20, 0}, 3, 0.01, *clock));
        EXPECT_TRUE(eventually([&] { return report(field)["caret"] == 20; }));

        // Arrows only: collapse, two back, select three.
        ASSERT_EQ(host->send("select " + field + " 3 7"), "ok");
        ASSERT_TRUE(eventually([&] { return report(field)["start"] == 3; }));
        // Without a base or an editing interface only relative steps are left. The selection 3 to
        // 7 collapses to its end 7, two steps back lead to 5, and three steps with the selection
        // extended reach 8.
        EXPECT_TRUE(moves.select({0, 0, true, -2, 3}, {0, 0}, std::nullopt, nullptr, host->pid(), false));
        EXPECT_TRUE(eventually([&] { return report(field)["start"] == 5 && report(field)["end"] == 8; })) << report(field);

        // The caret forward to the end of a word.
        prepare(field, element, "one two three", 4);
        MarkSource source;
        source.element = element;
        source.pid = host->pid();
        source.text = "one two three";
        source.caret = 4;
        // From 4, before "two", to 7, right behind it. The source describes the field as the
        // caller saw it, text and caret included.
        EXPECT_TRUE(moves.moveCaret(7, source, editing, false));
        EXPECT_TRUE(eventually([&] { return report(field)["caret"] == 7; })) << report(field);
    }

    // With typed set, the field is presented as one whose selected text cannot be set, which
    // forces the replacement through the keyboard. Otherwise it must go through accessibility
    // without a single key press.
    void replacesInPlace(const std::string& field, bool typed) {
        ElementRef element = find(field);
        ASSERT_TRUE(element);
        // A roomier budget than the product's: the hosts share a loaded test machine.
        InPlaceReplace::Timings timings;
        timings.budget = 1.5;
        timings.callLimit = 0.5;
        timings.setNeeds = 0.5;
        timings.typeNeeds = 0.3;
        timings.setReadBack = 0.5;
        timings.typedReadBack = 1.0;
        timings.selectConfirm = 0.5;
        auto counting = std::make_shared<CountingKeyboard>(keyboard);
        InPlaceReplace replacer(counting, Clock::uptime(), timings);

        struct Case {
            // The word covers 6 to 10 and its replacement is one unit longer. A caret behind it at
            // 16 moves along to 17, one inside at 8 goes to the end of the new word, 6 + 5 = 11,
            // and one before it at 2 stays.
            int64_t caret;
            int64_t back;
        } cases[] = {{16, 17}, {8, 11}, {2, 2}};  // after the word and a space; inside it; before it
        for (const auto& c : cases) {
            SCOPED_TRACE("caret " + std::to_string(c.caret));
            const std::string text = "Hello wrld \U0001F30D more";
            prepare(field, element, text, c.caret);
            SystemSelectionEditing system(element, *access, *setter);
            // Passes selection and reading on to the real field and denies only the setting of
            // selected text. It holds a reference, so the wrapped object has to live at least as
            // long; here both live for one round of the loop.
            struct NotSettable final : SelectionEditing {
                SelectionEditing& inner;
                explicit NotSettable(SelectionEditing& e) : inner(e) {}
                const ElementRef& element() const override { return inner.element(); }
                std::optional<UTF16Range> selection() override { return inner.selection(); }
                bool setSelection(UTF16Range r) override { return inner.setSelection(r); }
                std::optional<std::string> text(UTF16Range r) override { return inner.text(r); }
                bool selectedTextSettable() override { return false; }
                bool setSelectedText(const std::string&) override { return false; }
                void setTimeout(double s) override { inner.setTimeout(s); }
            } typing(system);
            SelectionEditing& editing = typed ? static_cast<SelectionEditing&>(typing) : system;
            MarkSource source;
            source.element = element;
            source.pid = host->pid();
            source.text = text;
            source.caret = c.caret;
            // The counter is shared by all the cases, so it starts again from zero for each one.
            counting->posts = 0;
            EXPECT_EQ(replacer.replace({6, 4}, source, "w\u00F6rld", editing, false), ReplaceOutcome::written);
            // Written through accessibility where the field takes it; typed over the selection otherwise.
            EXPECT_EQ(counting->posts > 0, typed);
            EXPECT_TRUE(eventually([&] { return hostText(field) == "Hello w\u00F6rld \U0001F30D more"; })) << hostText(field);
            // Caret and selection start must agree, so a selection left over from the replacement
            // fails the check even if the text is right.
            EXPECT_TRUE(eventually([&] { return report(field)["caret"] == c.back && report(field)["start"] == c.back; }))
                << report(field);
        }
        // The word no longer where the caller saw it: nothing changes.
        prepare(field, element, "Hello wold", 10);
        SystemSelectionEditing system(element, *access, *setter);
        MarkSource source;
        source.element = element;
        source.pid = host->pid();
        source.text = "Hello wrld";
        source.caret = 10;
        EXPECT_EQ(replacer.replace({6, 4}, source, "world", system, false), ReplaceOutcome::refused);
        EXPECT_EQ(hostText(field), "Hello wold");
        EXPECT_EQ(report(field)["caret"], 10);
    }

    void admitsOnceTypingLanded(const std::string& field) {
        ElementRef element = find(field);
        ASSERT_TRUE(element);
        prepare(field, element, "", 0);
        EditEvidence evidence;
        auto first = read(element);
        ASSERT_TRUE(first.snapshot());
        FieldSnapshot before = *first.snapshot();
        before.editable = false;  // as a field that does not claim to be editable
        // Neither an editable claim, nor typed text, nor an earlier read to compare with: there is
        // nothing yet to admit the field on.
        EXPECT_FALSE(evidence.admits(before, ""));
        const std::string typed = "Gr\u00FC\u00DF";
        EXPECT_EQ(type(element, typed), TypingOutcome::posted);
        ASSERT_TRUE(eventually([&] { return hostText(field) == typed; }));
        // The host's report may be ahead of accessibility, from which the next snapshot is read.
        // Without this wait it could still show the empty field.
        ASSERT_TRUE(eventually([&] { return read(element).snapshot() && read(element).snapshot()->context.prefix == typed; }));
        FieldSnapshot after = *read(element).snapshot();
        after.editable = false;
        // Has seen no earlier read, so it can rely only on the text passed as typed. The older
        // object gets no text and has to rely on the change from an empty prefix to "Grüß".
        EditEvidence fresh;
        EXPECT_TRUE(fresh.admits(after, typed));    // the typed text shows before the caret
        EXPECT_TRUE(evidence.admits(after, ""));    // the same field changed between two reads
        EXPECT_TRUE(evidence.admits(after, ""));    // and stays proven
    }

    std::shared_ptr<XTestKeyboard> keyboard;
    // Destroyed before the members of the base class, so it is gone before the accessibility
    // connection whose thread it uses.
    std::unique_ptr<AtspiSelectionSetter> setter;
};

class QtWriting : public Writing {
protected:
    void SetUp() override { start(MOXEL_QT_HOST); }
};
class GtkWriting : public Writing {
protected:
    void SetUp() override { start(MOXEL_GTK_HOST); }
};

// The rich field exists only in the Qt host; the GTK host answers that name with an unknown field
// error.
TEST_F(QtWriting, TypedTextLandsExactly) { typesEveryCharacter({"single", "multi", "rich"}); }
TEST_F(GtkWriting, TypedTextLandsExactly) { typesEveryCharacter({"single", "multi"}); }
TEST_F(QtWriting, CapsLockDoesNotChangeTheCase) { typesUnderCapsLock("single"); }
TEST_F(GtkWriting, CapsLockDoesNotChangeTheCase) { typesUnderCapsLock("multi"); }
// The other toolkit's host plays the application in front. Both have a field named "single", so
// the same commands work on either.
TEST_F(QtWriting, NothingIsTypedWhileAnotherApplicationIsInFront) { refusesWhenAnotherApplicationIsInFront(MOXEL_GTK_HOST); }
TEST_F(GtkWriting, NothingIsTypedWhileAnotherApplicationIsInFront) { refusesWhenAnotherApplicationIsInFront(MOXEL_QT_HOST); }
TEST_F(QtWriting, AHeldControlIsWaitedForAndNeverJoinsTheText) { waitsForAHeldControl("single"); }
TEST_F(QtWriting, LinesBecomeLineBreaks) { typesLines("multi"); }
TEST_F(GtkWriting, LinesBecomeLineBreaks) { typesLines("multi"); }
TEST_F(QtWriting, SelectionAndCaretMovesLand) {
    // Both fields run in one host process, one after the other. prepare() sets text, focus and
    // caret anew, so the second run does not depend on the first.
    movesSelectionAndCaret("single");
    movesSelectionAndCaret("multi");
}
TEST_F(GtkWriting, SelectionAndCaretMovesLand) {
    movesSelectionAndCaret("single");
    movesSelectionAndCaret("multi");
}
TEST_F(QtWriting, ReplacedWordLeavesTheCaretWhereTheUserWas) {
    replacesInPlace("single", false);
    replacesInPlace("multi", false);
}
TEST_F(GtkWriting, ReplacedWordLeavesTheCaretWhereTheUserWas) {
    replacesInPlace("single", false);
    replacesInPlace("multi", false);
}
TEST_F(QtWriting, ReplacedWordTypedOverTheSelection) { replacesInPlace("single", true); }
TEST_F(GtkWriting, ReplacedWordTypedOverTheSelection) { replacesInPlace("multi", true); }
TEST_F(QtWriting, EditEvidenceAdmitsAFieldOnceTypingLanded) { admitsOnceTypingLanded("single"); }
TEST_F(GtkWriting, EditEvidenceAdmitsAFieldOnceTypingLanded) { admitsOnceTypingLanded("single"); }

}  // namespace
}  // namespace moxel
