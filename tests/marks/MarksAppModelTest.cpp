// The marks as the app model wires them: the typo fixer's notes land in the model's field
// notes and a fix put back forgets its note; the road's marks port is the fix mark, which the
// model hides when the writer leaves the fixed word, and whose unplaceable words are told once
// as a notice through the model's notice center; the word being typed and the writer's template
// triggers are left unmarked.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQuickItem>

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <future>
#include <chrono>
#include <thread>

#include "App/AppModel.h"
#include "Keyboard/KeyboardTap.h"
#include "Keys/KeyCodes.h"
#include "MarkCanvas/FieldMarksReader.h"
#include "MarkCanvas/FixMarkRoad.h"
#include "MarkCanvas/MarkPanel.h"
#include "MarkCanvas/NotesList.h"
#include "Overlay/SuggestionPanel.h"
#include "SelectionMenu/SelectionMenu.h"
#include "Platform/Platform.h"
#include "Write/WritePageModel.h"
#include "Platform/SpellChecking.h"
#include "Kit/KitRegistration.h"
#include "Platform/MemoryPreferences.h"
#include "Shell/Composition/DesktopServices.h"
#include "accessibility/FakeAccess.h"
#include "appmodel/AppModelFakes.h"
#include "AppRecords/AppRecords.h"
#include "TemplateStore/TemplateStore.h"
#include "Templates/Template.h"
#include "Typing/TypoChecks.h"

using namespace moxel;

namespace {

struct ModelRig {
    moxel::testing::DesktopFakes fakes;
    std::shared_ptr<moxel::testing::FakeAccess> access = std::make_shared<moxel::testing::FakeAccess>();
    std::unique_ptr<AppModel> model;

    // `storage`: the model's own storage folder (empty: the fakes' shared one).
    explicit ModelRig(std::filesystem::path storage = {}) {
        Kit::registerTypes();
        // A reader whose raw reads find nothing on screen.
        AccessibilityReader::Dependencies d;
        d.platform = fakes.platform;
        d.mainQueue = fakes.queue;
        d.clock = fakes.uptime;
        d.access = access;
        fakes.reader = std::make_shared<AccessibilityReader>(std::move(d));
        AppModelOptions options;
        options.preferences = std::make_shared<MemoryPreferences>();
        options.runningUnderTests = true;
        options.desktop = std::make_shared<moxel::testing::RecordingDesktop>();
        fakes.fill(options);
        if (!storage.empty()) options.seams.storageRoot = std::move(storage);
        addDesktopServices(options);
        model = std::make_unique<AppModel>(std::move(options));
    }
};

// Runs the main queue until the check holds (the reader answers from its own queue), for at
// most ten seconds.
bool drainUntil(ModelRig& rig, const std::function<bool()>& check) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        rig.fakes.queue->drain();
        if (check()) return true;
        std::this_thread::yield();
    }
    return false;
}

TypoFix theFix() {
    TypoFix fix;
    fix.original = "teh ";
    fix.fixed = "the ";
    fix.words = {"teh"};
    fix.changes = {{0, 3, "teh", "the"}};
    return fix;
}

}  // namespace

TEST(MarksAppModel, FixNotesFollowTheFixer) {
    ModelRig rig;
    TypoAfterFix& afterFix = rig.model->typoChecks().afterFix();
    afterFix.enterNotes(std::make_shared<AccessElement>("field"), 42);
    afterFix.note("teh", "the", "I saw ");
    afterFix.note("wrod", "word", "I saw the ");
    ASSERT_EQ(rig.model->fieldNotes().notes().size(), 2u);
    EXPECT_EQ(rig.model->fieldNotes().locate("I saw the word").size(), 2u);

    ASSERT_TRUE(rig.model->typos().onPutBack);
    auto* marks = rig.model->findChild<FieldMarksReader*>(QStringLiteral("fieldMarks"), Qt::FindDirectChildrenOnly);
    ASSERT_NE(marks, nullptr);
    const uint64_t asked = marks->asked();
    rig.model->typos().onPutBack(theFix());
    ASSERT_EQ(rig.model->fieldNotes().notes().size(), 1u);
    EXPECT_EQ(rig.model->fieldNotes().notes()[0].original, "wrod");
    // The word put back is read for marks again, without waiting for the next key.
    EXPECT_TRUE(marks->pending() || marks->asked() > asked);
}

TEST(MarksAppModel, FixMarkIsTheRoadsAndGoesWhenTheWriterLeaves) {
    ModelRig rig;
    FixMarkRoad* road = rig.model->fixMarks();
    ASSERT_TRUE(road);
    road->mark().show({{100, 100, 30, 16}}, theFix(), true, std::nullopt);
    ASSERT_TRUE(road->mark().isShown());
    rig.model->typos().moved();  // the caret moved away
    EXPECT_FALSE(road->mark().isShown());
}

