// The scratchpad of the Write tab over a real app model: typed text followed across keys and
// pastes, finished typos fixed and put back with Backspace, the marks reported to the margin's
// notes, and the grey suggestion of a loopback model taken with Tab and Control+F.
#include <gtest/gtest.h>

#include <map>

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>

#include "CaretMenu/CaretMenus.h"
#include "Completion/TextContext.h"
#include "FillCard/BlankFill.h"
#include "Pipeline/FeaturePorts.h"
#include "Pipeline/SuggestionPipeline.h"
#include "Typing/WritingChoice.h"
#include "Write/WritingMarks.h"
#include "templates/TemplateTestSupport.h"
#include "write/WriteRig.h"

namespace moxel {
namespace {

using writetest::eventually;
using writetest::WriteRig;

using writetest::CheckedRig;
using writetest::clickAt;
using writetest::tehChecker;

// An emoji menu open in the scratchpad takes the keys its card names: the arrows move its
// highlight, Return and Enter put the chosen emoji in place of the typed query; none of them
// reaches the text as a new line or a caret move.
TEST(PracticeEditor, AnOpenMenuTakesReturnEnterAndTheArrows) {
    struct Case {
        const char* name;
        std::vector<int> keys;  // before the commit
        int commit;
    };
    const Case cases[] = {
        {"Return", {}, Qt::Key_Return},
        {"Enter", {}, Qt::Key_Enter},
        {"Down then Return", {Qt::Key_Down}, Qt::Key_Return},
        {"Down, Up, then Return", {Qt::Key_Down, Qt::Key_Up}, Qt::Key_Return},
    };
    std::map<std::string, QString> typed;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteRig rig;
        ASSERT_TRUE(rig.view());
        rig.type("Thanks ::smil");
        const auto& menus = rig.model->pipeline().ports().menus;
        ASSERT_NE(menus, nullptr);
        ASSERT_TRUE(eventually([&] { return menus->showing(); })) << "no emoji menu opened";
        for (int key : c.keys) rig.key(key);
        EXPECT_EQ(rig.text(), "Thanks ::smil");
        rig.key(c.commit, c.commit == Qt::Key_Enter ? QStringLiteral("\r") : QStringLiteral("\r"));
        ASSERT_TRUE(eventually([&] { return !rig.text().contains("::"); })) << rig.text().toStdString();
        EXPECT_FALSE(rig.text().contains('\n')) << rig.text().toStdString();
        EXPECT_TRUE(rig.text().startsWith("Thanks ")) << rig.text().toStdString();
        EXPECT_GT(rig.text().size(), 7);
        EXPECT_FALSE(menus->showing());
        typed[c.name] = rig.text();
    }
    EXPECT_EQ(typed["Return"], typed["Enter"]);
    EXPECT_NE(typed["Return"], typed["Down then Return"]) << "the arrow moved no highlight";
    EXPECT_EQ(typed["Return"], typed["Down, Up, then Return"]);
}

// A menu opened in the scratchpad stands at the mark typed for it (here the emoji trigger), not at
// the caret after the word typed since.
TEST(PracticeEditor, AMenuOpensAtTheMarkTypedForIt) {
    struct Case {
        const char* typed;
        int mark;
    };
    for (const Case& c : {Case{"Thanks ::smil", 7}, Case{"::hear", 0}, Case{"One more, then ::thu", 15}}) {
        SCOPED_TRACE(c.typed);
        WriteRig rig;
        ASSERT_TRUE(rig.view());
        rig.type(c.typed);
        ASSERT_NE(rig.model->caretMenus(), nullptr);
        const ListMenus& menus = rig.model->caretMenus()->menus();
        ASSERT_TRUE(eventually([&] { return menus.placedAt().has_value(); })) << "no menu opened";
        QRectF mark;
        QMetaObject::invokeMethod(rig.editor(), "positionToRectangle", Q_RETURN_ARG(QRectF, mark), Q_ARG(int, c.mark));
        const QPointF at = rig.editor()->mapToGlobal(mark.topLeft());
        EXPECT_NEAR(menus.placedAt()->x, at.x(), 0.5);
        EXPECT_NEAR(menus.placedAt()->y, at.y(), 0.5);
    }
}

// The fill card opening closes a menu open at the caret, as the selection menu's opening does.
TEST(PracticeEditor, TheFillCardOpeningClosesAnOpenMenu) {
    WriteRig rig;
    ASSERT_TRUE(rig.view());
    rig.type("Thanks ::smil");
    ASSERT_NE(rig.model->caretMenus(), nullptr);
    const ListMenus& menus = rig.model->caretMenus()->menus();
    ASSERT_TRUE(eventually([&] { return menus.emoji().has_value(); })) << "no emoji menu opened";
    const auto editor = rig.view()->road();
    ASSERT_NE(editor, nullptr);
    ASSERT_TRUE(rig.model->blankFill().present(Snippet::parse("Hi ${1:there}.", {}, test::sampleMoment()),
                                               std::nullopt, BlankFill::Target::inEditor(editor, 0), "", 0));
    EXPECT_FALSE(menus.emoji().has_value());
    EXPECT_FALSE(menus.command().has_value());
}

TEST(PracticeEditor, AFinishedTypoIsFixedAndBackspacePutsTheTypedWordBack) {
    CheckedRig rig;
    ASSERT_TRUE(rig.view());
    rig.type("I saw teh ");
    ASSERT_TRUE(eventually([&] { return rig.text() == "I saw the "; })) << rig.text().toStdString();
    EXPECT_EQ(rig.model->practiceDraft(), "I saw the ");
    EXPECT_EQ(rig.caret(), 10);
    rig.backspace();
    EXPECT_EQ(rig.text(), "I saw teh ");
    EXPECT_EQ(rig.caret(), 10);  // nothing else deleted
    EXPECT_EQ(rig.view()->putBacks("teh"), 1);
    // The put-back word is a mark now, not fixed again while it was put back once only by the
    // next fix: typing on leaves the text as the writer has it until the next finished word.
    ASSERT_TRUE(rig.settled());
    EXPECT_EQ(rig.text(), "I saw teh ");
}

TEST(PracticeEditor, AWordPutBackTwiceIsNeverFixedAgain) {
    CheckedRig rig;
    rig.type("teh ");
    ASSERT_TRUE(eventually([&] { return rig.text() == "the "; }));
    rig.backspace();
    ASSERT_EQ(rig.text(), "teh ");
    rig.type("and teh ");
    ASSERT_TRUE(eventually([&] { return rig.text() == "teh and the "; })) << rig.text().toStdString();
    rig.backspace();
    ASSERT_EQ(rig.text(), "teh and teh ");
    EXPECT_EQ(rig.view()->putBacks("teh"), 2);
    rig.type("so teh ");
    ASSERT_TRUE(rig.settled());
    EXPECT_EQ(rig.text(), "teh and teh so teh ");
    EXPECT_EQ(rig.view()->findingCount(), 3);  // marked, never fixed
}

TEST(PracticeEditor, OnlyTheBackspaceRightAfterAFixPutsItBack) {
    struct Case {
        const char* name;
        std::function<void(WriteRig&)> between;
        QString after;
    } cases[] = {
        {"another key first", [](WriteRig& r) { r.type("x"); }, "the"},
        {"a selection", [](WriteRig& r) { QMetaObject::invokeMethod(r.editor(), "select", Q_ARG(int, 0), Q_ARG(int, 2)); },
         "e "},
        {"with a modifier", [](WriteRig&) {}, "the"},
    };
    for (const auto& c : cases) {
        CheckedRig rig;
        rig.type("teh ");
        ASSERT_TRUE(eventually([&] { return rig.text() == "the "; })) << c.name;
        c.between(rig);
        if (std::string(c.name) == "with a modifier") rig.key(Qt::Key_Backspace, QString(QChar(0x08)), Qt::ShiftModifier);
        else rig.backspace();
        EXPECT_TRUE(rig.text().startsWith(c.after)) << c.name << ": " << rig.text().toStdString();
        EXPECT_EQ(rig.view()->putBacks("teh"), 0) << c.name;
    }
}

TEST(PracticeEditor, PastedTextIsMarkedButNeverFixed) {
    CheckedRig rig;
    rig.paste("I recieve teh post ");
    ASSERT_TRUE(rig.settled());
    EXPECT_EQ(rig.text(), "I recieve teh post ");
    EXPECT_EQ(rig.view()->findingCount(), 2);
    EXPECT_TRUE(rig.view()->typedRanges().empty());
    // The same words typed key by key are fixed once finished.
    rig.type("teh ");
    ASSERT_TRUE(eventually([&] { return rig.text() == "I recieve teh post the "; })) << rig.text().toStdString();
}

TEST(PracticeEditor, TheWordHoldingTheCaretWaitsUntilTheCaretLeaves) {
    CheckedRig rig;
    rig.type("teh");
    ASSERT_TRUE(rig.settled());
    EXPECT_EQ(rig.text(), "teh");
    EXPECT_EQ(rig.view()->findingCount(), 0);  // still being typed: neither fixed nor marked
    rig.type(".");
    ASSERT_TRUE(eventually([&] { return rig.text() == "the."; })) << rig.text().toStdString();
}

TEST(PracticeEditor, TypedRangesFollowKeysPastesAndDeletions) {
    WriteRig rig;
    rig.type("ab");
    rig.paste("XYZ");
    rig.type("c");
    EXPECT_EQ(rig.text(), "abXYZc");
    EXPECT_EQ(rig.view()->typedRanges(), (std::vector<UTF16Range>{{0, 2}, {5, 1}}));
    rig.backspace();
    rig.backspace();
    EXPECT_EQ(rig.view()->typedRanges(), (std::vector<UTF16Range>{{0, 2}}));
    rig.type("\nd");
    EXPECT_EQ(rig.text(), "abXY\nd");
    EXPECT_EQ(rig.view()->typedRanges(), (std::vector<UTF16Range>{{0, 2}, {4, 2}}));
}

TEST(PracticeEditor, AKeyTypingThreeUnitsAtOnceIsNotTyped) {
    WriteRig rig;
    rig.type("ab");
    rig.key(Qt::Key_unknown, QStringLiteral("xyz"));  // an input method's word, say
    rig.type("c");
    EXPECT_EQ(rig.text(), "abxyzc");
    EXPECT_EQ(rig.view()->typedRanges(), (std::vector<UTF16Range>{{0, 2}, {5, 1}}));
}

TEST(PracticeEditor, TabTypesNoTabAndEscapeNeverReachesTheText) {
    WriteRig rig;
    rig.type("one");
    rig.tab();
    rig.key(Qt::Key_Backtab, QString(), Qt::ShiftModifier);
    rig.key(Qt::Key_Escape);
    EXPECT_EQ(rig.text(), "one");
    // Through the window, as the keyboard delivers it: the window stays open.
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QCoreApplication::sendEvent(rig.quick, &press);
    QCoreApplication::processEvents();
    EXPECT_TRUE(rig.quick->isVisible());
    EXPECT_EQ(rig.text(), "one");
}

TEST(PracticeEditor, MarksReachTheMarginsNotesAndFollowTheirWords) {
    CheckedRig rig;
    auto* marks = qobject_cast<WritingMarks*>(rig.view()->marksObject());
    ASSERT_TRUE(marks);
    rig.paste("so teh cat");
    ASSERT_TRUE(rig.settled());
    ASSERT_EQ(marks->notes().size(), 1u);
    EXPECT_EQ(marks->notes()[0].words, "teh");
    EXPECT_EQ(marks->notes()[0].id(), "spelling:3:6");
    // Text typed before the mark moves it at once, before any new check.
    rig.editor()->setProperty("cursorPosition", 0);
    rig.type("Oh ");
    ASSERT_EQ(marks->notes().size(), 1u);
    EXPECT_EQ(marks->notes()[0].id(), "spelling:6:9");
    // Taking the note from the margin applies its first fix.
    marks->takeNote("spelling:6:9");
    EXPECT_EQ(rig.text(), "Oh so the cat");
    ASSERT_TRUE(rig.settled());
    EXPECT_TRUE(marks->notes().empty());
    // Clearing the page empties the scratchpad and the notes.
    rig.view()->checkers = tehChecker;
    rig.model->setPracticeDraft("");
    EXPECT_EQ(rig.text(), "");
    EXPECT_TRUE(marks->notes().empty());
}

// Taking a note from the margin: a finding with a fix has it applied; one without (a passive
// voice, say) opens its card as a click on its words does, and the text stays as it was.
TEST(PracticeEditor, TakingANoteWithoutAFixOpensItsCard) {
    struct Case {
        const char* name;
        const char* id;
        QString text;  // the scratchpad afterwards
        bool card;     // its card is open, as a click opens it
    };
    const Case cases[] = {
        {"a fix", "spelling:3:6", "so the cat was fed", false},
        {"no fix", "passiveVoice:11:18", "so teh cat was fed", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CheckedRig rig;
        rig.view()->checkers = [](const std::string& text) {
            std::vector<InlineFinding> out = tehChecker(text);
            const auto at = QString::fromStdString(text).indexOf("was fed");
            if (at >= 0)
                out.push_back(InlineFinding::make(InlineFinding::Kind::passiveVoice, at, at + 7, "Passive voice.", {},
                                                  std::nullopt, false, true, std::nullopt));
            return out;
        };
        auto* marks = qobject_cast<WritingMarks*>(rig.view()->marksObject());
        ASSERT_TRUE(marks);
        rig.paste("so teh cat was fed");
        ASSERT_TRUE(rig.settled());
        ASSERT_EQ(marks->notes().size(), 2u);
        marks->takeNote(c.id);
        EXPECT_EQ(rig.text(), c.text);
        const QVariantMap card = rig.view()->openMark();
        EXPECT_EQ(!card.isEmpty(), c.card);
        if (c.card) {
            EXPECT_EQ(card.value("id").toString().toStdString(), c.id);
            EXPECT_TRUE(card.value("clicked").toBool());
            EXPECT_TRUE(rig.item("mark-card")->isVisible());
        }
    }
}

TEST(PracticeEditor, AClickOnAMarkOpensItsCard) {
    struct Case {
        const char* name;
        std::function<void(WriteRig&)> act;
        QString text;         // the scratchpad afterwards
        bool stillMarked;     // "teh" is still a mark
    } cases[] = {
        {"Return takes the first fix", [](WriteRig& r) { r.key(Qt::Key_Return, "\r"); }, "so the cat", false},
        {"a fix button", [](WriteRig& r) { r.view()->takeFix(0); }, "so the cat", false},
        {"Escape closes it", [](WriteRig& r) { r.key(Qt::Key_Escape); }, "so teh cat", true},
        {"Ignore", [](WriteRig& r) { r.view()->ignoreMark(); }, "so teh cat", false},
    };
    for (const auto& c : cases) {
        CheckedRig rig;
        rig.paste("so teh cat");
        ASSERT_TRUE(rig.settled()) << c.name;
        clickAt(rig, 4);
        QVariantMap card = rig.view()->openMark();
        ASSERT_EQ(card.value("id").toString(), "spelling:3:6") << c.name;
        EXPECT_EQ(card.value("words").toString(), "teh");
        EXPECT_EQ(card.value("reason").toString(), QString::fromUtf8("Misspelt. Did you mean \u201Cthe\u201D?"));
        EXPECT_TRUE(rig.item("mark-card")->isVisible());
        c.act(rig);
        EXPECT_TRUE(rig.view()->openMark().isEmpty()) << c.name;
        EXPECT_EQ(rig.text(), c.text) << c.name;
        ASSERT_TRUE(rig.settled());
        EXPECT_EQ(rig.view()->findingCount() == 1, c.stillMarked) << c.name;
    }
    // A click away from every mark closes the card.
    CheckedRig rig;
    rig.paste("so teh cat");
    ASSERT_TRUE(rig.settled());
    clickAt(rig, 4);
    ASSERT_FALSE(rig.view()->openMark().isEmpty());
    clickAt(rig, 8);
    EXPECT_TRUE(rig.view()->openMark().isEmpty());
}

TEST(PracticeEditor, IgnoredWordsAreNotMarked) {
    CheckedRig rig;
    auto* marks = qobject_cast<WritingMarks*>(rig.view()->marksObject());
    marks->ignore(tehChecker("teh").front(), "TEH");
    rig.paste("teh teh");
    ASSERT_TRUE(rig.settled());
    EXPECT_EQ(rig.view()->findingCount(), 0);
}

TEST(PracticeEditor, TheHostsDraftReplacesTheTextAndForgetsTypedRanges) {
    WriteRig rig;
    rig.type("abc");
    ASSERT_EQ(rig.model->practiceDraft(), "abc");
    rig.model->setPracticeDraft("Dear Sam,\nthanks");
    EXPECT_EQ(rig.text(), "Dear Sam,\nthanks");
    EXPECT_EQ(rig.caret(), 16);
    EXPECT_TRUE(rig.view()->typedRanges().empty());
}

// The platform's own checker (hunspell with Debian's dictionaries) behind the scratchpad.
TEST(PracticeEditor, TheSystemSpellCheckerMarksAndFixesTypedWords) {
    WriteRig rig;
    ASSERT_TRUE(rig.view());
    rig.type("I will recieve ");
    ASSERT_TRUE(eventually([&] { return !rig.view()->findingsPending() && rig.text() != "I will recieve "; },
                           std::chrono::seconds(10)))
        << "the misspelt word was not fixed: " << rig.text().toStdString();
    EXPECT_EQ(rig.text(), "I will receive ");
    rig.backspace();
    EXPECT_EQ(rig.text(), "I will recieve ");
    // Pasted, the same word is only marked.
    rig.paste("and recieve ");
    ASSERT_TRUE(eventually([&] { return !rig.view()->findingsPending(); }));
    EXPECT_EQ(rig.text(), "I will recieve and recieve ");
    EXPECT_GE(rig.view()->findingCount(), 1);
}

// A long text is checked around the caret only, in the window read of other applications'
// fields: the checker is handed no more than that window, a mark stands where its word is in the
// whole text, and a caret moved far off has the marks around it asked for.
TEST(PracticeEditor, ALongTextIsCheckedAroundTheCaretOnly) {
    CheckedRig rig;
    ASSERT_TRUE(rig.view());
    std::vector<std::string> asked;
    rig.view()->checkers = [&](const std::string& text) {
        asked.push_back(text);
        return tehChecker(text);
    };
    const QString pasted = QStringLiteral("teh ") + QStringLiteral("x ").repeated(20000) + QStringLiteral("teh ");
    rig.paste(pasted);
    ASSERT_TRUE(rig.settled());
    ASSERT_FALSE(asked.empty());
    const auto window = TextContext::captureRanges(rig.caret(), pasted.size());
    EXPECT_EQ(int64_t(asked.back().size()), window.before.length + window.after.length);
    ASSERT_EQ(rig.view()->findingCount(), 1);
    EXPECT_EQ(rig.view()->shownFindings()[0].lower, pasted.size() - 4);
    // The caret at the start: the first word is marked, the last no longer.
    rig.editor()->setProperty("cursorPosition", 0);
    ASSERT_TRUE(rig.settled());
    ASSERT_EQ(rig.view()->findingCount(), 1);
    EXPECT_EQ(rig.view()->shownFindings()[0].lower, 0);
    // Window edges that would cut a character in two are narrowed to whole characters.
    const QString pairs = QString::fromUtf8("\U0001F600").repeated(10000);
    for (int64_t caret : {int64_t(0), int64_t(9999), int64_t(10000), int64_t(pairs.size())}) {
        const UTF16Range cut = PracticeTextView::checkedWindow(pairs, caret);
        EXPECT_FALSE(pairs.at(int(cut.location)).isLowSurrogate()) << caret;
        EXPECT_TRUE(cut.end() == pairs.size() || !pairs.at(int(cut.end())).isLowSurrogate()) << caret;
        EXPECT_LE(cut.location, caret);
        EXPECT_GE(cut.end(), caret);
    }
}

// The platform's own checkers (hunspell and link-grammar) behind the scratchpad, as the writing
// checker's "Spelling and grammar" asks for them, outlast a paste of 40,000 bytes without a full
// stop, and mark the sentence after it.
TEST(PracticeEditor, TheSystemCheckersOutlastALongPasteWithoutAFullStop) {
    WriteRig rig;
    ASSERT_TRUE(rig.view());
    WritingChoice both;
    both.grammar = true;
    rig.view()->checkers = [both](const std::string& text) { return both.findings(text); };
    const auto grammarAt = [&](int64_t at) {
        for (const InlineFinding& f : rig.view()->shownFindings())
            if (f.kind == InlineFinding::Kind::grammar && f.lower == at) return true;
        return false;
    };
    // Link-grammar's dictionary loads on the first check, which may miss its second meanwhile:
    // the text is checked again until the grammar mark shows.
    const auto markedAt = [&](int64_t at) {
        return eventually([&] {
            if (!rig.view()->findingsPending() && !grammarAt(at)) rig.view()->refreshFindings();
            return grammarAt(at);
        }, std::chrono::seconds(30));
    };
    rig.paste(QStringLiteral("I has sent it. "));
    ASSERT_TRUE(markedAt(2)) << "the grammar checker never answered";
    rig.paste(QStringLiteral("x ").repeated(20000) + QStringLiteral("x. We was late."));
    EXPECT_TRUE(markedAt(15 + 40000 + 6)) << "the sentence after the paste was not marked";
}

TEST(PracticeEditor, LinesFollowTheScratchpadsGrid) {
    WriteRig rig;
    rig.model->setPracticeDraft("one\ntwo\n\nthree");
    kittest::settle();
    auto top = [&](int position) {
        QRectF r;
        QMetaObject::invokeMethod(rig.editor(), "positionToRectangle", Q_RETURN_ARG(QRectF, r), Q_ARG(int, position));
        return r.top();
    };
    EXPECT_NEAR(top(4) - top(0), PracticeTextView::linePitch, 0.05);  // "two" under "one"
    // The empty line between them is lower.
    EXPECT_NEAR(top(9) - top(4), PracticeTextView::linePitch + PracticeTextView::blankLineHeight, 0.05);
    // Typing inside a paragraph keeps the grid.
    rig.editor()->setProperty("cursorPosition", 3);
    rig.type(" more");
    kittest::settle();
    EXPECT_NEAR(top(9) - top(0), PracticeTextView::linePitch, 0.05);
}

TEST(PracticeEditor, TheModelsGreySuggestionIsDrawnAndTakenWithTab) {
    WriteRig rig({" lovely", " spring", " flowers."});
    ASSERT_TRUE(eventually([&] { return rig.model->inference().ready(); })) << "the stand-in model never got ready";
    rig.type("What a");
    ASSERT_TRUE(eventually([&] { return rig.view()->hasGuess(); })) << "no grey suggestion was drawn";
    EXPECT_TRUE(rig.view()->guessText().startsWith(" lovely")) << rig.view()->guessText().toStdString();
    EXPECT_EQ(rig.text(), "What a");  // the guess is never part of the text
    rig.tab();
    ASSERT_TRUE(eventually([&] { return rig.text().startsWith("What a lovely"); })) << rig.text().toStdString();
    EXPECT_EQ(rig.model->practiceDraft().rfind("What a lovely", 0), 0u);
    EXPECT_FALSE(rig.text().contains('\t'));
}

// A user presses Control before F, and Shift before a capital: the modifier's own press comes
// first, on its own, and the grey guess must still be there for the key it comes with. (Before,
// that press took the guess away, so Control+F typed nothing in the scratchpad.)
TEST(PracticeEditor, TheGreySuggestionOutlastsAModifierPressedOnItsOwn) {
    struct Case {
        const char* name;
        int modifier;
        Qt::KeyboardModifiers held;  // the modifiers the press reports (the key's own, or none)
        bool takeAll;                // then Control+F, else the modifier is let go alone
    } cases[] = {
        {"Control, reported held, then F", Qt::Key_Control, Qt::ControlModifier, true},
        {"Control, reported not yet held, then F", Qt::Key_Control, Qt::NoModifier, true},
        {"Shift pressed and let go", Qt::Key_Shift, Qt::ShiftModifier, false},
        {"Caps Lock pressed and let go", Qt::Key_CapsLock, Qt::NoModifier, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteRig rig({" lovely", " spring", " flowers."});
        ASSERT_TRUE(eventually([&] { return rig.model->inference().ready(); })) << "the stand-in model never got ready";
        rig.type("What a");
        ASSERT_TRUE(eventually([&] { return rig.view()->hasGuess(); })) << "no grey suggestion was drawn";
        QKeyEvent press(QEvent::KeyPress, c.modifier, c.held);
        QCoreApplication::sendEvent(rig.editor(), &press);
        QCoreApplication::processEvents();
        EXPECT_TRUE(rig.view()->hasGuess()) << "the modifier's press took the guess away";
        if (c.takeAll) rig.key(Qt::Key_F, QString(QChar(0x06)), Qt::ControlModifier);
        QKeyEvent release(QEvent::KeyRelease, c.modifier, c.held);
        QCoreApplication::sendEvent(rig.editor(), &release);
        QCoreApplication::processEvents();
        if (c.takeAll) {
            EXPECT_TRUE(eventually([&] { return rig.text().startsWith("What a lovely spring flowers."); }))
                << rig.text().toStdString();
        } else {
            EXPECT_TRUE(rig.view()->hasGuess()) << "the modifier let go took the guess away";
            EXPECT_EQ(rig.text(), "What a");
        }
    }
}

}  // namespace
}  // namespace moxel
