// The Write page over a real app model: its views load without a warning and pass qmllint, the
// heading, word count and buttons follow the draft, the margin tells readiness with its link and
// lists what was noticed, the sharing link follows the company, and the page looks as reviewed.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QDirIterator>
#include <QImage>
#include <QProcess>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlPropertyMap>
#include <QJSValue>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>
#include <functional>
#include <optional>

#include "CompanyPage/TemplateSharing.h"
#include "Kit/KitAppearance.h"
#include "Permissions/Permissions.h"
#include "Library/FileBytes.h"
#include "Write/ScratchpadDraft.h"
#include "Write/WritePageModel.h"
#include "Write/WritingMarks.h"
#include "support/ImageDifference.h"
#include "support/SourceTree.h"
#include "support/TemporaryFolder.h"
#include "Suggestion/GuessTip.h"

#include "write/WriteRig.h"

namespace moxel {
namespace {

using writetest::eventually;
using writetest::WriteRig;
using writetest::spelling;

bool visible(WriteRig& rig, const char* name) {
    QQuickItem* item = rig.item(name);
    return item && item->isVisible();
}

QString textOf(WriteRig& rig, const char* name) {
    QQuickItem* item = rig.item(name);
    return item ? item->property("text").toString() : QString();
}

TEST(WritePage, ItsViewsLoadWithoutAWarning) {
    kittest::Messages messages;
    {
        WriteRig rig;
        ASSERT_TRUE(rig.view());
        rig.type("Hello there");
        kittest::settle(10);
    }
    QStringList views;
    for (const QString& m : messages.all())
        if (m.contains("/Write/qml/") || m.contains("WritePage.qml") || m.contains("PracticeTextView")) views << m;
    EXPECT_TRUE(views.isEmpty()) << views.join("\n").toStdString();
}

TEST(WritePage, QmlLintFindsNothing) {
    QString lint = MOXEL_QMLLINT;
    if (!QFile::exists(lint)) GTEST_SKIP() << "qmllint is not installed";
    QStringList files{QString::fromStdString(moxel::test::sourceDir()) + "/AmberMoxel/MainView/qml/WritePage.qml"};
    QDirIterator it(QString::fromStdString(moxel::test::sourceDir()) + "/AmberMoxel/Write/qml", {"*.qml"}, QDir::Files);
    while (it.hasNext()) files << it.next();
    ASSERT_GE(files.size(), 7);
    QStringList args{"--import", "disable", "--type", "disable", "--unqualified", "disable",
                     "--property", "disable", "--compiler", "disable", "--alias", "disable"};
    QProcess process;
    process.start(lint, args + files);
    ASSERT_TRUE(process.waitForFinished(120000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardOutput().toStdString()
                                     << process.readAllStandardError().toStdString();
}

// The Write margin alone, over a map standing in for the page's model, in a window of its own.
struct MarginRig {
    bool ready = (kittest::kitApp(), true);  // the application and the kit, before the engine
    QQmlEngine engine;
    QQmlPropertyMap page;
    std::unique_ptr<QObject> made;
    QQuickWindow window;
    // Makes the margin once the map holds what the test gives it; null (and a failure) when it
    // does not load.
    QQuickItem* show() {
        QQmlComponent component(&engine, QUrl("qrc:/ambermoxel/Write/qml/WriteMargin.qml"));
        made.reset(component.create());
        auto* margin = qobject_cast<QQuickItem*>(made.get());
        EXPECT_TRUE(margin) << component.errorString().toStdString();
        if (!margin) return nullptr;
        margin->setParentItem(window.contentItem());
        window.resize(700, 760);
        window.show();
        margin->setProperty("pageModel", QVariant::fromValue<QObject*>(&page));
        return margin;
    }
};

// The favourite templates' line, "Type ; and a name, anywhere:", breaks between its words in a
// narrow margin instead of running past it.
TEST(WritePage, TheTemplatesLineBreaksInsideANarrowMargin) {
    MarginRig rig;
    QQmlPropertyMap& page = rig.page;
    page.insert("favourites", QVariantList{QVariantMap{{"trigger", "sig"}, {"label", "Signature"}}});
    page.insert("templatePrefix", ";");
    QQuickItem* margin = rig.show();
    ASSERT_TRUE(margin);
    margin->setHeight(700);
    for (double width : {260.0, 200.0, 170.0}) {
        SCOPED_TRACE(width);
        margin->setWidth(width);
        kittest::settle(3);
        rig.window.grabWindow();  // a frame: the positioners are laid out for the new width
        QQuickItem* block = kittest::Scene::find(margin, "margin-templates");
        ASSERT_TRUE(block && block->isVisible());
        std::function<void(QQuickItem*)> inside = [&](QQuickItem* item) {
            for (QQuickItem* child : item->childItems()) {
                if (!child->isVisible()) continue;
                if (child->property("text").isValid() && !child->property("text").toString().isEmpty()) {
                    const QRectF box = child->mapRectToItem(margin, QRectF(0, 0, child->width(), child->height()));
                    EXPECT_LE(box.right(), width) << child->property("text").toString().toStdString();
                }
                inside(child);
            }
        };
        inside(block);
    }
}

// A long status line (a download that failed, and why) reads whole in the margin, wrapping
// beside its dot instead of ending in "…"; a short one keeps its one line.
TEST(WritePage, TheStatusLineWrapsWholeInTheMargin) {
    MarginRig rig;
    QQmlPropertyMap& page = rig.page;
    page.insert("statusDot", "warning");
    QQuickItem* margin = rig.show();
    ASSERT_TRUE(margin);
    margin->setHeight(700);
    margin->setWidth(200);
    const struct {
        const char* text;
        bool wraps;
    } cases[] = {
        {"Ready", false},
        {"Couldn\u2019t download Quenta Pro: can\u2019t find the download server", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        page.insert("readiness", QString::fromUtf8(c.text));
        kittest::settle(3);
        rig.window.grabWindow();
        QQuickItem* line = kittest::Scene::find(margin, "margin-readiness");
        ASSERT_TRUE(line && line->isVisible());
        EXPECT_FALSE(line->property("truncated").toBool());
        EXPECT_EQ(line->property("lineCount").toInt() > 1, c.wraps);
        const QRectF box = line->mapRectToItem(margin, QRectF(0, 0, line->width(), line->height()));
        EXPECT_LE(box.right(), 200);
        // What follows the line stands below all of it.
        QQuickItem* status = kittest::Scene::find(margin, "margin-status");
        ASSERT_NE(status, nullptr);
        EXPECT_LE(box.bottom(), line->parentItem()->mapRectToItem(margin, QRectF(0, 0, 1, line->parentItem()->height())).bottom());
    }
}

// The notice row turns a spinner while its action runs and shows the warning once it failed; the
// templates' lines are read with the prefix in words, as its chip reads it.
TEST(WritePage, TheNoticeShowsItsStateAndTheTemplateLinesReadTheirPrefix) {
    MarginRig rig;
    QQmlPropertyMap& page = rig.page;
    page.insert("favourites", QVariantList{QVariantMap{{"trigger", "sig"}, {"label", "Signature"}}});
    page.insert("templatePrefix", ";");
    page.insert("notice", "Tidy Quotes is working on your selection");
    QQuickItem* margin = rig.show();
    ASSERT_TRUE(margin);
    margin->setSize(QSizeF(240, 700));
    for (bool busy : {true, false}) {
        SCOPED_TRACE(busy ? "running" : "failed");
        page.insert("noticeBusy", busy);
        kittest::settle(3);
        QQuickItem* spinner = kittest::Scene::find(margin, "margin-notice-spinner");
        QQuickItem* warning = kittest::Scene::find(margin, "margin-notice-warning");
        ASSERT_TRUE(spinner && warning);
        EXPECT_EQ(spinner->isVisible(), busy);
        EXPECT_EQ(warning->isVisible(), !busy);
    }
    const auto spoken = [&](QQuickItem* item) {
        QAccessibleInterface* element = item ? QAccessible::queryAccessibleInterface(item) : nullptr;
        return element ? element->text(QAccessible::Name) : QString();
    };
    EXPECT_EQ(spoken(kittest::Scene::find(margin, "margin-templates-how")), "Type semicolon and a name, anywhere");
    QQuickItem* block = kittest::Scene::find(margin, "margin-templates");
    ASSERT_NE(block, nullptr);
    QStringList rows;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        for (QQuickItem* child : item->childItems()) {
            if (spoken(child).contains("Signature")) rows << spoken(child);
            walk(child);
        }
    };
    walk(block);
    EXPECT_EQ(rows, QStringList{"Shortcut semicolon sig, Signature"});
}

TEST(WritePage, WordsAreThePiecesBetweenWhiteSpace) {
    const std::pair<const char*, int> cases[] = {
        {"", 0}, {"   \n\t ", 0}, {"one", 1}, {" one ", 1}, {"one two", 2}, {"one\ntwo\u00A0three", 3},
        {"it\u2019s a\u2003test", 3},
    };
    for (const auto& [text, words] : cases) EXPECT_EQ(WritePageModel::wordsIn(QString::fromUtf8(text)), words) << text;
}

TEST(WritePage, TheHeadingNamesTheDayInTheLocalesWords) {
    // 15 December 2026, midday UTC.
    const double day = 1797336000000.0;
    EXPECT_EQ(WritePageModel::headingFor(day, "en_GB").toStdString(), "Scratchpad \u00B7 Tuesday, 15 December");
    EXPECT_EQ(WritePageModel::headingFor(day, "en_US").toStdString(), "Scratchpad \u00B7 Tuesday, December 15");
    EXPECT_EQ(WritePageModel::headingFor(day, "de_DE").toStdString(), "Scratchpad \u00B7 Dienstag, 15. Dezember");
}

TEST(WritePage, TheHeaderFollowsTheDraft) {
    WriteRig rig;
    ASSERT_TRUE(rig.view());
    EXPECT_FALSE(visible(rig, "word-count"));
    EXPECT_FALSE(visible(rig, "clear"));
    EXPECT_TRUE(visible(rig, "suggest"));
    EXPECT_FALSE(rig.item("suggest")->isEnabled());  // no model, and nothing written
    rig.type("one");
    EXPECT_EQ(textOf(rig, "word-count"), "1 word");
    rig.type(" two");
    EXPECT_EQ(textOf(rig, "word-count"), "2 words");
    EXPECT_TRUE(visible(rig, "clear"));
    EXPECT_TRUE(rig.item("write-heading")->property("text").toString().startsWith("Scratchpad \u00B7 "));
    // Clear empties the scratchpad and the draft.
    QMetaObject::invokeMethod(rig.item("clear"), "clicked");
    EXPECT_EQ(rig.text(), "");
    EXPECT_EQ(rig.model->practiceDraft(), "");
    EXPECT_FALSE(visible(rig, "word-count"));
}

// Clear fades in with the first word and out with the last, taking no click while it goes (at
// once under Reduce Motion); the margin enters from the sheet's trailing edge.
TEST(WritePage, ClearFadesAndTheMarginEntersFromTheTrailingEdge) {
    for (bool reduceMotion : {false, true}) {
        SCOPED_TRACE(reduceMotion ? "reduce motion" : "motion");
        kittest::useLook(0, reduceMotion);
        WriteRig rig;
        ASSERT_TRUE(rig.view());
        QQuickItem* clear = rig.item("clear");
        ASSERT_NE(clear, nullptr);
        EXPECT_FALSE(clear->isVisible());
        rig.type("one");
        EXPECT_TRUE(clear->isVisible());
        EXPECT_TRUE(clear->isEnabled());
        if (reduceMotion) EXPECT_EQ(clear->opacity(), 1);
        else EXPECT_LT(clear->opacity(), 1);
        EXPECT_TRUE(QTest::qWaitFor([&] { return clear->opacity() == 1; }, 3000));
        for (int i = 0; i < 3; ++i) rig.backspace();
        EXPECT_FALSE(clear->isEnabled());
        EXPECT_EQ(clear->isVisible(), !reduceMotion);  // still fading out
        EXPECT_TRUE(QTest::qWaitFor([&] { return !clear->isVisible(); }, 3000));

        QQuickItem* entry = rig.item("margin-entry");
        ASSERT_NE(entry, nullptr);
        EXPECT_TRUE(entry->property("fromTrailing").toBool());
        QQuickItem* margin = rig.item("write-margin");
        ASSERT_NE(margin, nullptr);
        EXPECT_TRUE(entry->isAncestorOf(margin));
        EXPECT_EQ(margin->mapToItem(entry, QPointF(0, 0)).x(), 0) << "in its place once entered";
    }
    kittest::useLook(0);
}

// Clear empties the scratchpad as an edit of its own: the editor's undo brings the text back.
TEST(WritePage, ClearIsAnEditUndoTakesBack) {
    WriteRig rig;
    ASSERT_TRUE(rig.view());
    rig.type("one two");
    QMetaObject::invokeMethod(rig.item("clear"), "clicked");
    ASSERT_EQ(rig.text(), "");
    ASSERT_EQ(rig.model->practiceDraft(), "");
    rig.key(Qt::Key_Z, {}, Qt::ControlModifier);
    EXPECT_EQ(rig.text(), "one two");
    EXPECT_EQ(rig.model->practiceDraft(), "one two");
    EXPECT_TRUE(visible(rig, "clear"));
}

// The scratchpad's text is there again when the program starts after a quit: written whole a
// moment after the last change, and at the quit what was typed after that. A scratchpad left
// empty starts empty.
TEST(WritePage, TheScratchpadKeepsItsTextAcrossAQuit) {
    test::TemporaryFolder storage;
    const auto kept = [&] { return FileBytes::read(storage.path() / ScratchpadDraft::fileName); };
    {
        WriteRig rig({}, storage.path());
        ASSERT_TRUE(rig.view());
        EXPECT_EQ(rig.text(), "");
        rig.type("Dear Sam,\nthanks");
        ASSERT_TRUE(eventually([&] { return kept() == std::optional<std::string>("Dear Sam,\nthanks"); }))
            << kept().value_or("<no file>");
        rig.type(" again");
    }
    EXPECT_EQ(kept(), std::optional<std::string>("Dear Sam,\nthanks again"));
    {
        WriteRig rig({}, storage.path());
        ASSERT_TRUE(rig.view());
        EXPECT_EQ(rig.text(), "Dear Sam,\nthanks again");
        EXPECT_EQ(rig.model->practiceDraft(), "Dear Sam,\nthanks again");
        QMetaObject::invokeMethod(rig.item("clear"), "clicked");
    }
    {
        WriteRig rig({}, storage.path());
        ASSERT_TRUE(rig.view());
        EXPECT_EQ(rig.text(), "");
        EXPECT_EQ(rig.model->practiceDraft(), "");
    }
}

TEST(WritePage, SuggestAsksTheModelOnlyWhenItCanAnswer) {
    WriteRig rig({" flowers."});
    ASSERT_TRUE(eventually([&] { return rig.model->inference().ready(); }));
    auto* suggest = rig.item("suggest");
    ASSERT_TRUE(suggest);
    EXPECT_FALSE(suggest->isEnabled());  // an empty draft
    rig.type("  ");
    EXPECT_TRUE(suggest->isEnabled());   // spaces are not empty
    rig.model->setPaused(true);
    EXPECT_FALSE(suggest->isEnabled());
    rig.model->setPaused(false);
    rig.model->setPracticeDraft("Spring brings");
    QMetaObject::invokeMethod(suggest, "clicked");
    ASSERT_TRUE(eventually([&] { return rig.view()->hasGuess(); }));
    EXPECT_EQ(rig.view()->guessText(), " flowers.");
    // The margin names the model that answered, with its latency once measured.
    EXPECT_TRUE(visible(rig, "margin-model"));
    EXPECT_TRUE(textOf(rig, "margin-model").contains("moxel-writer")) << textOf(rig, "margin-model").toStdString();
}

// In the user's first week the scratchpad's first grey guess brings the tip that explains it:
// under the guess with its arrow over the guess's start, naming the user's keys. Taking a guess
// ends it for good, and so does its close button; out of the first week it never shows.
TEST(WritePage, TheFirstWeeksTipPointsAtTheGuessUntilItIsTakenOrClosed) {
    enum class End { taken, closed, notFirstWeek };
    for (End end : {End::taken, End::closed, End::notFirstWeek}) {
        SCOPED_TRACE(int(end));
        GuessTip::resetTakenForTests();
        WriteRig rig({" flowers in the garden."});
        ASSERT_TRUE(eventually([&] { return rig.model->inference().ready(); }));
        rig.model->guessTip().setInFirstWeek(end != End::notFirstWeek);
        QQuickItem* tip = rig.item("guess-tip");
        ASSERT_NE(tip, nullptr);
        const auto card = [&] { return tip->property("item").value<QQuickItem*>(); };
        EXPECT_EQ(card(), nullptr);  // no guess yet
        rig.type("Spring brings");
        QMetaObject::invokeMethod(rig.item("suggest"), "clicked");
        ASSERT_TRUE(eventually([&] { return rig.view()->hasGuess(); }));
        kittest::settle(3);
        if (end == End::notFirstWeek) {
            EXPECT_EQ(card(), nullptr);
            continue;
        }
        ASSERT_NE(card(), nullptr);
        EXPECT_TRUE(card()->isVisible());
        QQuickItem* message = kittest::Scene::find(card(), "tipMessage");
        ASSERT_NE(message, nullptr);
        EXPECT_TRUE(message->property("text").toString().contains("Tab")) << message->property("text").toString().toStdString();
        EXPECT_TRUE(message->property("text").toString().contains("Ctrl+F")) << message->property("text").toString().toStdString();
        // Below the guess (the scratchpad has room under its first line), its arrow over the guess.
        const QRectF guess = rig.view()->mapRectToScene(rig.view()->guessArea());
        QQuickItem* content = kittest::Scene::find(card(), "tipContent");
        ASSERT_NE(content, nullptr);
        const QRectF face = content->mapRectToScene(QRectF(0, 0, content->width(), content->height()));
        EXPECT_TRUE(card()->property("pointsUp").toBool());
        EXPECT_GE(face.top(), guess.bottom());
        EXPECT_NEAR(face.left() + card()->property("arrowX").toDouble(), guess.left() + 8, 1);
        if (end == End::taken) {
            rig.tab();
            EXPECT_TRUE(rig.text().startsWith("Spring brings flowers")) << rig.text().toStdString();
        } else {
            QMetaObject::invokeMethod(card(), "close");
        }
        EXPECT_TRUE(eventually([&] { return card() == nullptr; }));
        EXPECT_FALSE(rig.model->guessTip().shouldDisplay());
        // A later guess brings it no more.
        rig.type(" and");
        QMetaObject::invokeMethod(rig.item("suggest"), "clicked");
        ASSERT_TRUE(eventually([&] { return rig.view()->hasGuess(); }));
        kittest::settle(3);
        EXPECT_EQ(card(), nullptr);
    }
}

// Where the scratchpad says its grey guess is, in its own coordinates: none when it says none.
std::optional<QRectF> publishedGuess(QQuickItem* pad) {
    QVariant v = pad->property("guessFrame");
    if (v.metaType() == QMetaType::fromType<QJSValue>()) v = v.value<QJSValue>().toVariant();
    if (v.metaType() != QMetaType::fromType<QRectF>()) return std::nullopt;
    return v.toRectF();
}

// A turn of the mouse wheel over the scratchpad (positive: towards the top of the text).
void turnWheel(WriteRig& rig, QQuickItem* pad, int notches) {
    const QPointF at = pad->mapToScene(QPointF(pad->width() / 2, pad->height() / 2));
    QWheelEvent wheel(at, rig.quick->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(rig.quick, &wheel);
    kittest::settle(3);
}

// The scratchpad tells where its guess is on screen after every scroll and resize, and tells
// nothing while the guess lies out of sight; the first-week tip follows the guess it tells, and
// stays against the last place told while the guess is out of sight.
TEST(WritePage, TheGuessItsFrameAndTheTipFollowTheScratchpadsScroll) {
    GuessTip::resetTakenForTests();
    WriteRig rig({" flowers in the garden."});
    ASSERT_TRUE(eventually([&] { return rig.model->inference().ready(); }));
    rig.model->guessTip().setInFirstWeek(true);
    QQuickItem* pad = rig.item("scratchpad-pad");
    QQuickItem* tip = rig.item("guess-tip");
    ASSERT_NE(pad, nullptr);
    ASSERT_NE(tip, nullptr);
    // Ten lines, the line to be continued, thirty more: the caret put back after the eleventh
    // brings that line to the top of what is shown.
    const QString before = QString("Line\n").repeated(10) + "Spring brings";
    rig.paste(before + QString("\n").repeated(30));
    ASSERT_GT(pad->property("contentY").toDouble(), 0);
    rig.editor()->setProperty("cursorPosition", int(before.size()));
    kittest::settle(3);
    QMetaObject::invokeMethod(rig.item("suggest"), "clicked");
    ASSERT_TRUE(eventually([&] { return rig.view()->hasGuess() && publishedGuess(pad).has_value(); }));
    kittest::settle(3);
    const auto card = [&] { return tip->property("item").value<QQuickItem*>(); };
    const auto face = [&]() -> QRectF {
        QQuickItem* content = card() ? kittest::Scene::find(card(), "tipContent") : nullptr;
        return content ? content->mapRectToScene(QRectF(0, 0, content->width(), content->height())) : QRectF();
    };
    ASSERT_FALSE(face().isEmpty());
    QSignalSpy told(pad, SIGNAL(guessFrameChanged()));
    const int fullHeight = rig.quick->height();
    struct Step {
        const char* name;
        std::function<void()> act;
        bool shown;  // the guess lies in what the scratchpad shows
    } steps[] = {
        {"two notches up", [&] { turnWheel(rig, pad, 2); }, true},
        {"one notch down", [&] { turnWheel(rig, pad, -1); }, true},
        {"a window too short for it",
         [&] {
             // The scratchpad ends 10 points above where the guess starts.
             const double top = rig.view()->mapRectToItem(pad, rig.view()->guessArea()).top();
             rig.quick->resize(rig.quick->width(), fullHeight - int(pad->height() - top) - 10);
         },
         false},
        {"the window as it was", [&] { rig.quick->resize(rig.quick->width(), fullHeight); }, true},
        {"down until above the top", [&] { turnWheel(rig, pad, -3); }, false},
        {"down once more", [&] { turnWheel(rig, pad, -1); }, false},
        {"back up", [&] { turnWheel(rig, pad, 4); }, true},
    };
    std::optional<QRectF> last = publishedGuess(pad);
    QRectF anchor = *last;  // the last place told
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        const double scrolled = pad->property("contentY").toDouble();
        told.clear();
        step.act();
        kittest::settle(3);
        // The guess as drawn, in the scratchpad's coordinates.
        const QRectF drawn = rig.view()->mapRectToItem(pad, rig.view()->guessArea());
        ASSERT_TRUE(rig.view()->hasGuess());
        ASSERT_EQ(drawn.intersects(QRectF(0, 0, pad->width(), pad->height())), step.shown) << "the step moved the guess elsewhere";
        const std::optional<QRectF> now = publishedGuess(pad);
        if (!step.shown) {
            EXPECT_FALSE(now.has_value());
            // Told once that it went, and no more while it stays away.
            EXPECT_EQ(told.count(), last.has_value() ? 1 : 0);
        } else {
            ASSERT_TRUE(now.has_value());
            EXPECT_NEAR(now->x(), drawn.x(), 0.01);
            EXPECT_NEAR(now->y(), drawn.y(), 0.01);
            EXPECT_NEAR(now->width(), drawn.width(), 0.01);
            EXPECT_NEAR(now->height(), drawn.height(), 0.01);
            const double by = scrolled - pad->property("contentY").toDouble();
            if (last && by != 0) EXPECT_NEAR(now->y() - last->y(), by, 0.01);  // moved by the scroll
            anchor = *now;
        }
        // The tip against the last place told: its arrow over the guess's start, the card above
        // or below it.
        ASSERT_NE(card(), nullptr);
        const QRectF guess = pad->mapRectToScene(anchor);
        const QRectF f = face();
        EXPECT_NEAR(f.left() + card()->property("arrowX").toDouble(), guess.left() + 8, 1);
        if (card()->property("pointsUp").toBool())
            EXPECT_GE(f.top(), guess.bottom());
        else
            EXPECT_LE(f.bottom(), guess.top());
        last = now;
    }
}

TEST(WritePage, TheStatusLinkLeadsToTheNextStep) {
    using Status = MoxelStatus;
    using Need = AccessNeed;
    struct Case {
        Status status;
        std::optional<Need> need;
        const char* title;  // "" none
        std::optional<MainTab> tab;
    } cases[] = {
        {Status::ready, std::nullopt, "", std::nullopt},
        {Status::loading, std::nullopt, "", std::nullopt},
        {Status::paused, std::nullopt, "", std::nullopt},
        {Status::checking, Need::allowAccessibility, "", std::nullopt},
        {Status::noModel, std::nullopt, "Choose a model", MainTab::addOns},
        {Status::noAccess, std::nullopt, "Allow Accessibility", MainTab::settings},
        {Status::noScreen, std::nullopt, "Allow screen reading", MainTab::settings},
        {Status::noAccess, Need::reopenForKeyboard, "Reopen Amber Moxel", std::nullopt},
        {Status::noScreen, Need::allowScreenRecording, "Allow screen reading", MainTab::settings},
        {Status::noScreen, Need::reopenForScreenRecording, "Reopen Amber Moxel", std::nullopt},
    };
    for (const auto& c : cases) {
        auto link = WritePageModel::linkFor(c.status, c.need);
        EXPECT_EQ(link ? link->title : "", c.title) << moxel::rawValue(c.status);
        if (!link) continue;
        EXPECT_EQ(link->destination ? std::optional(link->destination->tab) : std::nullopt, c.tab) << moxel::rawValue(c.status);
    }
    EXPECT_EQ(std::string(WritePageModel::dotFor(Status::ready)), "successDot");
    EXPECT_EQ(std::string(WritePageModel::dotFor(Status::downloading)), "copper");
    EXPECT_EQ(std::string(WritePageModel::dotFor(Status::noModel)), "warning");

    // A fresh store has no model: the margin asks for one and its link opens the Model page.
    WriteRig rig;
    ASSERT_TRUE(visible(rig, "choose-model"));
    QMetaObject::invokeMethod(rig.item("choose-model"), "clicked");
    EXPECT_EQ(rig.model->tab(), MainTab::addOns);
}

TEST(WritePage, TheMarginListsFourNotesAndCountsTheRest) {
    WriteRig rig;
    auto* marks = qobject_cast<WritingMarks*>(rig.view()->marksObject());
    ASSERT_TRUE(marks);
    rig.view()->checkers = [](const std::string& text) {
        std::vector<InlineFinding> out;
        for (size_t at = text.find("xx"); at != std::string::npos; at = text.find("xx", at + 2))
            out.push_back(spelling(int64_t(at), int64_t(at + 2), {"ox"}));
        return out;
    };
    struct Case {
        const char* text;
        int listed;
        QString label;
        bool more;
    } cases[] = {
        {"no marks here", 0, "", false},
        {"xx xx xx xx", 4, "MOXEL NOTICED \u00B7 4", false},
        {"xx xx xx xx xx", 4, "MOXEL NOTICED \u00B7 5", true},
    };
    for (const auto& c : cases) {
        rig.model->setPracticeDraft(c.text);
        ASSERT_TRUE(eventually([&] { return !rig.view()->findingsPending(); }));
        kittest::settle();
        EXPECT_EQ(int(marks->notes().size()), std::min(5, c.listed + (c.more ? 1 : 0))) << c.text;
        EXPECT_EQ(visible(rig, "margin-noticed"), c.listed > 0) << c.text;
        if (c.listed == 0) continue;
        auto* label = rig.item("noticed-label");
        ASSERT_TRUE(label);
        EXPECT_EQ(label->childItems().first()->property("text").toString(), c.label) << c.text;
        EXPECT_EQ(visible(rig, "noticed-more"), c.more) << c.text;
        if (c.more) EXPECT_EQ(textOf(rig, "noticed-more"), "and 1 more in the writing");
    }
    // Pointing at a note lights its mark; a click applies its fix in the scratchpad.
    rig.model->setPracticeDraft("an xx here");
    ASSERT_TRUE(eventually([&] { return !rig.view()->findingsPending(); }));
    marks->takeNote("spelling:3:5");
    EXPECT_EQ(rig.text(), "an ox here");
}

TEST(WritePage, SharingIsProposedOnlyWhereTheCompanyAllowsOwnTemplates) {
    CompanyPolicy closed;
    closed.personalTemplates = false;
    struct Case {
        const char* name;
        std::optional<CompanyMembership> company;
        std::optional<std::string> mostUsed;
        std::optional<std::string> proposed;
    } cases[] = {
        {"no company", std::nullopt, "t1", std::nullopt},
        {"a company without a name", CompanyMembership{"lid", std::nullopt, std::nullopt}, "t1", std::nullopt},
        {"no own template used", CompanyMembership{"lid", "Acme", std::nullopt}, std::nullopt, std::nullopt},
        {"an open company", CompanyMembership{"lid", "Acme", std::nullopt}, "t1", "Acme"},
        {"own templates allowed", CompanyMembership{"lid", "Acme", CompanyPolicy::open()}, "t1", "Acme"},
        {"own templates kept off", CompanyMembership{"lid", "Acme", closed}, "t1", std::nullopt},
    };
    for (const auto& c : cases) {
        auto s = TemplateSharing::proposed(c.company, c.mostUsed);
        EXPECT_EQ(s ? std::optional(s->company) : std::nullopt, c.proposed) << c.name;
        if (!s) continue;
        ASSERT_TRUE(s->destination.templates) << c.name;
        EXPECT_EQ(s->destination.tab, MainTab::templates);
        EXPECT_EQ(s->destination.templates->templateID, c.mostUsed);
        EXPECT_TRUE(s->destination.templates->sharing);
    }
}

TEST(WritePage, KeysListTheAcceptKeysAndEscape) {
    WriteRig rig;
    auto* keys = rig.item("margin-keys");
    ASSERT_TRUE(keys);
    QStringList words;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        for (QQuickItem* child : item->childItems()) {
            // The drawn words (a label placed optically holds them in a text of its own).
            QString t = child->inherits("QQuickText") ? child->property("text").toString() : QString();
            if (t == "next word" || t == "all of it" || t == "on a selection" || t == "not now") words << t;
            walk(child);
        }
    };
    walk(keys);
    EXPECT_EQ(words, (QStringList{"next word", "all of it", "not now"}));  // no selection action installed

    // Each row is read by the words its caps show, not by the names of the keys' glyphs.
    QStringList read;
    std::function<void(QQuickItem*)> rows = [&](QQuickItem* item) {
        for (QQuickItem* child : item->childItems()) {
            const QString name = child->property("modelData").isValid()
                                     ? QAccessible::queryAccessibleInterface(child)->text(QAccessible::Name)
                                     : QString();
            if (!name.isEmpty()) read << name;
            else rows(child);
        }
    };
    rows(keys);
    EXPECT_EQ(read.join(" | ").toStdString(), "Tab, next word | Ctrl+F, all of it | Esc, not now");
}

void useLook(bool dark) {
    DesktopLook look;
    look.dark = dark;
    look.reduceMotion = true;
    KitAppearance::shared().setDesktop(look);
}

// The page empty and marked, light and dark, against the reviewed pictures
// (MOXEL_UPDATE_REFERENCES=1 writes them afresh, to be looked at before they are kept).
TEST(WriteLook, ThePageLooksAsReviewed) {
    for (bool dark : {false, true}) {
        useLook(dark);
        WriteRig rig;
        ASSERT_TRUE(rig.view());
        rig.quick->resize(1100, 720);
        rig.view()->checkers = [](const std::string& text) {
            std::vector<InlineFinding> out;
            if (auto at = text.find("recieve"); at != std::string::npos)
                out.push_back(spelling(int64_t(at), int64_t(at + 7), {"receive"}));
            if (auto at = text.find("alot"); at != std::string::npos)
                out.push_back(InlineFinding::make(InlineFinding::Kind::grammar, int64_t(at), int64_t(at + 4),
                                                  "Two words.", {"a lot"}, std::nullopt, false, true, std::nullopt));
            return out;
        };
        std::vector<std::pair<QString, QImage>> shots;
        // The heading names today: the pictures name one day.
        rig.item("write-heading")->setProperty("text", QStringLiteral("Scratchpad \u00B7 Tuesday, December 15"));
        kittest::settle(20);
        shots.emplace_back(QString("write-empty-%1.png").arg(dark ? "dark" : "light"),
                           rig.quick->grabWindow().convertToFormat(QImage::Format_RGB32));
        rig.model->setPracticeDraft("Thanks alot for the flowers.\n\nI will recieve them on Tuesday.");
        ASSERT_TRUE(eventually([&] { return !rig.view()->findingsPending(); }));
        kittest::settle(20);
        shots.emplace_back(QString("write-marked-%1.png").arg(dark ? "dark" : "light"),
                           rig.quick->grabWindow().convertToFormat(QImage::Format_RGB32));
        // A click on the misspelt word's mark: its card under the word.
        ASSERT_TRUE(rig.view()->openCard("spelling:37:44"));
        kittest::settle(20);
        shots.emplace_back(QString("write-card-%1.png").arg(dark ? "dark" : "light"),
                           rig.quick->grabWindow().convertToFormat(QImage::Format_RGB32));
        rig.view()->closeMark();
        // The show key held: a light behind every mark.
        ASSERT_TRUE(rig.view()->light(true));
        kittest::settle(20);
        shots.emplace_back(QString("write-lit-%1.png").arg(dark ? "dark" : "light"),
                           rig.quick->grabWindow().convertToFormat(QImage::Format_RGB32));
        rig.view()->light(false);
        // The margin full: a failed action's notice and more marks than it lists.
        rig.model->setActionNotice(ActionNotice{"Shorten failed", false});
        rig.model->setPracticeDraft(
            "Thanks alot for the flowers.\n\nI will recieve them on Tuesday, and recieve the vase, "
            "and recieve the card, and recieve the ribbon, and recieve the box.");
        rig.view()->checkers = [](const std::string& text) {
            std::vector<InlineFinding> out;
            for (size_t at = text.find("recieve"); at != std::string::npos; at = text.find("recieve", at + 1))
                out.push_back(spelling(int64_t(at), int64_t(at + 7), {"receive"}));
            return out;
        };
        rig.view()->refreshFindings();
        ASSERT_TRUE(eventually([&] { return !rig.view()->findingsPending(); }));
        kittest::settle(20);
        shots.emplace_back(QString("write-margin-full-%1.png").arg(dark ? "dark" : "light"),
                           rig.quick->grabWindow().convertToFormat(QImage::Format_RGB32));
        for (const auto& [file, shot] : shots) {
            ASSERT_FALSE(shot.isNull()) << file.toStdString();
            const QString path = QString(MOXEL_WRITE_REFERENCES) + "/" + file;
            EXPECT_TRUE(testing::looksAsReviewed(shot, path));
        }
    }
    useLook(false);
}

// The Write tab's controls take the keyboard in reading order: Clear, the scratchpad, the margin's
// links. Tab reaches the scratchpad, where a Tab or Shift+Tab with no grey text to take types
// nothing and stays (it is the key that takes suggestions); Ctrl+Tab moves on from it and
// Ctrl+Shift+Tab back, and the margin's Shift+Tab comes back to it.
TEST(WritePage, TabReachesTheScratchpadAndCtrlTabLeavesIt) {
    kittest::Messages messages;
    writetest::WriteRig rig;
    rig.type("Hello there");
    auto press = [&](int key, Qt::KeyboardModifiers mods) {
        const QString text = key == Qt::Key_Tab || key == Qt::Key_Backtab ? QStringLiteral("\t") : QString();
        QKeyEvent down(QEvent::KeyPress, key, mods, text);
        QCoreApplication::sendEvent(rig.quick, &down);
        QKeyEvent up(QEvent::KeyRelease, key, mods, text);
        QCoreApplication::sendEvent(rig.quick, &up);
        kittest::settle(3);
    };
    auto focused = [&] {
        QQuickItem* item = rig.quick->activeFocusItem();
        return item ? item->objectName() : QStringLiteral("nothing");
    };
    QQuickItem* clear = rig.item("clear");
    ASSERT_TRUE(clear && clear->isVisible());
    clear->forceActiveFocus();
    struct Step {
        const char* keys;
        int key;
        Qt::KeyboardModifiers mods;
        const char* then;
    };
    const Step steps[] = {
        {"Tab from Clear", Qt::Key_Tab, Qt::NoModifier, "scratchpad"},
        {"Tab in the scratchpad", Qt::Key_Tab, Qt::NoModifier, "scratchpad"},
        {"Shift+Tab in the scratchpad", Qt::Key_Backtab, Qt::ShiftModifier, "scratchpad"},
        {"Ctrl+Tab", Qt::Key_Tab, Qt::ControlModifier, "choose-model"},
        {"Shift+Tab from the margin", Qt::Key_Backtab, Qt::ShiftModifier, "scratchpad"},
        {"Ctrl+Shift+Tab", Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier, "clear"},
    };
    for (const Step& step : steps) {
        press(step.key, step.mods);
        EXPECT_EQ(focused().toStdString(), step.then) << step.keys;
    }
    EXPECT_EQ(rig.text(), "Hello there");
    QStringList views;
    for (const QString& m : messages.all())
        if (m.contains("/Write/qml/") || m.contains("WritePage.qml") || m.contains("PracticeTextView")) views << m;
    EXPECT_TRUE(views.isEmpty()) << views.join("\n").toStdString();
}

}  // namespace
}  // namespace moxel