TEST(MarksAppModel, UnplaceableFixIsToldOnceThroughTheNoticeCenter) {
    ModelRig rig;
    rig.model->notices().setChannel(NoticeChannel::menuBar);
    FieldSnapshot field;
    field.pid = 42;  // the application in front
    field.bundleID = "org.example.mail";
    field.appName = "Mail";
    field.caret = {300, 100, 2, 20};
    field.element = std::make_shared<AccessElement>("field");
    field.context.prefix = "I saw the ";
    // The desktop stand-in measures nothing: the words cannot be placed.
    rig.model->fixMarks()->markFix({{4, 3}}, field, theFix());
    ASSERT_TRUE(drainUntil(rig, [&] { return rig.model->notices().shown().has_value(); }));
    EXPECT_EQ(rig.model->notices().shown()->title, "Moxel fixed a typo in Mail");
    EXPECT_FALSE(rig.model->fixMarks()->mark().isShown());

    // Told once per application: the next fix there measures, finds nothing, and says nothing.
    rig.model->notices().dismiss();
    int measured = 0;
    rig.model->fixMarks()->markFix({{4, 3}}, field, theFix());
    rig.model->reader()->bounds({{0, 1}}, field, [&](std::vector<std::optional<Rect>>) { ++measured; });
    ASSERT_TRUE(drainUntil(rig, [&] { return measured == 1; }));
    EXPECT_FALSE(rig.model->notices().shown().has_value());
}

// The show key held lights the marks of the field in front, let go it puts them out; with this
// application in front nothing is lit.
TEST(MarksAppModel, ShowKeyLightsTheFieldsMarks) {
    ModelRig rig;
    auto* marks = rig.model->findChild<FieldMarksReader*>("fieldMarks");
    ASSERT_TRUE(marks);
    auto& watcher = rig.model->holdWatcher();
    ASSERT_TRUE(watcher.onShow && watcher.onHide);
    watcher.onShow();
    EXPECT_TRUE(marks->marks().isLit());
    EXPECT_TRUE(marks->pending()) << "the field is read at once";
    watcher.onHide();
    EXPECT_FALSE(marks->marks().isLit());

    // In this application's own windows the show key says there is nothing here, beside the
    // focused item's cursor or the pointer, and reads no other application's field.
    rig.fakes.front = 7;  // this application
    const uint64_t asked = marks->asked();
    watcher.onShow();
    EXPECT_TRUE(marks->marks().isLit());
    EXPECT_EQ(marks->marks().nothingShown(), std::optional<std::string>("Nothing fixed or noticed here"));
    EXPECT_EQ(marks->asked(), asked) << "no field of another application is read";
    watcher.onHide();
    EXPECT_FALSE(marks->marks().isLit());
    EXPECT_FALSE(marks->marks().nothingShown());
}

// The notes follow one field: focus in another application's field drops them.
TEST(MarksAppModel, FocusElsewhereDropsTheFieldsNotes) {
    ModelRig rig;
    rig.model->start();
    TypoAfterFix& afterFix = rig.model->typoChecks().afterFix();
    afterFix.enterNotes(std::make_shared<AccessElement>("field"), 42);
    afterFix.note("teh", "the", "I saw ");
    ASSERT_EQ(rig.model->fieldNotes().notes().size(), 1u);
    ASSERT_TRUE(rig.fakes.focus->deliver);
    rig.fakes.focus->deliver(FocusObserver::Event{FocusObserver::Event::Kind::focused, 43});
    rig.fakes.queue->drain();
    EXPECT_TRUE(rig.model->fieldNotes().notes().empty());
    EXPECT_EQ(rig.model->fieldNotes().pid(), 0);
    rig.model->stop();
}

namespace {

// The desktop's spell checker, finding "cta" (fix "cat") and "sta" (fix "sat").
struct TwoTypos final : SpellChecking {
    std::optional<std::vector<TextSpan>> proofread(const std::string& text) override {
        std::vector<TextSpan> spans;
        for (auto [typo, fix] : {std::pair<std::string, std::string>{"cta", "cat"}, {"sta", "sat"}})
            if (auto at = text.find(typo); at != std::string::npos) {
                TextSpan span;
                span.start = int64_t(at);
                span.end = int64_t(at) + 3;
                span.kind = "spelling";
                span.correction = fix;
                spans.push_back(span);
            }
        return spans;
    }
    bool isSpelled(const std::string& word, const std::string&) override { return word != "cta" && word != "sta"; }
};

// A field of the application in front holding the two typos.
MarkSource typoField(ElementRef element) {
    MarkSource source;
    source.element = std::move(element);
    source.pid = 42;
    source.bundleID = "org.example.mail";
    source.text = "the cta sta";
    source.caret = 11;
    source.fieldCaret = 11;
    source.frame = Rect{0, 0, 800, 100};
    return source;
}

// The field's words measured on screen: 8 points a unit on one line, for the typos and the
// line's last character.
void placeWords(moxel::testing::FakeAccess& access, const ElementRef& element) {
    for (UTF16Range r : {UTF16Range{4, 3}, UTF16Range{8, 3}, UTF16Range{10, 1}})
        access.setRanged(element, AX::boundsForRange, r, Rect{10 + 8.0 * double(r.location), 40, 8.0 * double(r.length), 16});
}

KeyDown keyOf(uint16_t code) {
    KeyDown key;
    key.code = code;
    return key;
}

}  // namespace

