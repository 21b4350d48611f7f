// What the card under the caret says when a phrasebook is switched by a typed command, and where
// it goes beside the caret.
#include <gtest/gtest.h>

#include "PhraseCard/PhrasebookCardContent.h"

namespace moxel {
namespace {

// Every character 6 points wide in the 12-point font.
double sixEach(const std::string& text) { return 6.0 * double(text.size()); }

ExtensionPackage lawBook(std::vector<std::string> terms, std::string description = "Words of law") {
    ExtensionPackage p;
    p.schemaVersion = ExtensionPackage::phrasebookSchema;
    p.id = "test.law";
    p.name = "Law";
    p.description = std::move(description);
    p.terms = std::move(terms);
    return p;
}

TEST(PhrasebookCard, TwentyShortWordsShowEightAndTheCountOfTheRest) {
    using namespace PhrasebookCardContent;
    std::vector<std::string> twenty;
    for (int i = 0; i < 20; ++i) twenty.push_back("t" + std::to_string(i % 10));
    Content on = content(lawBook(twenty), true, sixEach);
    EXPECT_EQ(on.terms.size(), 8u);
    EXPECT_EQ(on.more, 12);
    EXPECT_EQ(moreText(on.more), "and 12 more");

    Content off = content(lawBook(twenty), false, sixEach);
    EXPECT_TRUE(off.terms.empty());
    EXPECT_EQ(off.more, 0);
    EXPECT_FALSE(off.on);
}

TEST(PhrasebookCard, WordsFillTwoLinesKeepingRoomForTheCount) {
    using namespace PhrasebookCardContent;
    // Chips of 18 + 6 × length; "and 999 more" is 72, so 78 are kept on the second line.
    const std::string long48(48, 'a');  // a 306-point chip
    const std::string wide(60, 'b');    // 378: never fits
    Content c = content(lawBook({long48, "cc", long48, "dd"}), true, sixEach);
    // Line 1: the first long word; "cc" (30) ends at 342 > 332, so it opens line 2 (30 + 78 fits);
    // the second long word would end at 342 + 78 on line 2 and is passed over; "dd" fits after "cc".
    EXPECT_EQ(c.terms, (std::vector<std::string>{long48, "cc", "dd"}));
    EXPECT_EQ(c.more, 1);
    Content none = content(lawBook({wide}), true, sixEach);
    EXPECT_TRUE(none.terms.empty());
    EXPECT_EQ(none.more, 1);
    EXPECT_TRUE(content(lawBook({}), true, sixEach).terms.empty());
}

TEST(PhrasebookCard, TitleAndSentence) {
    using namespace PhrasebookCardContent;
    EXPECT_EQ(title("Law", true), "Using Law");
    EXPECT_EQ(title("Law", false), "Stopped using Law");
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Words of law", "Words of law. Moxel’s suggestions use its words when they fit."},
        {"Objection!", "Objection! Moxel’s suggestions use its words when they fit."},
        {"  Is it? \n", "Is it? Moxel’s suggestions use its words when they fit."},
        {"   ", "Moxel’s suggestions use its words when they fit."},
    };
    for (const auto& [detail, sentence] : cases)
        EXPECT_EQ(summary(content(lawBook({}, detail), true, sixEach)), sentence) << detail;
    EXPECT_EQ(summary(content(lawBook({}), false, sixEach)), "Moxel’s suggestions are back to everyday words.");
}

TEST(PhrasebookCard, ItsPlaceBesideTheCaret) {
    using namespace PhrasebookCardContent;
    const Rect visible{0, 30, 1920, 1050};  // a panel at the top
    const Size card{360, 120};
    EXPECT_FALSE(usable({0, 0, 0, 0}));
    EXPECT_TRUE(usable({300, 0, 0, 0}));
    // Below the caret, 6 points down, 12 points to its left.
    EXPECT_EQ(frame(card, {400, 300, 2, 18}, visible), (Rect{388, 324, 360, 120}));
    // Near the bottom: above the caret, 6 points up.
    EXPECT_EQ(frame(card, {400, 1000, 2, 18}, visible), (Rect{388, 874, 360, 120}));
    // A caret too tall for either side: never higher than 4 points inside the top.
    EXPECT_EQ(frame(Size{360, 1000}, {400, 200, 2, 18}, visible).y, 34);
    // Near the edges: 4 points inside.
    EXPECT_EQ(frame(card, {1900, 300, 2, 18}, visible).x, 1920 - 360 - 4);
    EXPECT_EQ(frame(card, {5, 300, 2, 18}, visible).x, 4);
}

}  // namespace
}  // namespace moxel

