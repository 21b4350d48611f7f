/*
 * Checks how text selected in another application is read and then replaced, by accessibility, by
 * typing or by copy and paste. A test usually prepares a SelectionBench, reads a selection,
 * changes something and hands the earlier selection to replace. SelectionField is the shared
 * state: the access fake and the bench's Fields work on the same text and range, so a write by one
 * route shows in the next read by the other. For the clipboard route, onKey plays the application
 * that answers the copy and paste keys. The read must come first, because replace compares the
 * current state with what was read.
 */
#include <gtest/gtest.h>

#include "Accessibility/SelectedText.h"
#include "Accessibility/SelectionMoves.h"
#include "FakeAccess.h"
#include "PasteFakes.h"

namespace moxel {
namespace {

using testing::FakeDesk;
using testing::plainItem;

// A field of another application holding a selection, as the selection access sees it.
struct SelectionField {
    ElementRef element = std::make_shared<AccessElement>("editor");
    std::string text = "The quick brown fox";
    // Four units for "The ", then five for the word.
    UTF16Range selection{4, 5};  // "quick"
    std::string role = AX::textAreaRole;
    // False by default, so a replacement is typed unless a test allows setting.
    bool settable = false;
    bool setTakes = true;       // a set of the selected text changes the field
    bool typingTakes = true;    // typing over the selection changes the field
    bool readable = true;       // selection reads answer
    bool blindAfterWrite = false;  // no selection read answers once something was written
    int sets = 0;
    std::vector<std::string> typed;

    // Uses the range as byte positions, which agrees with UTF-16 units only while the field holds
    // plain ASCII, as the texts here do.
    std::string selected() const { return text.substr(std::size_t(selection.location), std::size_t(selection.length)); }
    void replaceSelection(const std::string& with) {
        // The text has to be changed before the selection is, because the old range says what to
        // replace.
        text.replace(std::size_t(selection.location), std::size_t(selection.length), with);
        // Leaves a caret behind the new text, as an editor does: "slow" written over {4, 5} gives
        // {8, 0}. A test that wants to replace again has to select again first.
        selection = {selection.location + int64_t(with.size()), 0};
    }
};

// The field's selection as the selection access reads and sets it.
class SelectionFieldAccess final : public SelectionAccess {
public:
    // Keeps a reference, so the field must outlive this access.
    explicit SelectionFieldAccess(SelectionField& field) : field_(field) {}
    std::optional<UTF16Range> selectedRange(const ElementRef&) override {
        // No answer at all, which is different from an empty selection.
        if (!field_.readable) return std::nullopt;
        return field_.selection;
    }
    std::optional<std::string> selectedText(const ElementRef&) override {
        if (!field_.readable) return std::nullopt;
        return field_.selected();
    }
    std::optional<std::string> role(const ElementRef&) override { return field_.role; }
    std::optional<bool> selectedTextSettable(const ElementRef&) override { return field_.settable; }
    // Answers true even when setTakes is false, like an application that accepts a set and does
    // nothing with it. The caller can learn the truth only by reading the field again.
    bool setSelectedText(const ElementRef&, UTF16Range, const std::string& with) override {
        // Counted before the set is applied, so an ignored set counts too.
        ++field_.sets;
        if (field_.setTakes) field_.replaceSelection(with);
        // Comes after the change: the text is really written, and only the reading back is lost.
        if (field_.blindAfterWrite) field_.readable = false;
        return true;
    }
    void setTimeout(const ElementRef&, double) override {}

private:
    SelectionField& field_;
};

// Builds a SelectedText over the fakes and records what it does to them. The selected member is
// declared last and so destroyed first, while the desk and the field that its fakes refer to are
// still there.
struct SelectionBench {
    FakeDesk fake;
    SelectionField field;
    FrontApp app{42, "org.example.Editor", std::make_shared<AccessElement>("app")};
    std::optional<SelectionCapture> capture;  // the capture answer; default: the field's selection
    std::function<void(const KeyChord&)> onKey;
    // Chords in the order they were pressed, written like "ctrl+c".
    std::vector<std::string> keys;
    int enhanced = 0;
    std::optional<std::string> shownText;  // what the field text read answers after a paste
    ElementRef panel;   // named focused instead of the field: a container that takes no text
    ElementRef inside;  // the field found inside the panel
    std::unique_ptr<SelectedText> selected;