// The count pill's click opens the model's notes list with the field's rows and a closing row;
// the list takes its keys first in the model's key tap; a row runs on the field through the
// reader, and a change the field did not take is told through the notice center.
TEST(MarksAppModel, CountPillOpensTheNotesListAndItsRowsRunOnTheField) {
    auto previous = Platform::spelling();
    Platform::setSpelling(std::make_shared<TwoTypos>());
    ModelRig rig;
    rig.model->notices().setChannel(NoticeChannel::menuBar);
    auto* reader = rig.model->findChild<FieldMarksReader*>("fieldMarks");
    auto* list = rig.model->findChild<NotesList*>("notesList");
    ASSERT_TRUE(reader && list);

    MarkSource source = typoField(std::make_shared<AccessElement>("field"));
    reader->markField(source, false);
    ASSERT_TRUE(drainUntil(rig, [&] { return reader->marks().unplacedMarks().size() + reader->marks().marks().size() == 2; }));

    reader->marks().openNotes();  // the pill's click
    ASSERT_TRUE(list->isOpen());
    std::vector<std::string> ids;
    for (const auto& row : list->rows()) ids.push_back(row.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"all", "spelling:4:7", "spelling:8:11", "more"}));
    EXPECT_EQ(list->rows().back(), (NotesList::NoteRow{"more", NotesList::NoteRow::Kind::more, "More actions\u2026", "Open"}));

    // The footer's keys are claimed while the list is open, so they reach it rather than the field.
    for (uint16_t code : {KeyCode::returnKey, KeyCode::keypadEnter, KeyCode::up, KeyCode::down, KeyCode::escape})
        EXPECT_TRUE(rig.model->keyClaims().covers(code, 0)) << "key " << code << " claimed while the list is open";
    KeyHandlers& keys = rig.model->keyboard().handlers();
    EXPECT_EQ(keys.keyDown(keyOf(KeyCode::down)), KeyVerdict::swallow);
    EXPECT_EQ(list->index(), 1);
    EXPECT_EQ(reader->marks().spotlighted(), std::optional<std::string>("spelling:4:7")) << "the chosen row's note";
    EXPECT_EQ(keys.keyDown(keyOf(KeyCode::returnKey)), KeyVerdict::swallow);
    EXPECT_FALSE(list->isOpen());
    // The stand-in desktop has no such field to write in: the change is refused and said.
    ASSERT_TRUE(drainUntil(rig, [&] { return rig.model->notices().shown().has_value(); }));
    EXPECT_EQ(rig.model->notices().shown()->title, "Moxel could not change the text");
    // The layer empties itself and the field is read again: its marks are what that read shows.
    EXPECT_EQ(reader->marks().unplacedMarks().size() + reader->marks().marks().size(), 0u) << "emptied";
    reader->markField(source, false);
    ASSERT_TRUE(drainUntil(rig, [&] { return reader->marks().unplacedMarks().size() + reader->marks().marks().size() == 2; }));

    reader->marks().openNotes();
    ASSERT_TRUE(list->isOpen());
    EXPECT_EQ(keys.keyDown(keyOf(KeyCode::escape)), KeyVerdict::swallow);
    EXPECT_FALSE(list->isOpen());
    EXPECT_FALSE(rig.model->keyClaims().covers(KeyCode::down, 0)) << "closed: Down is the field's again";
    Platform::setSpelling(previous);
}

// The selection shortcut with nothing selected in a field that has notes opens its notes list
// instead of the action menu; the shortcut again closes the list.
TEST(MarksAppModel, TheSelectionShortcutWithNothingSelectedOpensTheNotesList) {
    auto previous = Platform::spelling();
    Platform::setSpelling(std::make_shared<TwoTypos>());
    ModelRig rig;
    auto* reader = rig.model->findChild<FieldMarksReader*>("fieldMarks");
    auto* list = rig.model->findChild<NotesList*>("notesList");
    ASSERT_TRUE(reader && list && rig.model->selectionMenu());
    MarkSource source = typoField(std::make_shared<AccessElement>("field"));
    reader->markField(source, false);
    ASSERT_TRUE(drainUntil(rig, [&] { return reader->marks().unplacedMarks().size() + reader->marks().marks().size() == 2; }));

    KeyHandlers& keys = rig.model->keyboard().handlers();
    const KeyShortcut& shortcut = rig.model->selectionShortcut();
    KeyDown press;
    press.code = shortcut.keyCode;
    press.modifiers = shortcut.modifiers;
    EXPECT_EQ(keys.keyDown(press), KeyVerdict::swallow);
    ASSERT_TRUE(drainUntil(rig, [&] { return list->isOpen(); })) << "the stand-in desktop has nothing selected";
    EXPECT_FALSE(rig.model->selectionMenu()->isOpen());
    EXPECT_EQ(keys.keyDown(press), KeyVerdict::swallow);
    EXPECT_FALSE(list->isOpen());
    EXPECT_FALSE(rig.model->selectionMenu()->isOpen());
    Platform::setSpelling(previous);
}