#include <QPropertyAnimation>
#include <QQuickItem>
#include <chrono>

#include "Dialogs/Announcer.h"
#include "Overlay/SuggestionPanel.h"
#include "PhraseCard/PhrasebookCard.h"
#include "Screen/Screens.h"
#include "kit/KitScene.h"
#include "kit/SteppedTime.h"

namespace moxel {
namespace {

struct CardRig {
    std::shared_ptr<ManualClock> clock = std::make_shared<ManualClock>();
    std::shared_ptr<ClockDelayedWork> later = std::make_shared<ClockDelayedWork>(clock);
    RecordingAnnouncer announcer;
    std::unique_ptr<PhrasebookCard> card;
    CardRig() {
        kittest::kitApp();
        card = std::make_unique<PhrasebookCard>(PhrasebookCard::Dependencies{
            later, clock,
            std::make_shared<FixedScreens>(std::vector<ScreenInfo>{{{0, 0, 1920, 1080}, {0, 30, 1920, 1050}, 1}}),
            &announcer});
    }
    void wait(double seconds) {
        clock->advance(std::chrono::duration_cast<Clock::Duration>(std::chrono::duration<double>(seconds)));
        later->runDue();
    }
};

PhrasebookCardContent::Content law(bool on) {
    ExtensionPackage p;
    p.name = "Law";
    p.description = "Words of law";
    p.terms = std::vector<std::string>{"tort", "lien", "GDPR", "clause", "estoppel"};
    // The two long words never fit: they are counted.
    return PhrasebookCardContent::content(p, on, [](const std::string& text) { return text.size() > 5 ? 400.0 : 30.0; });
}

TEST(PhrasebookCardWindow, ShownBelowTheCaretWithoutFocusOrClicksAndHiddenAfterItsTime) {
    CardRig rig;
    SuggestionPanel* window = rig.card->window();
    ASSERT_TRUE(window);
    EXPECT_TRUE(window->flags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(window->flags().testFlag(Qt::WindowDoesNotAcceptFocus));
    EXPECT_TRUE(window->flags().testFlag(Qt::WindowStaysOnTopHint));

    EXPECT_FALSE(rig.card->show(law(true), {0, 0, 0, 0}));
    EXPECT_FALSE(rig.card->isShowing());
    EXPECT_EQ(rig.card->generation(), 0);

    ASSERT_TRUE(rig.card->show(law(true), {400, 300, 2, 18}));
    EXPECT_TRUE(rig.card->isShowing());
    EXPECT_EQ(window->geometry().topLeft(), QPoint(388, 324));
    EXPECT_EQ(rig.card->title(), "Using Law");
    EXPECT_EQ(rig.card->terms(), (QStringList{"tort", "lien", "GDPR"}));
    EXPECT_EQ(rig.card->more(), "and 2 more");
    EXPECT_EQ(rig.announcer.said(), QStringList{"Using Law"});

    // Shown again a second later: the first show's timer hides nothing.
    rig.wait(1);
    ASSERT_TRUE(rig.card->show(law(true), {400, 300, 2, 18}));
    rig.wait(3.6);  // 4.6 s after the first show
    EXPECT_TRUE(rig.card->isShowing());
    rig.wait(1);
    EXPECT_FALSE(rig.card->isShowing());

    // Switched off: 2.5 s.
    ASSERT_TRUE(rig.card->show(law(false), {400, 300, 2, 18}));
    EXPECT_EQ(rig.card->summary(), "Moxel’s suggestions are back to everyday words.");
    EXPECT_TRUE(rig.card->terms().isEmpty());
    rig.wait(2.4);
    EXPECT_TRUE(rig.card->isShowing());
    rig.wait(0.2);
    EXPECT_FALSE(rig.card->isShowing());
    rig.card->hide();  // twice: nothing more
    EXPECT_FALSE(rig.card->isShowing());
}

// Told where the caret settles (once the command's text is typed away), the card comes up there,
// or at the caret it was given when the answer knows none that can be placed against; a hide or
// a newer show before the answer drops it.
TEST(PhrasebookCardWindow, ItComesUpWhereTheCaretSettles) {
    CardRig rig;
    SuggestionPanel* window = rig.card->window();
    std::vector<std::function<void(std::optional<Rect>)>> asked;
    auto settle = [&](std::function<void(std::optional<Rect>)> done) { asked.push_back(std::move(done)); };
    struct Case {
        const char* name;
        std::optional<Rect> settled;
        QPoint at;
    };
    const std::vector<Case> cases = {
        {"moved left", Rect{330, 300, 2, 18}, QPoint(318, 324)},
        {"on the next line", Rect{100, 318, 2, 18}, QPoint(88, 342)},
        {"not known", std::nullopt, QPoint(388, 324)},
        {"no caret", Rect{0, 0, 0, 0}, QPoint(388, 324)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rig.card->hide();
        window->setGeometry(0, 0, 10, 10);
        asked.clear();
        const QStringList said = rig.announcer.said();
        ASSERT_TRUE(rig.card->show(law(true), {400, 300, 2, 18}, settle));
        EXPECT_TRUE(rig.card->isShowing());
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_EQ(window->geometry().topLeft(), QPoint(0, 0)) << "nothing placed before the answer";
        EXPECT_EQ(rig.announcer.said(), said) << "nothing said before the answer";
        asked.front()(c.settled);
        EXPECT_EQ(window->geometry().topLeft(), c.at);
        EXPECT_EQ(rig.card->title(), "Using Law");
        EXPECT_EQ(rig.announcer.said().size(), said.size() + 1);
    }

    // Hidden before the answer: it stays hidden. Shown again: only the newer answer places it.
    rig.card->hide();
    asked.clear();
    ASSERT_TRUE(rig.card->show(law(true), {400, 300, 2, 18}, settle));
    rig.card->hide();
    window->setGeometry(0, 0, 10, 10);
    asked.front()(Rect{330, 300, 2, 18});
    EXPECT_FALSE(rig.card->isShowing());
    EXPECT_EQ(window->geometry().topLeft(), QPoint(0, 0));
    asked.clear();
    ASSERT_TRUE(rig.card->show(law(false), {400, 300, 2, 18}, settle));
    ASSERT_TRUE(rig.card->show(law(true), {400, 300, 2, 18}, settle));
    ASSERT_EQ(asked.size(), 2u);
    asked[0](Rect{330, 300, 2, 18});
    EXPECT_EQ(window->geometry().topLeft(), QPoint(0, 0)) << "the older show's answer places nothing";
    asked[1](Rect{100, 318, 2, 18});
    EXPECT_EQ(window->geometry().topLeft(), QPoint(88, 342));
    EXPECT_EQ(rig.card->title(), "Using Law");
    // Its time runs from when it came up.
    rig.wait(4.4);
    EXPECT_TRUE(rig.card->isShowing());
    rig.wait(0.2);
    EXPECT_FALSE(rig.card->isShowing());
}

// Hidden, the card fades out still drawing what it showed and then leaves the screen; a show
// during the fade keeps it there; under Reduce Motion it goes at once.
TEST(PhrasebookCardWindow, HidingFadesOutAndAShowMeanwhileKeepsItOnScreen) {
    CardRig rig;
    SuggestionPanel* window = rig.card->window();
    // A test run keeps caret panels off screen: put it there as a desktop run does.
    auto onScreen = [&] {
        window->show();
        window->setOpacity(1);
    };
    auto fades = [&] {
        kittest::settle(3);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        return window->findChildren<QPropertyAnimation*>(Qt::FindDirectChildrenOnly).size();
    };
    kittest::useLook(0, false);

    ASSERT_TRUE(rig.card->show(law(true), {400, 300, 2, 18}));
    onScreen();
    rig.card->hide();
    EXPECT_FALSE(rig.card->isShowing());
    EXPECT_TRUE(window->isVisible());
    EXPECT_EQ(rig.card->title(), "Using Law");  // still drawn while it fades
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (window->isVisible() && std::chrono::steady_clock::now() < deadline) kittest::settle(1);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->opacity(), 0);

    // Shown again during the fade: the fade stops and the card stays.
    ASSERT_TRUE(rig.card->show(law(false), {400, 300, 2, 18}));
    onScreen();
    rig.card->hide();
    EXPECT_EQ(fades(), 1u);
    ASSERT_TRUE(rig.card->show(law(true), {400, 300, 2, 18}));
    EXPECT_EQ(fades(), 0u);
    EXPECT_TRUE(window->isVisible());
    EXPECT_TRUE(rig.card->isShowing());

    // Under Reduce Motion: at once.
    kittest::useLook(0, true);
    rig.card->hide();
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(fades(), 0u);
}

// The card fades out on the panel motion's ease-out, as it came in: quickly at first.
TEST(PhrasebookCardWindow, ItFadesOutOnThePanelMotion) {
    CardRig rig;
    SuggestionPanel* window = rig.card->window();
    kittest::useLook(0, false);
    ASSERT_TRUE(rig.card->show(law(true), {400, 300, 2, 18}));
    window->show();
    window->setOpacity(1);
    test::SteppedTime time;
    rig.card->hide();
    time.step(0);
    struct Moment {
        int ms;
        double least, most;
    } moments[] = {{30, 0.45, 0.85}, {60, 0.15, 0.45}, {130, 0, 0}};
    int now = 0;
    for (const Moment& m : moments) {
        time.step(m.ms - now);
        now = m.ms;
        if (m.most == 0) {
            EXPECT_FALSE(window->isVisible()) << m.ms << " ms";
            continue;
        }
        EXPECT_GE(window->opacity(), m.least) << m.ms << " ms";
        EXPECT_LE(window->opacity(), m.most) << m.ms << " ms";
    }
}

// A long name stays on the card's one title line, cut short inside its edge.
TEST(PhrasebookCardWindow, ALongNameIsCutShortInsideTheCard) {
    CardRig rig;
    PhrasebookCardContent::Content content = law(true);
    content.name = "Cardiology, electrophysiology and interventional procedures of the heart";
    ASSERT_TRUE(rig.card->show(content, {400, 300, 2, 18}));
    kittest::settle(3);
    QQuickItem* root = rig.card->window()->rootObject();
    ASSERT_TRUE(root);
    QQuickItem* title = kittest::Scene::find(root, "card-title");
    ASSERT_TRUE(title);
    const QRectF onCard = title->mapRectToItem(root, QRectF(0, 0, title->width(), title->height()));
    EXPECT_LE(onCard.right(), root->width() - 14 - 8 + 0.5) << "ends inside the card";
    EXPECT_TRUE(title->property("truncated").toBool());
    EXPECT_EQ(title->property("lineCount").toInt(), 1);
}

TEST(PhrasebookCardWindow, ItsViewLoadsWithoutAWarning) {
    kittest::Messages messages;
    {
        CardRig rig;
        ASSERT_TRUE(rig.card->show(law(true), {400, 300, 2, 18}));
        kittest::settle(3);
        QQuickItem* root = rig.card->window()->rootObject();
        ASSERT_TRUE(root);
        EXPECT_EQ(kittest::Scene::find(root, "card-title")->property("text").toString(), "Using Law");
    }
    QStringList views;
    for (const QString& m : messages.all())
        if (m.contains("/PhraseCard/qml/")) views << m;
    EXPECT_TRUE(views.isEmpty()) << views.join("\n").toStdString();
}

}  // namespace
}  // namespace moxel