    // The application's fields: the field above, its capture, typing over it.
    struct Fields final : SelectionFields {
        // Refers back to the bench instead of copying from it, so what a test changes between a
        // read and a replacement is seen by the next call.
        explicit Fields(SelectionBench& bench) : b(bench) {}
        // When a panel is set, it hides the field from whoever asks for the focus, and the field
        // can be reached only through fieldInside().
        ElementRef focusedElement(const FrontApp&) override { return b.panel ? b.panel : b.field.element; }
        ElementRef fieldInside(const ElementRef&) override { return b.inside; }
        SelectionCapture captureSelection(const ElementRef& e) override {
            // Tested before the other answers, so the panel is refused while the field inside it
            // can still give its selection.
            if (sameElement(e, b.panel)) return SelectionCapture::blocked("This editor does not expose an editable text field");
            if (b.capture) return *b.capture;
            return SelectionCapture::ready({b.field.selected(), b.field.selection, Rect{10, 20, 30, 12}, std::nullopt});
        }
        void requestEnhancedInterface(const FrontApp&) override { ++b.enhanced; }
        // Works like setSelectedText: it records the text, applies it only if typing takes, and
        // answers true either way. Lost typing shows up only when the field is read back.
        bool type(const std::string& text, pid_t, const std::string&) override {
            b.field.typed.push_back(text);
            if (b.field.typingTakes) b.field.replaceSelection(text);
            if (b.field.blindAfterWrite) b.field.readable = false;
            return true;
        }
        std::optional<std::string> fieldText(pid_t) override { return b.shownText; }
        SelectionBench& b;
    };