// The list belongs to one field: focus in another field closes it.
TEST(MarksAppModel, FocusElsewhereClosesTheNotesList) {
    ModelRig rig;
    rig.model->start();
    auto* list = rig.model->findChild<NotesList*>("notesList");
    ASSERT_TRUE(list);
    ASSERT_TRUE(list->open({{"r", NotesList::NoteRow::Kind::spelling, "cta \u2192 cat", "Fix"}}, Rect{200, 150, 2, 18}));
    ASSERT_TRUE(rig.fakes.focus->deliver);
    rig.fakes.focus->deliver(FocusObserver::Event{FocusObserver::Event::Kind::focused, 43});
    rig.fakes.queue->drain();
    EXPECT_FALSE(list->isOpen());
    rig.model->stop();
}

// The model's marks ask the checkers off the main thread: a read of a field whose check takes its
// time returns at once, its marks come when the checker answers, and a read's answer that a newer
// read overtook is dropped.
TEST(MarksAppModel, AFieldsChecksRunOffTheMainThread) {
    struct SlowTypos final : SpellChecking {
        TwoTypos typos;
        std::promise<void> release;
        std::shared_future<void> released = release.get_future().share();
        std::atomic<int> asked{0};
        std::optional<std::vector<TextSpan>> proofread(const std::string& text) override {
            ++asked;
            released.wait_for(std::chrono::seconds(5));  // bounded: a wait on the main thread fails, not hangs
            return typos.proofread(text);
        }
        bool isSpelled(const std::string& word, const std::string& language) override {
            return typos.isSpelled(word, language);
        }
    };
    auto previous = Platform::spelling();
    auto slow = std::make_shared<SlowTypos>();
    Platform::setSpelling(slow);
    {
        ModelRig rig;
        auto* reader = rig.model->findChild<FieldMarksReader*>("fieldMarks");
        ASSERT_TRUE(reader);
        ExternalMarks& marks = reader->marks();
        auto marked = [&] {
            std::vector<std::string> words;
            for (const auto* list : {&marks.marks(), &marks.unplacedMarks()})
                for (const auto& m : *list) words.push_back(m.words);
            std::sort(words.begin(), words.end());
            return words;
        };
        MarkSource old = typoField(std::make_shared<AccessElement>("field"));
        reader->markField(old, false);
        EXPECT_TRUE(drainUntil(rig, [&] { return slow->asked > 0; })) << "the checker is asked";
        MarkSource newer = old;
        newer.text = "the cat sta";
        reader->markField(newer, false);
        EXPECT_EQ(slow->asked, 1) << "the read returned while the checker still works";
        EXPECT_TRUE(marked().empty());

        slow->release.set_value();
        ASSERT_TRUE(drainUntil(rig, [&] { return !marked().empty(); }));
        rig.fakes.queue->drain();
        EXPECT_EQ(marked(), std::vector<std::string>{"sta"}) << "only the newest read's findings";
        EXPECT_EQ(marks.source()->text, "the cat sta");
    }
    Platform::setSpelling(previous);
}

// A word the writer let stand (a card's "Ignore") stays unmarked when the field is read again;
// the other typo is still marked, and a fix's note that was kept is forgotten by the model.
TEST(MarksAppModel, IgnoredWordStaysUnmarkedAtTheNextRead) {
    auto previous = Platform::spelling();
    Platform::setSpelling(std::make_shared<TwoTypos>());
    ModelRig rig;
    auto* reader = rig.model->findChild<FieldMarksReader*>("fieldMarks");
    ASSERT_TRUE(reader);
    ExternalMarks& marks = reader->marks();
    MarkSource source = typoField(std::make_shared<AccessElement>("field"));
    auto marked = [&] {
        std::vector<std::string> words;
        for (const auto* list : {&marks.marks(), &marks.unplacedMarks()})
            for (const auto& m : *list) words.push_back(m.words);
        std::sort(words.begin(), words.end());
        return words;
    };
    reader->markField(source, false);
    ASSERT_TRUE(drainUntil(rig, [&] { return marked().size() == 2; }));

    ASSERT_TRUE(marks.choices()) << "the model keeps the words let stand";
    marks.choices()->ignore(marks.unplacedMarks().front().finding, "cta");
    reader->markField(source, false);
    ASSERT_TRUE(drainUntil(rig, [&] { return marked().size() == 1; }));
    EXPECT_EQ(marked(), std::vector<std::string>{"sta"});
    // Let stand in another case: the word is not marked in any case.
    ASSERT_FALSE(marks.unplacedMarks().empty());
    marks.choices()->ignore(marks.unplacedMarks().front().finding, "STA");
    reader->markField(source, false);
    ASSERT_TRUE(drainUntil(rig, [&] { return marked().empty(); }));

    TypoAfterFix& afterFix = rig.model->typoChecks().afterFix();
    afterFix.enterNotes(std::make_shared<AccessElement>("field"), 42);
    afterFix.note("teh", "the", "");
    ASSERT_EQ(rig.model->fieldNotes().notes().size(), 1u);
    marks.choices()->forget(rig.model->fieldNotes().notes().front());
    EXPECT_TRUE(rig.model->fieldNotes().notes().empty());
    Platform::setSpelling(previous);
}

