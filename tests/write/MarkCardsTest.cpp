// The scratchpad's marks under the pointer and the keys, over a real app model and main window:
// cards opened by resting on a mark, by a click or as the tip, what their keys take, a
// selection action's answer written only over the words it was asked about, and the lights the
// show key holds with Return fixing every lit typo.
#include <gtest/gtest.h>

#include "Write/WritingMarks.h"
#include "write/WriteRig.h"

namespace moxel {
namespace {

using writetest::CheckedRig;
using writetest::clickAt;
using writetest::eventually;
using writetest::spelling;

// Marks "teh" (fix "the") and "zzz" (no fix), never fixed by themselves.
std::vector<InlineFinding> markingChecker(const std::string& text) {
    std::vector<InlineFinding> out;
    const QString t = QString::fromStdString(text);
    for (int at = t.indexOf("teh"); at >= 0; at = t.indexOf("teh", at + 1)) out.push_back(spelling(at, at + 3, {"the"}));
    for (int at = t.indexOf("zzz"); at >= 0; at = t.indexOf("zzz", at + 1)) out.push_back(spelling(at, at + 3, {}));
    return out;
}

struct MarkRig : CheckedRig {
    explicit MarkRig(const QString& text) {
        view()->checkers = markingChecker;
        paste(text);
        settled();
    }
    // The middle of a range's first word, in the view's coordinates.
    QPointF on(int64_t lower, int64_t upper) {
        const auto pieces = view()->pieces({lower, upper - lower});
        if (pieces.empty()) return {};
        return {(pieces[0].minX + pieces[0].maxX) / 2, pieces[0].baseline - 3};
    }
    void rest(int64_t lower, int64_t upper) {
        const QPointF at = on(lower, upper);
        view()->pointer(at.x(), at.y());
    }
    QString openId() { return view()->openMark().value("id").toString(); }
};

// A card hangs 4 points under its word, or above it where it does not fit under, its left edge
// kept 4 points inside the window.
TEST(MarkCards, ACardGoesUnderItsWordOrAboveItAndStaysInTheWindow) {
    const QRectF window(0, 0, 800, 600);
    const QSizeF card(300, 120);
    struct Case {
        const char* name;
        QRectF word;
        QRectF frame;
        bool above;
    };
    const Case cases[] = {
        {"under", {100, 200, 60, 30}, {100, 234, 300, 120}, false},
        {"above near the foot", {100, 500, 60, 30}, {100, 376, 300, 120}, true},
        {"just fits under", {100, 446, 60, 30}, {100, 480, 300, 120}, false},
        {"pulled in from the right", {700, 200, 60, 30}, {496, 234, 300, 120}, false},
        {"pulled in from the left", {-20, 200, 60, 30}, {4, 234, 300, 120}, false},
    };
    for (const auto& c : cases) {
        const QVariantMap f = PracticeTextView::placeCard(c.word, card, window);
        EXPECT_EQ(QRectF(f["x"].toDouble(), f["y"].toDouble(), f["width"].toDouble(), f["height"].toDouble()), c.frame)
            << c.name;
        EXPECT_EQ(f["above"].toBool(), c.above) << c.name;
    }
}

// The card is a popup of the main window: over the page rather than inside the scratchpad,
// which would clip it, and placed beside its word.
TEST(MarkCards, TheCardStandsInTheWindowBesideItsWord) {
    MarkRig rig("so teh cat zzz");
    ASSERT_EQ(rig.view()->findingCount(), 2);
    ASSERT_TRUE(rig.view()->openCard(QStringLiteral("spelling:3:6")));
    kittest::settle();
    QQuickItem* card = rig.item("mark-card");
    ASSERT_TRUE(card && card->isVisible());
    EXPECT_EQ(card->parentItem(), rig.quick->contentItem());
    const auto pieces = rig.view()->pieces({3, 3});
    ASSERT_FALSE(pieces.empty());
    const QPointF word = rig.view()->mapToItem(rig.quick->contentItem(), QPointF(pieces[0].minX, pieces[0].baseline));
    EXPECT_GT(card->y(), word.y());
    EXPECT_LT(std::abs(card->x() - word.x()), 8.0);
    EXPECT_TRUE(eventually([&] { return card->opacity() == 1.0; })) << "the card fades in to full";
}

TEST(MarkCards, RestingOnAMarkOpensItsCardAndLeavingWordAndCardClosesIt) {
    MarkRig rig("so teh cat zzz");
    ASSERT_EQ(rig.view()->findingCount(), 2);
    rig.rest(3, 6);
    EXPECT_TRUE(rig.openId().isEmpty());  // not before the pointer has rested
    ASSERT_TRUE(eventually([&] { return rig.openId() == "spelling:3:6"; }));
    EXPECT_EQ(rig.view()->card(), PracticeTextView::Card::hover);
    EXPECT_TRUE(rig.item("mark-card")->isVisible());
    // Off the word onto the card: it stays; off the card too: it closes.
    rig.view()->pointer(2, 2);
    rig.view()->cardPointer(true);
    kittest::settle();
    EXPECT_EQ(rig.openId(), "spelling:3:6");
    rig.view()->cardPointer(false);
    ASSERT_TRUE(eventually([&] { return rig.openId().isEmpty(); }));

    // A card opened by resting gives way to the next mark's; one opened by a click stays.
    rig.rest(3, 6);
    ASSERT_TRUE(eventually([&] { return rig.openId() == "spelling:3:6"; }));
    rig.rest(11, 14);
    ASSERT_TRUE(eventually([&] { return rig.openId() == "spelling:11:14"; }));
    clickAt(rig, 4);
    ASSERT_EQ(rig.openId(), "spelling:3:6");
    EXPECT_EQ(rig.view()->card(), PracticeTextView::Card::click);
    rig.rest(11, 14);
    rig.view()->pointerLeft();
    kittest::settle();
    EXPECT_EQ(rig.openId(), "spelling:3:6");
}

TEST(MarkCards, ACardAClickOrTheCaretOpenedClosesWhenTheEditorLosesTheKeyboard) {
    for (bool tip : {false, true}) {
        MarkRig rig("so teh zzz");
        if (tip) {
            rig.editor()->setProperty("cursorPosition", 7);
            rig.key(Qt::Key_Left);
        } else {
            clickAt(rig, 4);
        }
        ASSERT_EQ(rig.openId(), "spelling:3:6") << tip;
        rig.item("clear")->forceActiveFocus();
        ASSERT_FALSE(rig.editor()->hasActiveFocus());
        EXPECT_TRUE(rig.openId().isEmpty()) << tip;
    }
}

TEST(MarkCards, WhileLitRestingOpensACardAtOnce) {
    MarkRig rig("so teh cat");
    ASSERT_TRUE(rig.view()->light(true));
    rig.rest(3, 6);
    EXPECT_EQ(rig.openId(), "spelling:3:6");
    // Putting the lights out leaves a mark's card where it is.
    rig.view()->light(false);
    EXPECT_EQ(rig.openId(), "spelling:3:6");
}

TEST(MarkCards, KeysTakeTheFixOfATipOrAClickCardAndCloseEveryOtherCard) {
    enum How { tip, click, hover };
    struct Case {
        const char* name;
        How how;
        int at;  // the mark's start: 3 "teh", 7 "zzz"
        int key;
        QString characters;
        QString text;  // afterwards: a key the card did not take goes on to the text
    } cases[] = {
        {"Tab takes the tip's fix", tip, 3, Qt::Key_Tab, "\t", "so the zzz"},
        {"Escape closes the tip", tip, 3, Qt::Key_Escape, "", "so teh zzz"},
        {"Tab for a tip without fixes goes on", tip, 7, Qt::Key_Tab, "\t", "so teh zzz"},
        {"Return takes the click card's fix", click, 3, Qt::Key_Return, "\r", "so the zzz"},
        {"keypad Enter takes it too", click, 3, Qt::Key_Enter, "\r", "so the zzz"},
        {"Tab does not take a click card's fix", click, 3, Qt::Key_Tab, "\t", "so teh zzz"},
        {"a letter closes a click card and is typed", click, 3, Qt::Key_X, "x", "so tehx zzz"},
        {"Return only closes a card opened by resting", hover, 3, Qt::Key_Return, "\r", "so teh\n zzz"},
    };
    for (const auto& c : cases) {
        MarkRig rig("so teh zzz");
        ASSERT_EQ(rig.view()->findingCount(), 2) << c.name;
        const QString id = QString("spelling:%1:%2").arg(c.at).arg(c.at + 3);
        if (c.how == tip) {
            // The caret moved by a key into the mark.
            rig.editor()->setProperty("cursorPosition", std::min(c.at + 4, 10));
            rig.key(Qt::Key_Left);
            ASSERT_EQ(rig.view()->card(), PracticeTextView::Card::tip) << c.name;
        } else if (c.how == click) {
            clickAt(rig, c.at + 1);
            rig.editor()->setProperty("cursorPosition", c.at + 3);
        } else {
            rig.editor()->setProperty("cursorPosition", c.at + 3);
            rig.rest(c.at, c.at + 3);
            ASSERT_TRUE(eventually([&] { return !rig.openId().isEmpty(); })) << c.name;
        }
        ASSERT_EQ(rig.openId(), id) << c.name;
        rig.key(c.key, c.characters);
        EXPECT_TRUE(rig.openId().isEmpty()) << c.name;
        EXPECT_EQ(rig.text(), c.text) << c.name << ": " << rig.text().toStdString();
    }
}

TEST(MarkCards, FixAllAppliesEverySpellingFixOnceAndTellsEveryChange) {
    struct Case {
        const char* name;
        QString text;
        std::vector<InlineFinding> marks;
        bool changed;
        QString after;
    } cases[] = {
        {"two typos", "teh cat teh", {spelling(0, 3, {"the"}), spelling(8, 11, {"the"})}, true, "the cat the"},
        {"of two overlapping marks the later one",
         "abcdef",
         {spelling(0, 4, {"W"}), spelling(2, 6, {"Z"})},
         true,
         "abZ"},
        {"an empty fix at the very end", "so teh", {spelling(2, 6, {""})}, true, "so"},
        {"no mark with a fix", "so zzz", {spelling(3, 6, {})}, false, "so zzz"},
        {"no spelling mark",
         "so teh",
         {InlineFinding::make(InlineFinding::Kind::grammar, 3, 6, "Odd.", {"the"}, std::nullopt, false, true,
                              std::nullopt)},
         false,
         "so teh"},
    };
    for (const auto& c : cases) {
        CheckedRig rig;
        const auto marks = c.marks;
        rig.view()->checkers = [marks](const std::string&) { return marks; };
        rig.paste(c.text);
        ASSERT_TRUE(rig.settled());
        rig.view()->checkers = [](const std::string&) { return std::vector<InlineFinding>{}; };
        EXPECT_EQ(rig.view()->fixAll(), c.changed) << c.name;
        EXPECT_EQ(rig.text(), c.after) << c.name;
        // The page's draft follows every change.
        EXPECT_EQ(QString::fromStdString(rig.model->practiceDraft()), c.after) << c.name;
        EXPECT_EQ(rig.caret(), c.after.size()) << c.name;
    }
}

TEST(MarkCards, TheShowKeyLightsFixesAndMarksAndReturnFixesEveryLitTypo) {
    CheckedRig rig;
    rig.view()->checkers = [](const std::string& text) {
        auto out = writetest::tehChecker(text);
        auto more = markingChecker(text);
        for (auto& f : more)
            if (f.fixes.empty()) out.push_back(f);
        return out;
    };
    rig.type("teh ");
    ASSERT_TRUE(eventually([&] { return rig.text() == "the "; }));
    rig.paste("zzz recieve");
    ASSERT_TRUE(rig.settled());
    ASSERT_EQ(rig.view()->findingCount(), 2);

    // Held while the scratchpad has the keyboard.
    emit rig.model->ownLightsHeld(true);
    ASSERT_TRUE(rig.view()->isLit());
    ASSERT_EQ(rig.view()->litFixed().size(), 1u);
    EXPECT_EQ(rig.view()->litFixed()[0].was, "teh");
    EXPECT_EQ(rig.view()->litMarks().size(), 2u);
    EXPECT_FALSE(rig.item("lights-nothing")->isVisible());
    // A mark's open card makes its light the strong one; closed, none is.
    EXPECT_EQ(rig.view()->hotLight(), std::nullopt);
    ASSERT_TRUE(rig.view()->openCard(QString::fromStdString(rig.view()->litMarks()[0].id)));
    EXPECT_EQ(rig.view()->hotLight(), rig.view()->litMarks()[0].id);
    rig.view()->closeMark();
    EXPECT_EQ(rig.view()->hotLight(), std::nullopt);
    rig.key(Qt::Key_Return, "\r");
    EXPECT_EQ(rig.text(), "the zzz receive");
    ASSERT_TRUE(rig.settled());
    EXPECT_EQ(rig.view()->litMarks().size(), 1u);  // the lights follow the marks
    // With no typo left Return goes on as a new line; the release puts the lights out.
    rig.key(Qt::Key_Return, "\r");
    EXPECT_EQ(rig.text(), "the zzz receive\n");
    emit rig.model->ownLightsHeld(false);
    EXPECT_FALSE(rig.view()->isLit());
    EXPECT_EQ(rig.view()->lightCount(), 0);

    // Nothing to light: said at the caret.
    rig.model->setPracticeDraft("fine words");
    kittest::settle();
    EXPECT_FALSE(rig.view()->light(true));
    EXPECT_TRUE(rig.item("lights-nothing")->isVisible());
}

TEST(MarkCards, WhileLitAFixedWordOpensTheCardOfItsFix) {
    struct Case {
        const char* name;
        std::function<void(PracticeTextView&)> act;
        QString text;  // afterwards
        bool noted;    // the fix is still noted (and lit)
    } cases[] = {
        {"put back", [](PracticeTextView& v) { v.putBack(); }, "teh cat ", false},
        {"keep it", [](PracticeTextView& v) { v.keepFix(); }, "the cat ", false},
        {"the lights go out", [](PracticeTextView& v) { v.light(false); }, "the cat ", true},
        // A new draft forgets the fixes of the old text, and the card of one with them.
        {"a new draft", [](PracticeTextView& v) { v.replaceText("Dear Ann"); }, "Dear Ann", false},
    };
    for (const auto& c : cases) {
        CheckedRig rig;
        rig.type("teh cat ");
        ASSERT_TRUE(eventually([&] { return rig.text() == "the cat "; })) << c.name;
        const auto pieces = rig.view()->pieces({0, 3});
        ASSERT_FALSE(pieces.empty());
        const QPointF on((pieces[0].minX + pieces[0].maxX) / 2, pieces[0].baseline - 3);
        // Unlit, a fixed word has no card.
        rig.view()->pointer(on.x(), on.y());
        kittest::settle();
        EXPECT_EQ(rig.view()->card(), PracticeTextView::Card::none) << c.name;
        rig.view()->pointerLeft();
        ASSERT_TRUE(rig.view()->light(true));
        rig.view()->pointer(on.x(), on.y());
        ASSERT_EQ(rig.view()->card(), PracticeTextView::Card::fixed) << c.name;
        const QVariantMap card = rig.view()->openMark();
        EXPECT_EQ(card.value("was").toString(), "teh");
        EXPECT_EQ(card.value("words").toString(), "the");
        EXPECT_TRUE(rig.item("mark-put-back")->isVisible());
        // The fixed word whose card is open is the light drawn stronger.
        ASSERT_EQ(rig.view()->litFixed().size(), 1u) << c.name;
        EXPECT_EQ(rig.view()->hotLight(), rig.view()->litFixed()[0].id) << c.name;
        c.act(*rig.view());
        EXPECT_EQ(rig.view()->card(), PracticeTextView::Card::none) << c.name;
        EXPECT_EQ(rig.text(), c.text) << c.name;
        EXPECT_EQ(rig.view()->fixNotes().notes().size(), c.noted ? 1u : 0u) << c.name;
        // A put-back from the card does not count as declining the fix.
        EXPECT_EQ(rig.view()->putBacks("teh"), 0) << c.name;
    }
}

TEST(MarkCards, ASelectionActionsAnswerReplacesOnlyTheWordsItWasAskedAbout) {
    struct Case {
        const char* name;
        std::function<void(CheckedRig&)> meanwhile;
        QString after;
    } cases[] = {
        {"untouched", [](CheckedRig&) {}, "so THE cat"},
        {"the words edited meanwhile",
         [](CheckedRig& r) {
             QMetaObject::invokeMethod(r.editor(), "remove", Q_ARG(int, 3), Q_ARG(int, 4));
             QMetaObject::invokeMethod(r.editor(), "insert", Q_ARG(int, 3), Q_ARG(QString, "x"));
         },
         "so xeh cat"},
        {"text typed before the words", [](CheckedRig& r) { r.model->setPracticeDraft("oh so teh cat"); },
         "oh so teh cat"},
    };
    for (const auto& c : cases) {
        MarkRig rig("so teh cat");
        std::function<void(std::optional<std::string>)> answer;
        std::string asked;
        rig.view()->runSelection = [&](const SelectionAction&, std::string text,
                                       std::function<void(std::optional<std::string>)> done) {
            asked = std::move(text);
            answer = std::move(done);
        };
        SelectionAction upper;
        upper.id = "upper";
        upper.title = "Upper case";
        rig.view()->run(upper, rig.view()->shownFindings().front());
        ASSERT_TRUE(answer) << c.name;
        EXPECT_EQ(asked, "teh");
        c.meanwhile(rig);
        answer(std::string("THE"));
        EXPECT_EQ(rig.text().toStdString(), c.after.toStdString()) << c.name;
    }
    // A failed run leaves the text as it is.
    MarkRig rig("so teh cat");
    rig.view()->runSelection = [](const SelectionAction&, std::string, std::function<void(std::optional<std::string>)> done) {
        done(std::nullopt);
    };
    rig.view()->run(SelectionAction{}, rig.view()->shownFindings().front());
    EXPECT_EQ(rig.text(), "so teh cat");
}

}  // namespace
}  // namespace moxel