    SelectionBench() {
        // Put in place directly instead of through a write, so tests can expect a count of 0
        // writes when the clipboard is left alone.
        fake.board->content = {plainItem("the user's copy")};
        SelectionDesk d;
        // The chord is recorded before onKey runs. onKey is looked up at each press, so tests can
        // set it after the bench is built.
        d.desk = fake.desk([this](const KeyChord& chord, int) {
            keys.push_back(std::string(chord.control ? "ctrl+" : "") + chord.key);
            if (onKey) onKey(chord);
        });
        d.access = std::make_shared<SelectionFieldAccess>(field);
        d.fields = std::make_shared<Fields>(*this);
        d.ownBundleID = "app.ambermoxel.test";
        selected = std::make_unique<SelectedText>(std::move(d));
    }
    // The last rectangle is the fallback for when the field gives no bounds. It differs from the
    // {10, 20, 30, 12} of the capture, so a test can tell by the bounds which route gave the
    // answer.
    std::optional<EditableSelection> read() { return selected->read(app, {}, false, Rect{1, 2, 3, 4}); }
};

// A desk without either one is rejected when it is built, not at the first read. Each half of the
// test fills in the other part, so only one thing is absent at a time.
TEST(SelectedText, TheAccessAndTheFieldsAreRequired) {
    SelectionBench bench;
    SelectionDesk noAccess;
    noAccess.fields = std::make_shared<SelectionBench::Fields>(bench);
    EXPECT_THROW(SelectedText{noAccess}, std::invalid_argument);
    SelectionDesk noFields;
    noFields.access = std::make_shared<SelectionFieldAccess>(bench.field);
    EXPECT_THROW(SelectedText{noFields}, std::invalid_argument);
}

TEST(SelectedText, ReadThroughAccessibilityLeavesTheClipboardAlone) {
    SelectionBench bench;
    auto s = bench.read();
    ASSERT_TRUE(s);
    EXPECT_EQ(s->text, "quick");
    EXPECT_EQ(s->range, (UTF16Range{4, 5}));
    // The capture's own rectangle, not the fallback that was passed to the read.
    EXPECT_EQ(s->bounds, (Rect{10, 20, 30, 12}));
    EXPECT_FALSE(s->viaClipboard);
    EXPECT_EQ(bench.fake.board->writes, 0);
    EXPECT_TRUE(bench.keys.empty());
}

// With the accessibility route blocked, the read presses the copy key, takes the text from the
// clipboard and puts the user's content back.
TEST(SelectedText, AnEditorWithoutTextIsReadByCopyingAndTheClipboardComesBack) {
    SelectionBench bench;
    bench.capture = SelectionCapture::blocked("This editor does not expose an editable text field");
    bench.onKey = [&](const KeyChord& chord) {
        // C2 A0 is a no-break space in UTF-8. It comes back as an ordinary space, and "copied
        // words" is then 12 units long.
        if (chord.key == "c") bench.fake.board->copy({plainItem("copied\xC2\xA0words")});
    };
    auto s = bench.read();
    ASSERT_TRUE(s);
    EXPECT_TRUE(s->viaClipboard);
    EXPECT_EQ(s->text, "copied words");
    // A copy does not tell where the text stood in its field, so the range counts from 0 over the
    // copied text, and the element is the application's own.
    EXPECT_EQ(s->range, (UTF16Range{0, 12}));
    EXPECT_EQ(s->bounds, (Rect{1, 2, 3, 4}));
    EXPECT_TRUE(sameElement(s->element, bench.app.element));
    // The richer interface is asked for once on the way to the copy.
    EXPECT_EQ(bench.enhanced, 1);
    EXPECT_EQ(bench.keys, std::vector<std::string>{"ctrl+c"});
    EXPECT_EQ(bench.fake.board->content, PasteboardItems{plainItem("the user's copy")});
}

// A copy that cannot be used gives no selection, and the clipboard gets its old content back in
// these cases too.
TEST(SelectedText, CopiesThatGiveNothingUsableAnswerNothing) {
    struct Case {
        const char* name;
        std::optional<std::string> copied;  // nothing: the application never copies
    };
    const Case cases[] = {
        {"no answer within 40 polls", std::nullopt},
        {"empty copy", ""},
        {"longer than 8000 units", std::string(8001, 'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SelectionBench bench;
        bench.capture = SelectionCapture::blocked("Selection active or caret unavailable");
        bench.onKey = [&](const KeyChord&) {
            // With no text in the case the key press is swallowed. An empty string is still a
            // copy: the application answers, only with nothing in it.
            if (c.copied) bench.fake.board->copy({plainItem(*c.copied)});
        };
        EXPECT_FALSE(bench.read());
        EXPECT_EQ(bench.fake.board->content, PasteboardItems{plainItem("the user's copy")});
        if (!c.copied) {
            // One pause for each poll, so an application that never answers ends the wait after a
            // fixed number of them.
            EXPECT_EQ(bench.fake.pauses.size(), 40u);
        }
    }
}

// A word processor's focus flips between its paragraph and the document's panel while the
// shortcut is pressed: the read may find the panel focused, which takes no text. The field inside
// it that holds the selection is read and replaced, nothing copied; a panel with no field found
// inside (or only itself) is copied from, as before.
TEST(SelectedText, AFocusedPanelIsReadThroughTheFieldInsideIt) {
    struct Case {
        const char* name;
        bool fieldInside;  // the field is found inside the panel (else: nothing, or the panel itself)
        bool panelItself;
    };
    const Case cases[] = {
        {"the paragraph inside holds the selection", true, false},
        {"nothing found inside", false, false},
        {"only the panel itself found", false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SelectionBench bench;
        bench.panel = std::make_shared<AccessElement>("panel");
        // Three arrangements: the real field, the panel answering with itself, or nothing. Getting
        // the panel back must not count as having found a field.
        bench.inside = c.fieldInside ? bench.field.element : c.panelItself ? bench.panel : nullptr;
        // Set in the first case as well, so a copy made there by mistake would succeed and be
        // caught by the empty key list below.
        bench.onKey = [&](const KeyChord& chord) {
            if (chord.key == "c") bench.fake.board->copy({plainItem("copied")});
        };
        auto s = bench.read();
        ASSERT_TRUE(s);
        if (!c.fieldInside) {
            EXPECT_TRUE(s->viaClipboard);
            EXPECT_EQ(bench.keys, std::vector<std::string>{"ctrl+c"});
            continue;
        }
        EXPECT_FALSE(s->viaClipboard);
        EXPECT_TRUE(sameElement(s->element, bench.field.element));
        EXPECT_EQ(s->text, "quick");
        EXPECT_EQ(s->range, (UTF16Range{4, 5}));
        EXPECT_TRUE(bench.keys.empty());
        // The panel is still the focused element at this point, so replace has to find its way to
        // the field inside it just as the read did.
        EXPECT_EQ(bench.selected->replace("slow", *s, bench.app, {}, false), SelectionWrite::written);
        EXPECT_EQ(bench.field.text, "The slow brown fox");
        EXPECT_EQ(bench.fake.board->writes, 0);
    }
}

TEST(SelectedText, TheMarkerIsOnTheClipboardDuringTheCopy) {
    SelectionBench bench;
    bench.capture = SelectionCapture::blocked("This editor does not expose the cursor position");
    std::string seen;
    // The clipboard is looked at while the key is being pressed. After the read has returned it
    // would be too late, as the user's content is back by then.
    bench.onKey = [&](const KeyChord&) { seen = bench.fake.board->string().value_or(""); };
    bench.read();
    // Searching backwards from position 0 can match only at the start, so a result of 0 means that
    // the clipboard begins with the prefix. The size check then asks for 36 more characters behind
    // it.
    EXPECT_EQ(seen.rfind(SelectedText::markerPrefix, 0), 0u) << seen;
    EXPECT_EQ(seen.size(), std::string(SelectedText::markerPrefix).size() + 36);
}

// A blocked accessibility read normally leads to a copy. Here the application, the input state or
// the reason for the block forbids it, and neither a key nor a clipboard write may happen.
TEST(SelectedText, ProtectedAndRefusedReadsNeverCopy) {
    struct Case {
        const char* name;
        std::function<void(SelectionBench&)> setUp;
        // Passed to the read as an argument, unlike the other conditions, which are set on the
        // bench.
        bool inputMethod = false;
    };
    const Case cases[] = {
        {"password manager", [](SelectionBench& b) { b.app.bundleID = "com.1password.1password"; }},
        {"KeePassXC", [](SelectionBench& b) { b.app.bundleID = "org.keepassxc.KeePassXC"; }},
        {"authentication prompt", [](SelectionBench& b) { b.app.bundleID = "polkit-gnome-authentication-agent-1"; }},
        {"ssh passphrase helper", [](SelectionBench& b) { b.app.bundleID = "ssh-askpass-gnome"; }},
        {"our own application", [](SelectionBench& b) { b.app.bundleID = "app.ambermoxel.test"; }},
        {"secure input", [](SelectionBench& b) { b.fake.secure = true; }},
        {"input method", [](SelectionBench&) {}, true},
        {"no identifier", [](SelectionBench& b) { b.app.bundleID.clear(); }},
        {"other blocked reason", [](SelectionBench& b) { b.capture = SelectionCapture::blocked("Secure input — suggestions off"); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SelectionBench bench;
        c.setUp(bench);
        // Filled in after setUp and only where the case gave no reason of its own. The reason is
        // one that otherwise leads to copying, so an empty answer must come from the protection
        // under test.
        if (!bench.capture) bench.capture = SelectionCapture::blocked("This editor does not expose an editable text field");
        EXPECT_FALSE(bench.selected->read(bench.app, {}, c.inputMethod, Rect{}));
        EXPECT_TRUE(bench.keys.empty());
        EXPECT_EQ(bench.fake.board->writes, 0);
    }
    SelectionBench excluded;
    // No capture is set here, so accessibility would have given the selection. An excluded
    // application is not read by that route either.
    EXPECT_FALSE(excluded.selected->read(excluded.app, {"org.example.Editor"}, false, Rect{}));
}

// The order is to set the text if the field allows it, read it back, and type if the set did not
// take. The counts of sets and typed texts show which steps ran, and the field text shows what
// they came to.
TEST(SelectedText, ReplacingThroughAccessibility) {
    struct Case {
        const char* name;
        std::function<void(SelectionBench&)> setUp;
        std::string text;
        // written also covers a text equal to the selection, where nothing is sent. refused covers
        // both typing that the field shows did not take and a text too long to be typed, which is
        // not sent at all.
        SelectionWrite outcome;
        int sets;
        std::vector<std::string> typed;
        const char* fieldAfter;
    };
    const Case cases[] = {
        {"same text: nothing to do", [](SelectionBench&) {}, "quick", SelectionWrite::written, 0, {}, "The quick brown fox"},
        {"empty text", [](SelectionBench&) {}, "", SelectionWrite::changed, 0, {}, "The quick brown fox"},
        {"set takes", [](SelectionBench& b) { b.field.settable = true; }, "slow", SelectionWrite::written, 1, {},
         "The slow brown fox"},
        {"set ignored: typed instead",
         [](SelectionBench& b) {
             b.field.settable = true;
             // The set is answered with true while the field keeps "quick", which is what sends
             // the replacement on to typing.
             b.field.setTakes = false;
         },
         "slow", SelectionWrite::written, 1, {"slow"}, "The slow brown fox"},
        {"not settable: typed", [](SelectionBench&) {}, "slow", SelectionWrite::written, 0, {"slow"}, "The slow brown fox"},
        {"typing does not take", [](SelectionBench& b) { b.field.typingTakes = false; }, "slow", SelectionWrite::refused, 0,
         {"slow"}, "The quick brown fox"},
        {"multi-line into a one-line field",
         [](SelectionBench& b) { b.field.role = AX::textFieldRole; }, " one \r\n\n two\r", SelectionWrite::written, 0,
         {"one two"}, "The one two brown fox"},
        {"line ends made line feeds in a text area", [](SelectionBench&) {}, "a\r\nb\rc", SelectionWrite::written, 0,
         {"a\nb\nc"}, "The a\nb\nc brown fox"},
        {"longer than 4000 units to type", [](SelectionBench&) {}, std::string(4001, 'x'), SelectionWrite::refused, 0, {},
         "The quick brown fox"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SelectionBench bench;
        c.setUp(bench);
        // Read after setUp, so the selection belongs to the field as the case arranged it.
        auto s = bench.read();
        ASSERT_TRUE(s);
        EXPECT_EQ(bench.selected->replace(c.text, *s, bench.app, {}, false), c.outcome);
        EXPECT_EQ(bench.field.sets, c.sets);
        EXPECT_EQ(bench.field.typed, c.typed);
        EXPECT_EQ(bench.field.text, c.fieldAfter);
        // None of these routes goes through the clipboard, even when the set or the typing fails.
        EXPECT_EQ(bench.fake.board->writes, 0);
    }
}

TEST(SelectedText, ASelectionThatChangedIsNotReplaced) {
    struct Case {
        const char* name;
        std::function<void(SelectionBench&)> change;
    };
    // Each case changes one thing that replace has to compare. "The QUICK brown fox" keeps the
    // range {4, 5}, so only comparing the text can notice it, while {4, 4} keeps the field's text
    // and moves only the range.
    const Case cases[] = {
        {"other range", [](SelectionBench& b) { b.field.selection = {4, 4}; }},
        {"other text", [](SelectionBench& b) { b.field.text = "The QUICK brown fox"; }},
        {"other element", [](SelectionBench& b) { b.field.element = std::make_shared<AccessElement>("other"); }},
        {"other application in front", [](SelectionBench& b) { b.fake.front = 9; }},
        {"secure input", [](SelectionBench& b) { b.fake.secure = true; }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SelectionBench bench;
        auto s = bench.read();
        ASSERT_TRUE(s);
        c.change(bench);
        // Taken after the change, since one case edits the text itself.
        std::string before = bench.field.text;
        // The outcome is changed and not refused: the check failed before anything was sent, so
        // the field is as the user left it.
        EXPECT_EQ(bench.selected->replace("slow", *s, bench.app, {}, false), SelectionWrite::changed);
        EXPECT_EQ(bench.field.text, before);
        EXPECT_TRUE(bench.field.typed.empty());
    }
}

// The selection as the writing access reads it over the bus at the moment of the write: a word
// processor whose focus flips between its paragraph and the document's panel while the shortcut is
// pressed may answer a caret or another range there, a moment after the selection was confirmed.
// Only the range confirmed is ever written over; a selection that moved gets nothing written and
// nothing typed.
TEST(SelectedText, TheWriteGoesOverTheRangeConfirmedOrNowhere) {
    // Records the ranges that are written over and then moves the selection on the bus to a caret
    // behind the text, as a field would after a real write.
    struct Setter final : SelectionSetter {
        // A plain pointer is enough, as the loop below holds the bus for as long as the setter is
        // used.
        testing::FakeAccess* bus = nullptr;
        ElementRef field;
        std::vector<UTF16Range> replaced;
        // Refuses to move the selection, so the write cannot succeed by first putting the range
        // back.
        bool setSelection(const ElementRef&, UTF16Range) override { return false; }
        bool selectedTextSettable(const ElementRef&) override { return true; }
        bool replaceText(const ElementRef&, UTF16Range range, const std::string& text) override {
            replaced.push_back(range);
            bus->set(field, AX::selectedTextRange, UTF16Range{range.location + int64_t(text.size()), 0});
            return true;
        }
        void setTimeout(const ElementRef&, double) override {}
    };
    struct Case {
        const char* name;
        UTF16Range now;  // the selection the bus answers at the write
        bool written;
    };
    const Case cases[] = {
        {"still the range confirmed", {4, 5}, true},
        {"a caret after it", {9, 0}, false},
        {"a caret where it began", {4, 0}, false},
        {"a wider range", {0, 9}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SelectionBench bench;
        auto bus = std::make_shared<testing::FakeAccess>();
        auto setter = std::make_shared<Setter>();
        setter->bus = bus.get();
        setter->field = bench.field.element;
        bus->set(bench.field.element, AX::role, std::string(AX::textAreaRole));
        // The bus answers this range while the bench's capture goes on answering {4, 5}. The two
        // disagree just as they do when the focus flips between the check and the write.
        bus->set(bench.field.element, AX::selectedTextRange, c.now);
        SelectionDesk d;
        d.desk = bench.fake.desk([](const KeyChord&, int) {});
        // The real writing access instead of the fake one, because the last comparison of the
        // range is what this test is about.
        d.access = SelectionAccess::writing(bus, setter);
        d.fields = std::make_shared<SelectionBench::Fields>(bench);
        SelectedText selected(std::move(d));
        auto s = selected.read(bench.app, {}, false, Rect{});
        ASSERT_TRUE(s);
        ASSERT_EQ(s->range, (UTF16Range{4, 5}));
        const SelectionWrite outcome = selected.replace("slow", *s, bench.app, {}, false);
        // Only written or not is compared, so the test leaves open which failure value a moved
        // selection gives.
        EXPECT_EQ(outcome == SelectionWrite::written, c.written);
        const std::vector<UTF16Range> over = c.written ? std::vector<UTF16Range>{{4, 5}} : std::vector<UTF16Range>{};
        EXPECT_EQ(setter->replaced, over);
        // A moved selection must not fall back to typing, which would land wherever the caret is
        // now.
        EXPECT_TRUE(bench.field.typed.empty());
    }
}

// The first replacement finds out that the set has no effect and types instead. That is remembered
// under the application's identifier, so the next one does not try the set again.
TEST(SelectedText, AnApplicationThatIgnoresTheSetIsTypedIntoNextTime) {
    SelectionBench bench;
    bench.field.settable = true;
    bench.field.setTakes = false;
    auto s = bench.read();
    EXPECT_EQ(bench.selected->replace("slow", *s, bench.app, {}, false), SelectionWrite::written);
    EXPECT_TRUE(bench.selected->typedOver("org.example.Editor"));
    // The first write left a caret at {8, 0}, so the new word has to be selected before it can be
    // replaced in turn.
    bench.field.selection = {4, 4};  // "slow"
    s = bench.read();
    EXPECT_EQ(bench.selected->replace("calm", *s, bench.app, {}, false), SelectionWrite::written);
    EXPECT_EQ(bench.field.sets, 1);  // the second replacement went straight to typing
    EXPECT_EQ(bench.field.text, "The calm brown fox");
}

// The write goes through, but the selection can no longer be read. Reporting it as written would
// claim too much, and trying the other route would risk putting the text in twice.
TEST(SelectedText, AWriteThatCannotBeReadBackIsNotReportedAsWritten) {
    for (bool settable : {true, false}) {
        SCOPED_TRACE(settable ? "set" : "typed");
        SelectionBench bench;
        bench.field.settable = settable;
        bench.field.blindAfterWrite = true;
        auto s = bench.read();
        ASSERT_TRUE(s);
        EXPECT_EQ(bench.selected->replace("slow", *s, bench.app, {}, false), SelectionWrite::unconfirmed);
        EXPECT_EQ(bench.field.text, "The slow brown fox");
        EXPECT_EQ(bench.field.sets + int(bench.field.typed.size()), 1);  // sent once, never again
    }
}

// A selection that was read by copying is replaced by putting the new text on the clipboard and
// pressing the paste key. Only a field text that shows the change makes it written; an unknown or
// unchanged text gives unconfirmed, because the key has already been sent.
TEST(SelectedText, ACopiedSelectionIsReplacedByPasting) {
    struct Case {
        const char* name;
        std::optional<std::string> before;  // the field's text before the paste, when readable
        std::optional<std::string> after;
        SelectionWrite outcome;
    };
    const Case cases[] = {
        {"field shows the paste", "I wrote teh text", "I wrote the text", SelectionWrite::written},
        {"field text unknown", std::nullopt, std::nullopt, SelectionWrite::unconfirmed},
        {"field unchanged", "I wrote teh text", "I wrote teh text", SelectionWrite::unconfirmed},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SelectionBench bench;
        bench.capture = SelectionCapture::blocked("This editor does not expose an editable text field");
        std::string clipboardAtPaste;
        // Plays the application: "c" copies the selected word, and "v" switches the readable field
        // text from the state before the paste to the one after it.
        bench.onKey = [&](const KeyChord& chord) {
            if (chord.key == "c") bench.fake.board->copy({plainItem("teh")});
            if (chord.key == "v") {
                // Kept at the moment of the paste, because the clipboard holds the user's content
                // again once replace has returned.
                clipboardAtPaste = bench.fake.board->string().value_or("");
                bench.shownText = c.after;
            }
        };
        auto s = bench.read();
        ASSERT_TRUE(s);
        // Set before replace is called, so that it has an earlier text to compare with the one
        // after the paste.
        bench.shownText = c.before;
        EXPECT_EQ(bench.selected->replace("the", *s, bench.app, {}, false), c.outcome);
        EXPECT_EQ(clipboardAtPaste, "the");
        // One copy and one paste: an unconfirmed paste is not sent a second time.
        EXPECT_EQ(bench.keys, (std::vector<std::string>{"ctrl+c", "ctrl+v"}));
        EXPECT_EQ(bench.fake.board->content, PasteboardItems{plainItem("the user's copy")});
    }
}

TEST(SelectedText, PasteRefusals) {
    struct Case {
        const char* name;
        std::function<void(SelectionBench&)> change;
        std::string text = "new";
        bool inputMethod = false;
    };
    // These cases are turned down before the clipboard is touched. The process id alone is not
    // enough: an application with the same id but another identifier is refused. Pasting allows up
    // to 8000 units, where typing stops at 4000.
    const Case cases[] = {
        {"another application in front", [](SelectionBench& b) { b.fake.front = 9; }},
        {"another identifier", [](SelectionBench& b) { b.app.bundleID = "org.example.Other"; }},
        {"secure input", [](SelectionBench& b) { b.fake.secure = true; }},
        {"input method", [](SelectionBench&) {}, "new", true},
        {"empty text", [](SelectionBench&) {}, ""},
        {"longer than 8000 units", [](SelectionBench&) {}, std::string(8001, 'x')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SelectionBench bench;
        // Built by hand in the shape that a copying read gives, with the application's own element
        // and a range counted from 0, so the key list stays empty unless replace presses
        // something.
        EditableSelection s{bench.app.element, 42, "org.example.Editor", "old", {0, 3}, Rect{}, std::nullopt, true};
        c.change(bench);
        EXPECT_EQ(bench.selected->replace(c.text, s, bench.app, {}, c.inputMethod), SelectionWrite::changed);
        EXPECT_TRUE(bench.keys.empty());
        EXPECT_EQ(bench.fake.board->writes, 0);
    }
}

// Shows the text as it will be typed, which depends on the role of the field.
TEST(SelectedText, TypedForm) {
    struct Case {
        const char* text;
        std::optional<std::string> role;
        const char* typed;
    };
    // One-line roles turn each run of spaces, tabs and line ends into one space and trim both
    // ends, so a text of nothing else becomes empty. E2 80 A8 is the line separator U+2028 and
    // folds like the rest. A text area, or a field whose role is unknown, keeps its lines, with
    // \r\n and \r both made \n.
    const Case cases[] = {
        {"a\r\nb", std::string(AX::textAreaRole), "a\nb"},
        {"a\r\nb", std::string(AX::textFieldRole), "a b"},
        {"  a \t\n\n\tb  \xE2\x80\xA8 c ", std::string(AX::comboBoxRole), "a b c"},
        {"\n \n", std::string(AX::textFieldRole), ""},
        {"x\ry", std::nullopt, "x\ny"},
    };
    for (const auto& c : cases) EXPECT_EQ(SelectedText::typedForm(c.text, c.role), c.typed) << c.text;
}

}  // namespace
}  // namespace moxel