// A word let stand in the scratchpad is not marked in another application's field either, in any
// case; a finding of another kind on the same words still is (none here), and the words stay
// unmarked once the Write page has gone.
TEST(MarksAppModel, AWordLetStandInTheScratchpadStaysUnmarkedInFields) {
    auto previous = Platform::spelling();
    Platform::setSpelling(std::make_shared<TwoTypos>());
    ModelRig rig;
    auto* reader = rig.model->findChild<FieldMarksReader*>("fieldMarks");
    ASSERT_TRUE(reader);
    ExternalMarks& marks = reader->marks();
    MarkSource source = typoField(std::make_shared<AccessElement>("field"));
    auto marked = [&] {
        std::vector<std::string> words;
        for (const auto* list : {&marks.marks(), &marks.unplacedMarks()})
            for (const auto& m : *list) words.push_back(m.words);
        std::sort(words.begin(), words.end());
        return words;
    };
    reader->markField(source, false);
    ASSERT_TRUE(drainUntil(rig, [&] { return marked().size() == 2; }));
    const InlineFinding spelling = marks.unplacedMarks().front().finding;
    {
        WritePageModel page(*rig.model);
        page.marks().ignore(spelling, "CTA");
    }
    reader->markField(source, false);
    ASSERT_TRUE(drainUntil(rig, [&] { return marked().size() == 1; }));
    EXPECT_EQ(marked(), std::vector<std::string>{"sta"});
    Platform::setSpelling(previous);
}

