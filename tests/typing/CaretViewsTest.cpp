// The caret spinner and the first-week guess tip: shown and hidden at the caret, and every
// view of theirs loads.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>

#include "Design/Motion.h"
#include "Platform/MemoryPreferences.h"
#include "QtTypingApp.h"
#include "Extensions/CommandSpinner.h"
#include "Platform/MainQueue.h"
#include "Suggestion/CaretSpinner.h"
#include "Suggestion/GuessTip.h"

namespace moxel {
namespace {

// A function-local static, so the returned reference stays valid for every test that passes it on.
const FixedScreens& screens() {
    static FixedScreens s({ScreenInfo{{0, 0, 1280, 1024}, {0, 0, 1280, 1024}, 1}});
    return s;
}

TEST(CaretViews, EveryViewLoads) {
    testing::typingQtApp();
    auto preferences = std::make_shared<MemoryPreferences>();
    GuessTip tip(preferences);
    tip.setKeys("Tab", "Return");
    int loaded = 0;
    // Walks the compiled-in resources instead of a list of names, so a view added to the folder is
    // covered without touching this test.
    QDirIterator it(":/ambermoxel/Suggestion/qml", {"*.qml"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QString path = it.next();
        // The views must also load where no "tip" has been set, so their bindings have to cope
        // with its absence.
        for (bool withTip : {false, true}) {
            // A new engine for each load, since a context property set on a shared one would still
            // be there for the next view. The object is declared after the engine and so is
            // destroyed before it.
            QQmlEngine engine;
            if (withTip) engine.rootContext()->setContextProperty("tip", &tip);
            QQmlComponent component(&engine, QUrl("qrc" + path));
            std::unique_ptr<QObject> object(component.create());
            EXPECT_TRUE(object) << path.toStdString() << ": " << component.errorString().toStdString();
        }
        ++loaded;
    }
    // Without this a wrong or empty resource folder would pass, as the loop would simply not run.
    EXPECT_GE(loaded, 2);
}

TEST(CaretSpinner, MarkSize) {
    struct Case {
        double caret, side;
    };
    // The side is 0.8 of the caret's height, held between 11 and 18: 16 gives 12.8, while 10 would
    // give 8 and is raised to 11, and 40 would give 32 and is cut to 18.
    for (auto c : {Case{0, 11}, Case{10, 11}, Case{16, 12.8}, Case{20, 16}, Case{40, 18}})
        EXPECT_DOUBLE_EQ(CaretSpinner::side(c.caret), c.side) << c.caret;
}

TEST(CaretSpinner, ShownAndHiddenAtAnotherApplicationsCaret) {
    testing::typingQtApp();
    CaretSpinner spinner;
    ASSERT_TRUE(spinner.mark());
    spinner.hide();  // nothing shown: safe
    EXPECT_FALSE(spinner.isShowing());

    spinner.show(Rect{300, 400, 2, 20});
    EXPECT_TRUE(spinner.isShowing());
    EXPECT_TRUE(spinner.panel()->isVisible());
    // A caret 20 high gives a side of 16. The mark stands 2 to the right of the caret, 300 + 2 + 2
    // = 304, and is centred on its height, 400 + 10 - 8 = 402.
    EXPECT_EQ(spinner.panel()->geometry(), QRect(304, 402, 16, 16));
    // The panel floats over another application: clicks must pass through it and the keyboard
    // focus must stay where the user is typing.
    EXPECT_TRUE(spinner.panel()->flags() & Qt::WindowTransparentForInput);
    EXPECT_TRUE(spinner.panel()->flags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_EQ(spinner.mark()->parentItem(), spinner.panel()->contentItem());
    EXPECT_EQ(spinner.mark()->size(), QSizeF(16, 16));
    EXPECT_TRUE(spinner.mark()->property("spinning").toBool());
    EXPECT_FALSE(spinner.mark()->property("reduceMotion").toBool());
    // No compositor here: the window is cut to the ring the arc turns on, the ring drawn whole, so
    // no dark square stands at the caret.
    const QRegion cut = spinner.panel()->mask();
    EXPECT_FALSE(cut.isEmpty()) << "the spinner's window is not cut to its ring";
    EXPECT_TRUE(cut.contains(QPoint(8, 3))) << "on the ring";
    EXPECT_FALSE(cut.contains(QPoint(8, 8))) << "the ring's middle";
    EXPECT_FALSE(cut.contains(QPoint(0, 0))) << "a corner";
    EXPECT_TRUE(spinner.mark()->property("solid").toBool());

    spinner.hide();
    EXPECT_FALSE(spinner.isShowing());
    EXPECT_FALSE(spinner.panel()->isVisible());
    // Hiding also takes the mark out of its parent and stops its turning, so it is free to be
    // placed in another view or window next time.
    EXPECT_FALSE(spinner.mark()->parentItem());
    EXPECT_FALSE(spinner.mark()->property("spinning").toBool());

    // This setting is shared by the whole process, so it is put back below; left on, it would
    // change the spinners of later tests.
    Motion::setReduceMotion(true);
    spinner.show(Rect{10, 10, 1, 8});
    EXPECT_TRUE(spinner.mark()->property("reduceMotion").toBool());  // the arc stays still
    // The caret is only 8 high, so the side is the minimum 11. x is 10 + 1 + 2 = 13, and y is 10 +
    // 4 - 5.5 = 8.5, rounded to 9.
    EXPECT_EQ(spinner.panel()->geometry(), QRect(13, 9, 11, 11));
    Motion::setReduceMotion(false);
    spinner.hide();
}

// A command run in an own editor shows its spinner inside the editor's view (it goes with the view
// when it scrolls); another application's, or an editor whose view is gone, at the screen caret.
TEST(CommandSpinner, AnOwnEditorsSpinnerStandsInsideItsView) {
    testing::typingQtApp();
    QQuickView view;
    QQmlComponent component(view.engine());
    component.setData("import QtQuick\nTextEdit { width: 400; height: 100; font.pixelSize: 16; text: 'hello world' }",
                      QUrl());
    auto* editor = qobject_cast<QQuickItem*>(component.create());
    ASSERT_TRUE(editor) << component.errorString().toStdString();
    view.setContent(QUrl(), &component, editor);
    view.resize(400, 100);
    // The test keeps no handle on the queue, so what is checked below has to happen within the
    // calls themselves.
    CommandSpinner spinner(std::make_shared<ManualMainQueue>());
    const Rect caret{300, 400, 2, 20};

    // The caret goes along with the editor as the place to fall back on. The number returned
    // identifies this command and is what close() needs.
    const int inView = spinner.open(editor, caret);
    spinner.set(true);
    ASSERT_TRUE(spinner.caretSpinner());
    EXPECT_TRUE(spinner.loading());
    // The mark becomes a child item of the editor, which is what makes it scroll along; the
    // separate window stays hidden.
    EXPECT_EQ(spinner.caretSpinner()->mark()->parentItem(), editor);
    EXPECT_FALSE(spinner.caretSpinner()->panel()->isVisible());
    spinner.close(inView);
    // Closing the command ends its loading state too, without a set(false) before it.
    EXPECT_FALSE(spinner.loading());

    // Opened without an editor, so the window at the screen caret is used. This command is not
    // closed before the next one opens.
    spinner.open(caret);
    spinner.set(true);
    EXPECT_TRUE(spinner.caretSpinner()->panel()->isVisible());
    EXPECT_EQ(spinner.caretSpinner()->mark()->parentItem(), spinner.caretSpinner()->panel()->contentItem());

    auto* gone = new QQuickItem;
    const int goneView = spinner.open(gone, caret);
    // The view dies between open() and set(), as when an editor is closed while its command runs.
    // Whether it still exists must therefore be checked when the spinner is shown; a plain stored
    // pointer would dangle.
    delete gone;
    spinner.set(true);
    EXPECT_TRUE(spinner.caretSpinner()->panel()->isVisible()) << "a view that is gone gives the screen caret";
    spinner.close(goneView);
}

TEST(CaretSpinner, ShownInsideOurOwnTextView) {
    testing::typingQtApp();
    QQuickView view;
    view.setResizeMode(QQuickView::SizeRootObjectToView);
    QQmlComponent component(view.engine());
    // The editor sits inside a root item and is looked up by its objectName, so the view's root
    // and the text view are different items here.
    component.setData("import QtQuick\nItem { width: 400; height: 100\n"
                      "TextEdit { objectName: 'editor'; width: 400; height: 100; font.pixelSize: 16;"
                      " text: 'hello world' } }",
                      QUrl());
    auto* root = qobject_cast<QQuickItem*>(component.create());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    view.setContent(QUrl(), &component, root);
    view.resize(400, 100);
    auto* editor = root->findChild<QQuickItem*>("editor");
    ASSERT_TRUE(editor);
    // Puts the caret right after "hello". With no selection selectionStart equals the caret's
    // position, so the next check confirms the move before anything is measured from it.
    editor->setProperty("cursorPosition", 5);
    ASSERT_EQ(editor->property("selectionStart").toInt(), 5);

    CaretSpinner spinner;
    // A view that is in no window takes no spinner.
    QQuickItem detached;
    EXPECT_FALSE(spinner.show(&detached));

    ASSERT_TRUE(spinner.show(editor));
    EXPECT_TRUE(spinner.isShowing());
    EXPECT_FALSE(spinner.panel()->isVisible());
    EXPECT_EQ(spinner.mark()->parentItem(), editor);
    QRectF caret;
    // Asks the editor itself where position 5 lies. The rectangle is in the editor's coordinates,
    // as is the mark's position now that the editor is its parent.
    QMetaObject::invokeMethod(editor, "positionToRectangle", Q_RETURN_ARG(QRectF, caret), Q_ARG(int, 5));
    double side = CaretSpinner::side(caret.height());
    // The same placing as on the screen: 2 to the right of the caret and centred on its height,
    // but with fractions kept instead of whole pixels.
    EXPECT_DOUBLE_EQ(spinner.mark()->x(), caret.right() + 2);
    EXPECT_DOUBLE_EQ(spinner.mark()->y(), caret.center().y() - side / 2);

    // After a range: beside its last character.
    ASSERT_TRUE(spinner.show(editor, UTF16Range{6, 5}));
    QRectF last;
    QMetaObject::invokeMethod(editor, "positionToRectangle", Q_RETURN_ARG(QRectF, last), Q_ARG(int, 11));
    EXPECT_NEAR(spinner.mark()->x(), last.x() + 2, 0.01);

    // Moving to another application's caret takes the mark out of the view.
    spinner.show(Rect{50, 50, 2, 18});
    EXPECT_EQ(spinner.mark()->parentItem(), spinner.panel()->contentItem());
    // Takes the mark back before the view's items are deleted on the next line.
    spinner.hide();
    delete root;
}

TEST(CaretLoadEpoch, CancelsASpinnerRequestStillOnItsWay) {
    CaretLoadEpoch epoch;
    // A request remembers the value it started with and compares it when it is ready to show.
    // Raising the epoch thus cancels every request begun before, without keeping a list of them.
    int started = epoch.value();
    EXPECT_EQ(epoch.value(), started);  // nothing changed: show
    epoch.raise();
    EXPECT_NE(epoch.value(), started);  // invalidated: do not show
}

TEST(GuessTip, WordsAndCapNames) {
    // The sentence names the keys by their legends on the keyboard.
    EXPECT_EQ(GuessTip::message("Tab", "Return"),
              "Press Tab for the next word or Return for all of it. Keep typing to ignore it.");
    // Key symbols are spelled out for the sentence: the tab arrow becomes "Tab", and the control
    // sign before a letter becomes "Ctrl+".
    EXPECT_EQ(GuessTip::message("\u21E5", "\u2303F"),
              "Press Tab for the next word or Ctrl+F for all of it. Keep typing to ignore it.");
    struct Case {
        const char* key;
        const char* cap;
    };
    // Cap names are short and in lower case, unlike the legends in the sentence. Different
    // spellings of a key meet in one name, such as "enter" and the return arrow in "return"; a key
    // without a cap name, such as F5, passes through unchanged.
    for (auto c : {Case{"tab", "tab"}, Case{"\u21E5", "tab"}, Case{"Escape", "esc"}, Case{"esc", "esc"},
                   Case{"enter", "return"}, Case{"\u21A9", "return"}, Case{"Space", "space"}, Case{"\u2192", "\u2192"},
                   Case{"F5", "F5"}})
        EXPECT_EQ(keyCapDisplay(c.key), c.cap) << c.key;
    EXPECT_EQ(GuessTip::title().toStdString(), "That grey text is Moxel\u2019s guess");
}

TEST(GuessTip, OnlyInTheFirstWeek) {
    testing::typingQtApp();
    auto preferences = std::make_shared<MemoryPreferences>();
    GuessTip tip(preferences);
    EXPECT_FALSE(tip.shouldDisplay());  // default: not in the first week
    struct Case {
        std::optional<double> finished;
        bool inFirstWeek;
    };
    const double now = 2'000'000'000;
    // A week is 604800 seconds and the end is exclusive: one second less is still inside. Without
    // a finishing time there is no first week. All cases use the same tip, so a later start must
    // also overwrite a stored true with false.
    for (auto c : {Case{now - 604799, true}, Case{now - 604800, false}, Case{std::nullopt, false}, Case{now, true}}) {
        tip.startUp(c.finished, now);
        EXPECT_EQ(tip.inFirstWeek(), c.inFirstWeek);
        EXPECT_EQ(preferences->boolValue("+inFirstWeek"), c.inFirstWeek);
        EXPECT_EQ(tip.shouldDisplay(), c.inFirstWeek);
    }
}

TEST(GuessTip, ShownOnceAtTheGuess) {
    testing::typingQtApp();
    // Whether a suggestion was taken is remembered for the whole process, so a test that ran
    // earlier could otherwise keep the tip from showing.
    GuessTip::resetTakenForTests();
    auto preferences = std::make_shared<MemoryPreferences>();
    {
        GuessTip tip(preferences);
        tip.setKeys("Tab", "Return");
        EXPECT_FALSE(tip.show(Rect{400, 300, 2, 18}, screens()));  // not in the first week
        EXPECT_FALSE(tip.isShowing());
        tip.setInFirstWeek(true);
        // A refused attempt does not use up the tip: the next call, with a real caret, still shows
        // it.
        EXPECT_FALSE(tip.show(Rect{0, 0, 0, 0}, screens()));  // no caret
        ASSERT_TRUE(tip.show(Rect{400, 300, 2, 18}, screens()));
        EXPECT_TRUE(tip.isShowing());
        EXPECT_TRUE(tip.panel()->isVisible());
        EXPECT_FALSE(tip.panel()->flags() & Qt::WindowTransparentForInput);  // the close button takes clicks
        EXPECT_TRUE(tip.panel()->flags() & Qt::WindowDoesNotAcceptFocus);
        EXPECT_TRUE(tip.pointsUp());  // below the grey text, pointing up at it
        QRect window = tip.panel()->geometry();
        // The window is larger than the bubble by a margin on each side. The bubble's top, y +
        // margin, must lie below the caret's bottom edge at 318, or it would cover the grey text.
        EXPECT_GT(window.y(), 300 + 18 - GuessTip::margin);
        // arrowX is measured from the bubble's edge, so the margin is added to get to the screen;
        // the arrow then points at the caret's left edge, 400.
        EXPECT_DOUBLE_EQ(window.x() + GuessTip::margin + tip.arrowX(), 400);
        auto* message = tip.panel()->rootObject()->findChild<QQuickItem*>("tipMessage");
        ASSERT_TRUE(message);
        EXPECT_TRUE(message->property("text").toString().contains("Tab"));
        // The mascot, done, at its tip size.
        auto* mascot = tip.panel()->rootObject()->findChild<QQuickItem*>("tipMascot");
        ASSERT_TRUE(mascot);
        EXPECT_EQ(mascot->property("mood").toString(), "done");
        EXPECT_DOUBLE_EQ(mascot->width(), 44);

        // The close button closes it for good.
        auto* close = tip.panel()->rootObject()->findChild<QQuickItem*>("tipClose");
        ASSERT_TRUE(close);
        // Calls the function in the view's root, so the way from the view back to the tip is
        // tested as well.
        QMetaObject::invokeMethod(tip.panel()->rootObject(), "close");
        EXPECT_FALSE(tip.isShowing());
        EXPECT_FALSE(tip.panel()->isVisible());
        EXPECT_FALSE(tip.show(Rect{400, 300, 2, 18}, screens()));
    }
    GuessTip again(preferences);  // the next launch
    // The week is switched on again so that the refusal can only come from the earlier closing,
    // which the second tip knows through the shared preferences.
    again.setInFirstWeek(true);
    EXPECT_FALSE(again.shouldDisplay());
}

TEST(GuessTip, FirstAcceptedSuggestionMarksItDoneOncePerProcess) {
    testing::typingQtApp();
    GuessTip::resetTakenForTests();
    auto preferences = std::make_shared<MemoryPreferences>();
    GuessTip tip(preferences);
    tip.setInFirstWeek(true);
    ASSERT_TRUE(tip.show(Rect{400, 300, 2, 18}, screens()));
    // The return value tells the caller that this acceptance was the one that counted. The same
    // call hides the tip and stores "done", so it does not come back.
    EXPECT_TRUE(tip.accepted());
    EXPECT_TRUE(GuessTip::taken());
    EXPECT_FALSE(tip.isShowing());
    EXPECT_FALSE(tip.shouldDisplay());
    EXPECT_EQ(preferences->string("GuessTip.status"), "done");
    EXPECT_FALSE(tip.accepted());  // a second acceptance does nothing
    // Clears the process-wide mark again, so that tests after this one do not start with it set.
    GuessTip::resetTakenForTests();
}

TEST(TipBubble, ArrowStaysBesideTheRoundedCorners) {
    QRectF rect(0, 0, 364, 100);
    struct Case {
        const char* name;
        double arrowX;
        double inset;
        bool pointsUp;
        double centre;
        double tipY;
    };
    const Case cases[] = {
        {"far left", 0, 0, true, 22, -8},
        {"inside", 100, 0, true, 100, -8},
        {"past the width", 500, 0, false, 342, 108},
        {"inset 2", 0, 2, false, 24, 104},
    };
    for (const auto& c : cases) {
        TipBubble bubble;
        bubble.arrowX = c.arrowX;
        bubble.pointsUp = c.pointsUp;
        auto o = bubble.insetBy(c.inset).outline(rect);
        EXPECT_DOUBLE_EQ(o.tip.x(), c.centre) << c.name;
        EXPECT_DOUBLE_EQ(o.tip.y(), c.tipY) << c.name;
        EXPECT_DOUBLE_EQ(o.left.y(), c.pointsUp ? 1 + c.inset : 99 - c.inset) << c.name;
        EXPECT_DOUBLE_EQ(o.cornerRadius, 14 - c.inset) << c.name;
        // A point 2 back from the tip towards the body must be inside the path, which shows that
        // the arrow is really part of the shape.
        EXPECT_TRUE(bubble.insetBy(c.inset).path(rect).contains(QPointF(c.centre, c.pointsUp ? c.tipY + 2 : c.tipY - 2)))
            << c.name;
    }
    // Narrower than both corners and the arrow: the upper bound wins.
    TipBubble narrow;
    // The bounds cross at a width of 30: the lower is 22, the upper 30 - 22 = 8, and the result is
    // 8.
    EXPECT_DOUBLE_EQ(narrow.outline(QRectF(0, 0, 30, 40)).tip.x(), 30 - 22);
    // An inset as large as the arrow leaves the rounded body alone.
    TipBubble flat = TipBubble{}.insetBy(8);
    EXPECT_FALSE(flat.outline(rect).hasArrow);
    QPainterPath body;
    body.addRoundedRect(QRectF(8, 8, 348, 84), 6, 6);
    EXPECT_EQ(flat.path(rect).boundingRect(), body.boundingRect());
}

}  // namespace
}  // namespace moxel