// While the show key lights the marks of another application's field, Return (or Enter), not
// repeating, with whatever modifiers are held, fixes every lit typo there and never
// reaches the application; it is claimed from the tap only while the lights are up. Anything
// else, or nothing to fix, lets the key go on.
TEST(MarksAppModel, ReturnWhileLitFixesTheFieldsTypos) {
    auto previous = Platform::spelling();
    Platform::setSpelling(std::make_shared<TwoTypos>());
    const ShowKey globe = ShowKey::ofModifiers(ShowKey::Modifiers::of({ShowKey::Modifier::globe}));
    const ShowKey controlOption = ShowKey::ofModifiers(
        ShowKey::Modifiers::of({ShowKey::Modifier::control, ShowKey::Modifier::option}));
    const KeyFlags C = KeyFlag::control, O = KeyFlag::option, S = KeyFlag::shift;
    struct Case {
        const char* name;
        ShowKey key;
        std::string text;   // the field's text
        bool light = true;  // the show key is held past its delay
        bool self = false;  // this application is in front
        uint16_t code = KeyCode::returnKey;
        KeyFlags modifiers = 0;
        bool repeat = false;
        bool fixes;
    };
    const std::vector<Case> cases = {
        {"Return", globe, "the cta sta", true, false, KeyCode::returnKey, 0, false, true},
        {"keypad Enter", globe, "the cta sta", true, false, KeyCode::keypadEnter, 0, false, true},
        {"Return with the show key's own modifiers", controlOption, "the cta sta", true, false, KeyCode::returnKey,
         C | O, false, true},
        {"Return with another modifier", globe, "the cta sta", true, false, KeyCode::returnKey, S, false, true},
        {"Return with one modifier beyond the show key's", controlOption, "the cta sta", true, false,
         KeyCode::returnKey, C | O | S, false, true},
        {"a repeating Return", globe, "the cta sta", true, false, KeyCode::returnKey, 0, true, false},
        {"another key", globe, "the cta sta", true, false, KeyCode::tab, 0, false, false},
        {"nothing to fix", globe, "the cat sat", true, false, KeyCode::returnKey, 0, false, false},
        {"the show key not held", globe, "the cta sta", false, false, KeyCode::returnKey, 0, false, false},
        {"this application in front", globe, "the cta sta", true, true, KeyCode::returnKey, 0, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ModelRig rig;
        rig.model->notices().setChannel(NoticeChannel::menuBar);
        rig.model->setShowKey(c.key);
        rig.model->setShowDelay(ShowDelay::immediately);
        auto* reader = rig.model->findChild<FieldMarksReader*>("fieldMarks");
        ASSERT_TRUE(reader);
        KeyHandlers& keys = rig.model->keyboard().handlers();
        EXPECT_FALSE(rig.model->keyClaims().covers(KeyCode::returnKey, 0)) << "nothing lit yet";

        MarkSource source;
        source.element = std::make_shared<AccessElement>("field");
        source.pid = 42;  // the application in front
        source.bundleID = "org.example.mail";
        source.text = c.text;
        source.caret = int64_t(c.text.size());
        source.fieldCaret = source.caret;
        source.frame = Rect{0, 0, 800, 100};
        placeWords(*rig.access, source.element);  // lit marks need places, or the notes list opens
        size_t typos = c.text == "the cta sta" ? 2 : 0;
        if (c.self) rig.fakes.front = 7;
        if (c.light) {
            KeyFlags held = c.key.mods.contains(ShowKey::Modifier::globe) ? KeyFlag::function : C | O;
            keys.modifiersChanged(held, c.key.mods.contains(ShowKey::Modifier::globe) ? KeyCode::function
                                                                                       : KeyCode::control);
            ASSERT_EQ(rig.model->holdWatcher().machine().state().phase, HoldMachine::Phase::lit);
        }
        if (c.self) rig.fakes.front = 42;  // a read of this application's own field is never marked
        reader->markField(source, false);
        ASSERT_TRUE(drainUntil(rig, [&] {
            return reader->marks().unplacedMarks().size() + reader->marks().marks().size() == typos;
        }));
        if (c.self) rig.fakes.front = 7;

        // In this application's own windows the show key lights the marks to say what is there,
        // but Return stays the window's.
        bool lit = c.light && !c.self;
        EXPECT_EQ(reader->marks().isLit(), c.light);
        EXPECT_EQ(rig.model->keyClaims().covers(KeyCode::returnKey, 0), lit) << "claimed only while lit";
        EXPECT_EQ(rig.model->keyClaims().covers(KeyCode::keypadEnter, 0), lit);

        KeyDown press;
        press.code = c.code;
        press.modifiers = c.modifiers;
        press.repeat = c.repeat;
        KeyVerdict verdict = keys.keyDown(press);
        if (!c.fixes) {
            EXPECT_NE(verdict, KeyVerdict::swallow) << "the key reaches the application";
            EXPECT_FALSE(reader->marks().fixingAll());
            continue;
        }
        EXPECT_EQ(verdict, KeyVerdict::swallow);
        EXPECT_TRUE(reader->marks().fixingAll()) << "every lit typo is being fixed";
        // The stand-in desktop has no such field to write in: each typo is tried a few times (on
        // the event loop's timers), then the fix is refused and said.
        ASSERT_TRUE(drainUntil(rig, [&] {
            QCoreApplication::processEvents();
            return rig.model->notices().shown().has_value();
        }));
        EXPECT_EQ(rig.model->notices().shown()->title, "Moxel could not change the text");
        EXPECT_FALSE(reader->marks().fixingAll());
    }
    Platform::setSpelling(previous);
}

// Lit by the show key, a field whose notes cannot be placed on screen opens the model's notes
// list in their stead, once while the key is held; held again, it opens again. Notes placed on
// screen open nothing.
TEST(MarksAppModel, LitNotesThatCannotBePlacedOpenTheNotesListOnce) {
    auto previous = Platform::spelling();
    Platform::setSpelling(std::make_shared<TwoTypos>());
    ModelRig rig;
    auto* reader = rig.model->findChild<FieldMarksReader*>("fieldMarks");
    auto* list = rig.model->findChild<NotesList*>("notesList");
    ASSERT_TRUE(reader && list);
    auto& watcher = rig.model->holdWatcher();
    ASSERT_TRUE(watcher.onShow && watcher.onHide);
    MarkSource source = typoField(std::make_shared<AccessElement>("field"));
    // Each read puts the caret elsewhere, so that its answer is told from the last one's.
    auto readField = [&] {
        source.caret = source.caret == 11 ? 10 : 11;
        reader->markField(source, false);
        return drainUntil(rig, [&] {
            const auto& marks = reader->marks();
            return marks.source() && marks.source()->caret == source.caret &&
                   marks.unplacedMarks().size() + marks.marks().size() == 2;
        });
    };

    ASSERT_TRUE(readField());
    EXPECT_FALSE(list->isOpen()) << "not lit";
    watcher.onShow();
    ASSERT_TRUE(readField());
    ASSERT_TRUE(list->isOpen()) << "lit, and nothing could be placed";
    std::vector<std::string> ids;
    for (const auto& row : list->rows()) ids.push_back(row.id);
    EXPECT_EQ(ids, (std::vector<std::string>{"all", "spelling:4:7", "spelling:8:11", "more"}));
    list->close();
    ASSERT_TRUE(readField());
    EXPECT_FALSE(list->isOpen()) << "once while the key is held";

    watcher.onHide();
    watcher.onShow();
    ASSERT_TRUE(readField());
    EXPECT_TRUE(list->isOpen()) << "held again";
    list->close();

    watcher.onHide();
    placeWords(*rig.access, source.element);
    watcher.onShow();
    ASSERT_TRUE(readField());
    EXPECT_EQ(reader->marks().marks().size(), 2u);
    EXPECT_FALSE(list->isOpen()) << "placed notes are shown where they are";
    watcher.onHide();
    Platform::setSpelling(previous);
}

// The host's own marks under the findings are asked of the field and go to the application's
// record: an application that marks its words itself is left to do so, and one seen not to
// mark them any more is marked again.
TEST(MarksAppModel, AnApplicationThatMarksItsOwnSpellingIsLeftToIt) {
    auto previous = Platform::spelling();
    Platform::setSpelling(std::make_shared<TwoTypos>());
    ModelRig rig;
    auto* reader = rig.model->findChild<FieldMarksReader*>("fieldMarks");
    ASSERT_TRUE(reader);
    ExternalMarks& marks = reader->marks();
    MarkSource source = typoField(rig.access->element("field"));
    auto hostMarks = [&](bool marked) {
        for (UTF16Range range : {UTF16Range{4, 3}, UTF16Range{8, 3}}) {
            AttributedText styled;
            styled.text = "cta";
            styled.runs.push_back({{0, 3}, marked ? std::map<std::string, std::string>{{"invalid", "spelling"}}
                                                  : std::map<std::string, std::string>{}});
            rig.access->setRanged(source.element, AX::attributedStringForRange, range, AccessValue{styled});
        }
    };
    auto markCount = [&] { return marks.marks().size() + marks.unplacedMarks().size(); };
    auto own = [&] {
        auto ids = rig.model->apps().ownSpelling();
        return std::find(ids.begin(), ids.end(), source.bundleID) != ids.end();
    };

    hostMarks(true);
    reader->markField(source, false);
    ASSERT_TRUE(drainUntil(rig, [&] { return own(); })) << "what the host marked reaches the record";
    rig.fakes.queue->drain();
    EXPECT_EQ(markCount(), 0u) << "the host's words are left to it";

    // Three reads in a row without the host's marks: spelling is marked here again. Each read
    // ends before the next is asked (a newer request drops an older answer): while the host's
    // words are still left to it, a read ends with the marks cleared for its field.
    hostMarks(false);
    for (int read = 0; read < 3; ++read) {
        marks.hide();
        reader->markField(source, false);
        drainUntil(rig, [&] { return !own() || marks.source().has_value(); });
    }
    EXPECT_FALSE(own());
    ASSERT_TRUE(drainUntil(rig, [&] { return markCount() == 2; }));
    Platform::setSpelling(previous);
}

// The model's marks of a field: the finding whose card is open is lit on the canvas over the
// field, and only while its card is open.
TEST(MarksAppModel, TheMarkWhoseCardIsOpenIsLitOnTheFieldsCanvas) {
    auto previous = Platform::spelling();
    Platform::setSpelling(std::make_shared<TwoTypos>());
    ModelRig rig;
    auto* reader = rig.model->findChild<FieldMarksReader*>("fieldMarks");
    ASSERT_TRUE(reader);
    ExternalMarks& marks = reader->marks();
    MarkSource source = typoField(rig.access->element("field"));
    placeWords(*rig.access, source.element);
    reader->markField(source, false);
    ASSERT_TRUE(drainUntil(rig, [&] { return marks.marks().size() == 2; }));
    ASSERT_TRUE(marks.isShown() && marks.window()->rootObject());
    auto lit = [&] { return marks.window()->rootObject()->property("lit").toString().toStdString(); };
    EXPECT_EQ(lit(), "");

    auto sta = std::find_if(marks.marks().begin(), marks.marks().end(), [](const auto& m) { return m.words == "sta"; });
    ASSERT_NE(sta, marks.marks().end());
    marks.openCard(*sta);
    ASSERT_TRUE(marks.markPanel().isShowing());
    EXPECT_EQ(lit(), "spelling:8:11");
    marks.closeCard();
    EXPECT_EQ(lit(), "");
    Platform::setSpelling(previous);
}

namespace {

// The desktop's spell checker, finding each of `wrong` where it stands (fix "word").
struct Misspelt final : SpellChecking {
    explicit Misspelt(std::vector<std::string> words) : wrong(std::move(words)) {}
    std::vector<std::string> wrong;
    std::optional<std::vector<TextSpan>> proofread(const std::string& text) override {
        std::vector<TextSpan> spans;
        for (const auto& w : wrong)
            for (auto at = text.find(w); at != std::string::npos; at = text.find(w, at + 1)) {
                TextSpan span;
                span.start = int64_t(at);
                span.end = int64_t(at + w.size());
                span.kind = "spelling";
                span.guesses = {"word"};
                spans.push_back(span);
            }
        std::sort(spans.begin(), spans.end(), [](const TextSpan& a, const TextSpan& b) { return a.start < b.start; });
        return spans;
    }
    bool isSpelled(const std::string& word, const std::string&) override {
        return std::find(wrong.begin(), wrong.end(), word) == wrong.end();
    }
};

std::vector<std::string> markedWords(const ExternalMarks& marks) {
    std::vector<std::string> words;
    for (const auto* list : {&marks.marks(), &marks.unplacedMarks()})
        for (const auto& m : *list) words.push_back(m.words);
    std::sort(words.begin(), words.end());
    return words;
}

}  // namespace

// What the key tap saw typed reaches the field's marks: the word typed up to the caret waits
// unmarked, and is marked once the caret moves.
TEST(MarksAppModel, TheWordBeingTypedWaitsUntilTheCaretMoves) {
    auto previous = Platform::spelling();
    Platform::setSpelling(std::make_shared<TwoTypos>());
    {
        ModelRig rig;
        auto* reader = rig.model->findChild<FieldMarksReader*>("fieldMarks");
        ASSERT_TRUE(reader);
        MarkSource source = typoField(std::make_shared<AccessElement>("field"));  // "the cta sta", caret at the end
        for (char c : source.text) rig.model->keyInput(KeyboardTap::Input::typing(std::string(1, c)), 0);
        reader->markField(source, false);
        ASSERT_TRUE(drainUntil(rig, [&] { return !markedWords(reader->marks()).empty(); }));
        EXPECT_EQ(markedWords(reader->marks()), std::vector<std::string>{"cta"}) << "\u2018sta\u2019 is being typed";

        rig.model->keyInput(KeyboardTap::Input::move(), 0);
        reader->markField(source, true);
        ASSERT_TRUE(drainUntil(rig, [&] { return markedWords(reader->marks()).size() == 2; }));
        EXPECT_EQ(markedWords(reader->marks()), (std::vector<std::string>{"cta", "sta"}));
    }
    Platform::setSpelling(previous);
}

// A trigger of the writer's own templates, typed with the trigger prefix in another
// application's field, is not marked; other words after the prefix are.
TEST(MarksAppModel, TheWritersTriggersAreNotMarked) {
    auto previous = Platform::spelling();
    Platform::setSpelling(std::make_shared<Misspelt>(std::vector<std::string>{"ty", "zq", "cta"}));
    // A storage folder of its own: the template saved is seen by no other test.
    const auto home = std::filesystem::path(::testing::TempDir()) / ("marks-triggers-" + std::to_string(::getpid()));
    std::filesystem::remove_all(home);
    std::filesystem::create_directories(home);
    {
        ModelRig rig(home);
        if (!rig.model->templates().loaded()) rig.model->templates().load();
        Template thanks;
        thanks.id = Template::newID();
        thanks.trigger = "ty";
        thanks.text = "Thank you!";
        ASSERT_TRUE(rig.model->templates().save(thanks, std::nullopt));
        auto* reader = rig.model->findChild<FieldMarksReader*>("fieldMarks");
        ASSERT_TRUE(reader);
        MarkSource source = typoField(std::make_shared<AccessElement>("field"));
        source.text = "so ;ty and ;zq, the cta.";
        source.caret = int64_t(source.text.size());
        source.fieldCaret = source.caret;
        reader->markField(source, false);
        ASSERT_TRUE(drainUntil(rig, [&] { return !markedWords(reader->marks()).empty(); }));
        rig.fakes.queue->drain();
        EXPECT_EQ(markedWords(reader->marks()), (std::vector<std::string>{"cta", "zq"}));
    }
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    Platform::setSpelling(previous);
}

// The notes list opens only for the marks of the field in front, and never while this
// application is in front; it stands at the caret the last read found there.
TEST(MarksAppModel, TheNotesListOpensOnlyForTheFieldInFront) {
    auto previous = Platform::spelling();
    Platform::setSpelling(std::make_shared<TwoTypos>());
    struct Case {
        const char* name;
        std::optional<pid_t> front;
        pid_t fieldPID;
        bool opens;
    };
    for (const Case& c : {Case{"the field's application in front", 42, 42, true},
                          Case{"this application in front", 7, 42, false},
                          Case{"no application in front", std::nullopt, 42, false},
                          Case{"the marks belong to another application", 42, 43, false}}) {
        SCOPED_TRACE(c.name);
        ModelRig rig;
        auto* reader = rig.model->findChild<FieldMarksReader*>("fieldMarks");
        auto* list = rig.model->findChild<NotesList*>("notesList");
        ASSERT_TRUE(reader && list);
        MarkSource source = typoField(std::make_shared<AccessElement>("field"));
        source.pid = c.fieldPID;
        placeWords(*rig.access, source.element);
        rig.fakes.front = c.fieldPID;
        reader->markField(source, false);
        ASSERT_TRUE(drainUntil(rig, [&] { return reader->marks().unplacedMarks().size() + reader->marks().marks().size() == 2; }));
        // The caret the last read for a suggestion found there.
        const Rect caret{300, 200, 2, 18};
        reader->marks().knownCaret = [caret](const MarkSource&) { return std::optional<Rect>(caret); };
        rig.fakes.front = c.front;
        reader->marks().openNotes();
        EXPECT_EQ(list->isOpen(), c.opens);
        if (c.opens) {
            ASSERT_TRUE(list->window());
            const QRect opened = list->window()->geometry();
            const auto rows = list->rows();
            list->close();
            ASSERT_TRUE(list->open(rows, caret));
            EXPECT_EQ(opened, list->window()->geometry()) << "beside that caret";
        }
    }
    Platform::setSpelling(previous);
}

// A window of the field's application that moves has its marks placed again a moment later.
TEST(MarksAppModel, AMovedWindowReadsItsMarksAgain) {
    ModelRig rig;
    rig.model->start();
    auto* marks = rig.model->findChild<FieldMarksReader*>("fieldMarks");
    ASSERT_TRUE(marks);
    const uint64_t asked = marks->asked();
    rig.model->focusChanged(FocusObserver::Change::window);
    rig.fakes.queue->drain();
    EXPECT_EQ(marks->asked(), asked + 1);
    EXPECT_TRUE(marks->pending());
    rig.model->stop();
}
