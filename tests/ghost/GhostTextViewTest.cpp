// The own editor's guess: where it may show, its life through typing, Tab and Escape, its
// place after the caret (multi-line text, emoji), the key cap after it, and the drawn caret.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QClipboard>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QStyleHints>
#include <QTest>
#include <QGuiApplication>
#include <chrono>
#include <cmath>
#include <functional>
#include <thread>

#include "Ghost/GhostTextView.h"
#include "GhostQt.h"

namespace moxel {
namespace {

using ghosttest::press;
using GhostScene = ghosttest::Scene;
using ghosttest::type;

const QByteArray kEditor = R"(
import QtQuick
import AmberMoxel.Ghost
Item {
    width: 300; height: 120
    TextEdit {
        objectName: "edit"
        anchors.fill: parent
        font.pixelSize: 16
        wrapMode: TextEdit.Wrap
        textFormat: TextEdit.PlainText
        focus: true
        cursorDelegate: Item {}
        GhostTextView { objectName: "ghost"; anchors.fill: parent; editor: parent }
    }
}
)";

struct Editor {
    ghosttest::ManualTimersHolder timers;
    GhostScene scene{kEditor};
    QQuickItem* edit = scene.find("edit");
    GhostTextView* view = scene.find<GhostTextView>("ghost");

    Editor() {
        EXPECT_TRUE(scene.errors.isEmpty()) << scene.errors.toStdString();
        edit->forceActiveFocus();
        GhostScene::settle();
    }
    void setText(const QString& t, std::optional<int> caret = std::nullopt) {
        edit->setProperty("text", t);
        edit->setProperty("cursorPosition", caret.value_or(int(t.size())));
        GhostScene::settle();
    }
    QString text() const { return edit->property("text").toString(); }
    int caret() const { return edit->property("cursorPosition").toInt(); }
};

TEST(GhostTextView, LoadsWithItsEditorFocused) {
    Editor e;
    ASSERT_NE(e.view, nullptr);
    EXPECT_TRUE(e.edit->hasActiveFocus());
    EXPECT_TRUE(e.view->editorFocused());
}


// A guesser that completes one sentence while the text before the caret is its beginning.
std::optional<QString> completeSentence(const QString& before) {
    const QString full = "hello world";
    if (before.isEmpty() || !full.startsWith(before) || before == full) return std::nullopt;
    return full.mid(before.size());
}

TEST(GhostTextView, WhereAGuessMayShow) {
    Editor e;
    struct Case {
        QString text;
        int caret;
        int selectTo;  // -1: no selection
        bool readOnly;
        bool expected;
    } cases[] = {
        {"", 0, -1, false, true},
        {"abc", 3, -1, false, true},
        {"abc   ", 3, -1, false, true},       // trailing blanks ignored
        {"abc def", 3, -1, false, false},     // inside a line
        {"abc\ndef", 3, -1, false, true},     // end of a line followed by more lines
        {"abc \u2028def", 3, -1, false, true},
        {"abc\ndef", 5, -1, false, false},
        {"abc", 3, 1, false, false},          // a selection
        {"abc", 3, -1, true, false},          // not editable
    };
    for (const Case& c : cases) {
        e.edit->setProperty("readOnly", c.readOnly);
        e.setText(c.text, c.caret);
        if (c.selectTo >= 0) QMetaObject::invokeMethod(e.edit, "select", Q_ARG(int, c.selectTo), Q_ARG(int, c.caret));
        EXPECT_EQ(e.view->canShowGuess(), c.expected) << c.text.toStdString() << " @" << c.caret;
        QMetaObject::invokeMethod(e.edit, "deselect");
    }
}

TEST(GhostTextView, TypingThroughTheGuessKeepsTheRestAndAMismatchDropsIt) {
    Editor e;
    e.view->guesser = completeSentence;
    struct Step {
        QString typed;  // typed as keys; "\b" is Backspace
        std::optional<QString> guess;
    } steps[] = {
        {"he", "llo world"},
        {"l", "lo world"},
        {"lo w", "orld"},
        {"x", std::nullopt},   // mismatch
        {"\b", "orld"},        // back on the sentence
    };
    for (const Step& s : steps) {
        if (s.typed == "\b") press(e.edit, Qt::Key_Backspace);
        else type(e.edit, s.typed);
        EXPECT_EQ(e.view->guess(), s.guess) << "after " << s.typed.toStdString() << " text " << e.text().toStdString();
    }
    press(e.edit, Qt::Key_Tab);
    EXPECT_EQ(e.text(), "hello world");
    EXPECT_EQ(e.caret(), 11);
    EXPECT_FALSE(e.view->guess());
}

TEST(GhostTextView, EscapeDismissesUntilTheNextEdit) {
    Editor e;
    e.view->guesser = completeSentence;
    type(e.edit, "hel");
    ASSERT_EQ(e.view->guess(), "lo world");
    press(e.edit, Qt::Key_Escape);
    EXPECT_FALSE(e.view->guess());
    press(e.edit, Qt::Key_Left);
    press(e.edit, Qt::Key_Right);
    EXPECT_FALSE(e.view->guess());  // a caret move does not bring it back
    type(e.edit, "l");
    EXPECT_EQ(e.view->guess(), "o world");
    // Without a guess Tab is the editor's own: a tab character in a multi-line editor.
    e.view->guesser = nullptr;
    e.view->show(std::nullopt);
    press(e.edit, Qt::Key_Tab, Qt::NoModifier, "\t");
    EXPECT_EQ(e.text(), "hell\t");
}

TEST(GhostTextView, DrivenGuessLivesUntilAnEditOrACaretMoveInsideALine) {
    Editor e;
    e.setText("one two\nthree");
    e.view->show(QString(" four"));
    EXPECT_EQ(e.view->guess(), " four");
    e.view->show(QString(""));
    EXPECT_FALSE(e.view->guess());  // empty clears like none

    // The owner keeps the guess through one typed key and shows its rest (type-through).
    e.view->show(QString(" four"));
    e.view->keepsGuessOnce = true;
    type(e.edit, " ");
    EXPECT_EQ(e.view->guess(), " four");
    e.view->show(QString("four"));
    type(e.edit, "x");  // without keepsGuessOnce an edit clears it
    EXPECT_FALSE(e.view->guess());

    e.view->show(QString("more"));
    e.edit->setProperty("cursorPosition", 7);  // end of the first line: kept
    GhostScene::settle();
    EXPECT_EQ(e.view->guess(), "more");
    e.edit->setProperty("cursorPosition", 2);  // inside a line: cleared
    GhostScene::settle();
    EXPECT_FALSE(e.view->guess());
}

// What the view tells of where the guess is follows the guess when the editor lays its text
// out anew (a new width wraps the line, a new font moves it), and every setting of the guess
// tells it again, changed or not.
const QByteArray kFollowedEditor = R"(
import QtQuick
import AmberMoxel.Ghost
Item {
    width: 300; height: 200
    property rect seen: ghost.guessArea
    TextEdit {
        objectName: "edit"
        anchors.fill: parent
        font.pixelSize: 16
        wrapMode: TextEdit.Wrap
        textFormat: TextEdit.PlainText
        focus: true
        cursorDelegate: Item {}
        GhostTextView { id: ghost; objectName: "ghost"; anchors.fill: parent; editor: parent }
    }
}
)";

TEST(GhostTextView, WhereTheGuessIsFollowsANewLayoutAndIsToldAtEverySetting) {
    struct Case {
        const char* name;
        std::function<void(QQuickItem* root, QQuickItem* edit, GhostTextView* view)> act;
        bool moves;
    } cases[] = {
        {"a narrower editor wraps the line", [](QQuickItem* root, QQuickItem*, GhostTextView*) { root->setWidth(110); },
         true},
        {"a larger font", [](QQuickItem*, QQuickItem* edit, GhostTextView*) {
             QFont f = edit->property("font").value<QFont>();
             f.setPixelSize(24);
             edit->setProperty("font", f);
         }, true},
        {"the same guess again", [](QQuickItem*, QQuickItem*, GhostTextView* view) { view->show(QString(" six")); },
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ghosttest::ManualTimersHolder timers;
        GhostScene scene{kFollowedEditor};
        ASSERT_TRUE(scene.errors.isEmpty()) << scene.errors.toStdString();
        auto* root = qobject_cast<QQuickItem*>(scene.root.get());
        QQuickItem* edit = scene.find("edit");
        auto* view = scene.find<GhostTextView>("ghost");
        edit->forceActiveFocus();
        edit->setProperty("text", "one two three four five");
        edit->setProperty("cursorPosition", 23);
        GhostScene::settle();
        view->show(QString(" six"));
        const QRectF before = root->property("seen").toRectF();
        ASSERT_FALSE(before.isEmpty());
        std::vector<std::optional<QRectF>> told;
        view->onGuessFrame = [&](std::optional<QRectF> frame) { told.push_back(frame); };
        c.act(root, edit, view);
        GhostScene::settle();
        const std::optional<QRectF> now = view->guessFrame();
        ASSERT_TRUE(now.has_value());
        EXPECT_EQ(*now != before, c.moves);
        EXPECT_EQ(root->property("seen").toRectF(), *now);
        view->onGuessFrame = nullptr;  // the scene outlives what it tells
        ASSERT_FALSE(told.empty());
        EXPECT_EQ(told.back(), now);
    }
}

TEST(GhostTextView, OneViewOfTheProcessShowsAGuess) {
    Editor a;
    Editor b;
    a.view->show(QString("first"));
    b.view->show(QString("second"));
    EXPECT_FALSE(a.view->guess());
    EXPECT_EQ(b.view->guess(), "second");
}

TEST(GhostTextView, AcceptingTypesTheWholeGuessOnce) {
    Editor e;
    e.setText("say");
    e.view->show(QString(" hi\nthere"));
    EXPECT_TRUE(e.view->acceptGuess());
    EXPECT_EQ(e.text(), "say hi\nthere");
    EXPECT_FALSE(e.view->acceptGuess());  // the guess went with the edit
    e.setText("mid dle", 3);
    e.view->show(QString("x"));
    EXPECT_FALSE(e.view->guessFrame());  // held but not shown inside a line, and not accepted
    EXPECT_FALSE(e.view->acceptGuess());
    EXPECT_EQ(e.text(), "mid dle");
}

TEST(GhostTextView, AnAcceptedGuessIsAnUndoStepOfItsOwn) {
    // Each undo takes back one step: the words typed after the guess, the guess, the typing
    // before it.
    Editor e;
    type(e.edit, "Hello");
    e.view->show(QString(" world"));
    ASSERT_TRUE(e.view->acceptGuess());
    type(e.edit, "!");
    ASSERT_EQ(e.text(), "Hello world!");
    const std::vector<QString> afterEachUndo = {"Hello world", "Hello", ""};
    for (const QString& expected : afterEachUndo) {
        QMetaObject::invokeMethod(e.edit, "undo");
        GhostScene::settle();
        EXPECT_EQ(e.text(), expected);
    }
}

// The accessible children of an item, depth first, as assistive technology walks them.
void accessibleDescendants(QAccessibleInterface* node, std::vector<QAccessibleInterface*>& out) {
    if (!node) return;
    for (int i = 0; i < node->childCount(); ++i) {
        QAccessibleInterface* child = node->child(i);
        if (!child) continue;
        out.push_back(child);
        accessibleDescendants(child, out);
    }
}

QAccessibleInterface* guessElement(QQuickItem* edit) {
    std::vector<QAccessibleInterface*> all;
    accessibleDescendants(QAccessible::queryAccessibleInterface(edit->window()), all);
    for (QAccessibleInterface* a : all)
        if (a->text(QAccessible::Name) == QString::fromUtf8("Moxel\u2019s guess")) return a;
    return nullptr;
}

TEST(GhostTextView, TheGuessIsOneStaticTextForAssistiveTechnology) {
    Editor e;
    e.setText("Dear");
    struct Step {
        const char* what;
        std::optional<QString> guess;
        bool selectAll;
        std::optional<QString> told;  // what the element says of the guess, or no element
    };
    const std::vector<Step> steps = {
        {"no guess", std::nullopt, false, std::nullopt},
        {"a guess", QString(" Sam,"), false, QString(" Sam,")},
        {"a new guess", QString(" Alex,"), false, QString(" Alex,")},
        {"a selection hides it", QString(" Alex,"), true, std::nullopt},
        {"the guess cleared", std::nullopt, false, std::nullopt},
    };
    for (const auto& step : steps) {
        e.setText("Dear");
        if (step.selectAll) QMetaObject::invokeMethod(e.edit, "selectAll");
        e.view->show(step.guess);
        GhostScene::settle();
        QAccessibleInterface* element = guessElement(e.edit);
        ASSERT_EQ(element != nullptr, step.told.has_value()) << step.what;
        if (!element) continue;
        EXPECT_EQ(element->role(), QAccessible::StaticText) << step.what;
        EXPECT_EQ(element->text(QAccessible::Description), *step.told) << step.what;
        // It stands where the guess is drawn.
        QRect area = element->rect();
        QPointF caret = e.view->mapToGlobal(QPointF(e.view->guessArea().x(), e.view->guessArea().y()));
        EXPECT_NEAR(area.x(), caret.x(), 1.5) << step.what;
        EXPECT_NEAR(area.y(), caret.y(), 1.5) << step.what;
    }
}

TEST(GhostTextView, GuessStandsAtTheCaretOnMultiLineTextAndAfterEmoji) {
    Editor e;
    struct Case {
        QString text;
        int caret;  // UTF-16
    } cases[] = {
        {"abc", 3},
        {"first line\nsecond", 17},
        {"a\U0001F600", 3},           // emoji: two UTF-16 units
        {"\U0001F600\U0001F600\nx", 4},
        {"ends with a break\n", 18},  // the empty last line
    };
    for (const Case& c : cases) {
        e.setText(c.text, c.caret);
        ASSERT_EQ(e.caret(), c.caret);
        auto p = e.view->insertionPoint(c.caret);
        ASSERT_TRUE(p) << c.text.toStdString();
        QRectF cursor = e.edit->property("cursorRectangle").toRectF();
        EXPECT_NEAR(p->x, cursor.x(), 0.5) << c.text.toStdString();
        EXPECT_GT(p->baseline, cursor.top());
        EXPECT_LT(p->baseline, cursor.bottom());
        e.view->show(QString("guess"));
        auto frame = e.view->guessFrame();
        ASSERT_TRUE(frame) << c.text.toStdString();
        EXPECT_DOUBLE_EQ(frame->x(), p->x);
        EXPECT_NEAR(frame->top(), cursor.top(), 2) << c.text.toStdString();
    }
    // Positions after an emoji count its two units.
    e.setText("a\U0001F600b");
    auto afterA = e.view->insertionPoint(1), afterEmoji = e.view->insertionPoint(3);
    ASSERT_TRUE(afterA && afterEmoji);
    EXPECT_GT(afterEmoji->x, afterA->x + 4);
    // The empty last line lies below the line before it.
    e.setText("line\n");
    auto last = e.view->insertionPoint(5), first = e.view->insertionPoint(4);
    ASSERT_TRUE(last && first);
    EXPECT_GT(last->baseline, first->baseline + 5);
    EXPECT_TRUE(last->atEnd);
}

// The grey pixels of the view's own drawing in a column band.
int greyPixels(const QImage& image, QRect band) {
    int n = 0;
    for (int y = band.top(); y <= band.bottom(); ++y)
        for (int x = band.left(); x <= band.right(); ++x) {
            QColor c = image.pixelColor(x, y);
            if (c.alpha() > 0 && std::abs(c.red() - c.green()) < 12 && std::abs(c.green() - c.blue()) < 12 &&
                c.red() > 60 && c.red() < 200)
                ++n;
        }
    return n;
}

TEST(GhostTextView, DrawsTheGuessAfterTheCaretAndOnlyItsFirstLineInsideText) {
    Editor e;
    e.setText("ab\ncd");
    e.edit->setProperty("cursorPosition", 2);
    GhostScene::settle();
    e.view->show(QString("one two three four five six seven eight nine ten eleven twelve"));
    auto p = e.view->insertionPoint(2);
    ASSERT_TRUE(p);
    QImage image = e.scene.window->grabWindow();
    ASSERT_FALSE(image.isNull());
    int lineHeight = int(QFontMetricsF(p->font).height());
    int firstLine = greyPixels(image, QRect(int(p->x) + 2, int(p->baseline) - lineHeight + 4, 250, lineHeight - 4));
    EXPECT_GT(firstLine, 30);
    // The guess in the middle of the text keeps to the caret's line: nothing grey far below.
    EXPECT_EQ(greyPixels(image, QRect(0, int(p->baseline) + 2 * lineHeight, 300, 30)), 0);
}

TEST(GhostTextView, KeyCapAfterTheGuessOnlyWhenItFits) {
    Editor e;
    // A cap as tall as the line would reach above the first line's top: refused there.
    e.setText("short");
    e.view->show(QString(" text"), std::nullopt, 1, TabHintKey{"tab", 28, 22, 10, 6, -3, 4});
    EXPECT_FALSE(e.view->hasTabHintRoom());
    TabHintKey key{"tab", 28, 14, 10, 6, -3, 4};
    e.setText("short");
    e.view->show(QString(" text"), std::nullopt, 1, key);
    auto footprint = e.view->tabKeyFootprint();
    ASSERT_TRUE(footprint);
    auto frame = e.view->guessFrame();
    ASSERT_TRUE(frame);
    EXPECT_NEAR(footprint->left(), frame->right() + key.gap - 1, 1.5);
    EXPECT_DOUBLE_EQ(footprint->width(), key.width + 2);
    EXPECT_TRUE(e.view->hasTabHintRoom());
    EXPECT_TRUE(e.view->showTabHint());
    EXPECT_FALSE(e.view->showTabHint());  // twice: the second changes nothing
    EXPECT_TRUE(e.view->tabKeyShown());
    e.view->show(QString(" text"), std::nullopt, 1, key);  // the same guess again hides it
    EXPECT_FALSE(e.view->tabKeyShown());

    struct Case {
        QString text;
        QString guess;
        bool fits;
    } cases[] = {
        {"short", " text", true},
        {"a much longer line of text", " that ends", false},  // the room passes the right edge
        {"x", "", false},                                     // no guess, no key
    };
    for (const Case& c : cases) {
        e.setText(c.text);
        e.view->show(c.guess, std::nullopt, 1, key);
        EXPECT_EQ(e.view->hasTabHintRoom(), c.fits) << c.text.toStdString();
        EXPECT_EQ(e.view->showTabHint(), c.fits) << c.text.toStdString();
        e.view->hideTabHint();
    }
    // Clearing the guess drops the key with it.
    e.setText("short");
    e.view->show(QString(" text"), std::nullopt, 1, key);
    e.view->show(std::nullopt);
    EXPECT_FALSE(e.view->tabKey());
    // The key is refused near the bottom of the visible area.
    e.view->show(QString(" text"), std::nullopt, 1, key);
    footprint = e.view->tabKeyFootprint();
    ASSERT_TRUE(footprint);
    QRectF nearBottom = footprint->translated(0, e.view->visibleRect().bottom() - footprint->bottom() - 2);
    EXPECT_FALSE(e.view->tabKeyFits(nearBottom));
    EXPECT_TRUE(e.view->tabKeyFits(nearBottom.translated(0, -1)));
}

TEST(GhostTextView, KeyCapFadesInToTheOpacityOfTheGuess) {
    Editor e;
    const TabHintKey key{"tab", 28, 14, 10, 6, -3, 4};
    struct Case {
        bool reduceMotion;
        double opacity;
    };
    for (const Case c : {Case{true, 0.5}, Case{false, 0.5}, Case{false, 1.0}}) {
        e.view->setReducesMotion(c.reduceMotion);
        e.setText("short");
        e.view->show(QString(" text"), std::nullopt, c.opacity, key);
        ASSERT_TRUE(e.view->showTabHint());
        if (c.reduceMotion) {
            EXPECT_DOUBLE_EQ(e.view->tabKeyOpacity(), c.opacity) << "at once under Reduce Motion";
        } else {
            EXPECT_DOUBLE_EQ(e.view->tabKeyOpacity(), 0) << "it fades in";
            // Waits for the fade to end, bounded.
            for (int i = 0; i < 400 && e.view->tabKeyOpacity() < c.opacity; ++i) QTest::qWait(5);
            EXPECT_DOUBLE_EQ(e.view->tabKeyOpacity(), c.opacity);
        }
        e.view->hideTabHint();
        EXPECT_DOUBLE_EQ(e.view->tabKeyOpacity(), 0) << "it goes at once";
    }
    e.view->setReducesMotion(std::nullopt);
}

TEST(GhostTextView, InlineTabKeyCapDrawsOnlyWhenItFits) {
    Editor e;
    e.view->setSingleLine(true);
    e.view->setShowsTabHint(true);
    auto darkIn = [&](QRectF r) {
        QImage image = e.scene.window->grabWindow();
        int n = 0;
        QRect px = r.toAlignedRect() & image.rect();
        for (int y = px.top(); y <= px.bottom(); ++y)
            for (int x = px.left(); x <= px.right(); ++x)
                if (image.pixelColor(x, y).red() < 170) ++n;
        return n;
    };
    struct Case {
        QString guess;
        bool drawn;
    } cases[] = {{" ok", true}, {" ", false}};
    for (Case& c : cases) {
        if (!c.drawn) {  // a guess ending just before the right edge: the cap would pass it
            e.setText("ab");
            auto p = e.view->insertionPoint(2);
            ASSERT_TRUE(p);
            QFontMetricsF m(p->font);
            while (GhostTextView::inlineTabFace(p->x + m.horizontalAdvance(c.guess + "x"), p->baseline, p->font).left() <
                   e.view->visibleRect().right() - 24)
                c.guess += "x";
        }
        e.setText("ab");
        e.view->show(c.guess);
        auto p = e.view->insertionPoint(2);
        ASSERT_TRUE(p);
        double endX = p->x + QFontMetricsF(p->font).horizontalAdvance(c.guess);
        QRectF face = GhostTextView::inlineTabFace(endX, p->baseline, p->font);
        if (!c.drawn) {
            ASSERT_GT(face.right(), e.view->visibleRect().right());
            ASSERT_LT(face.left(), e.view->visibleRect().right() - 4);
        }
        EXPECT_EQ(darkIn(face.adjusted(2, 2, -2, -2)) > 0, c.drawn) << c.guess.toStdString();
    }
}

TEST(GhostTextView, RoomForTheKeyIsNoBreakSpaces) {
    ghosttest::app();
    QFont font;
    font.setPixelSize(16);
    TabHintKey key{"tab", 28, 18, 10, 6, -3, 4};
    QString room = GhostTextView::roomForKey(key, font);
    double w = QFontMetricsF(font).horizontalAdvance(QChar(0x00A0));
    ASSERT_GT(w, 0);
    EXPECT_EQ(room.size(), int(std::ceil((6 + 28 + 1 + 6 + 0.5) / w)));
    EXPECT_EQ(room.count(QChar(0x00A0)), room.size());
}

TEST(GhostTextView, CaretBlinksOnTheTimerWhileFocusedAndSteadyUnderReduceMotion) {
    Editor e;
    e.setText("abc");
    e.view->restartBlink();
    auto* timer = dynamic_cast<ManualGhostTimer*>(e.view->blinkTimer());
    ASSERT_NE(timer, nullptr);
    ASSERT_TRUE(e.view->blinking());
    EXPECT_DOUBLE_EQ(timer->interval(), 0.5);
    EXPECT_TRUE(timer->repeating());
    struct Step {
        const char* action;
        bool caretOn;
        bool blinking;
    } steps[] = {
        {"tick", false, true},
        {"tick", true, true},
        {"tick", false, true},
        {"type", true, true},        // every restart shows the caret at once
        {"tick", false, true},
        {"move", true, true},
        {"select", true, false},     // no caret with a selection
        {"deselect", true, true},
        {"reduce", true, false},     // steady, no timer
        {"tick", true, false},
        {"motion", true, true},      // Reduce Motion off: blinking again without a key
        {"blur", true, false},
        {"focus", true, true},
    };
    for (const Step& s : steps) {
        std::string a = s.action;
        if (a == "tick") timer->fire();
        else if (a == "type") type(e.edit, "d");
        else if (a == "move") press(e.edit, Qt::Key_Left);
        else if (a == "select") QMetaObject::invokeMethod(e.edit, "selectAll");
        else if (a == "deselect") { QMetaObject::invokeMethod(e.edit, "deselect"); GhostScene::settle(); }
        else if (a == "reduce") e.view->setReducesMotion(true);
        else if (a == "motion") e.view->setReducesMotion(false);
        else if (a == "blur") { e.edit->setFocus(false); GhostScene::settle(); }
        else if (a == "focus") { e.edit->forceActiveFocus(); GhostScene::settle(); }
        GhostScene::settle();
        EXPECT_EQ(e.view->caretOn(), s.caretOn) << "after " << a;
        EXPECT_EQ(e.view->blinking(), s.blinking) << "after " << a;
    }
    e.view->setBlinkPeriod(800);
    e.view->restartBlink();
    EXPECT_DOUBLE_EQ(e.view->blinkTimer()->interval(), 0.8);
    e.view->setBlinkPeriod(-5);
    e.view->restartBlink();
    EXPECT_DOUBLE_EQ(e.view->blinkTimer()->interval(), 0.5);
}

TEST(GhostTextView, CaretBlinksAtTheDesktopsPace) {
    // The desktop gives a whole blink (on and off); the caret stays on for half of it.
    Editor e;
    e.setText("abc");
    QStyleHints* hints = QGuiApplication::styleHints();
    const int saved = hints->cursorFlashTime();
    struct Case {
        int flashTime;
        std::optional<double> own;  // the view's own period, milliseconds
        double interval;
    };
    const std::vector<Case> cases = {
        {1600, std::nullopt, 0.8}, {1000, std::nullopt, 0.5}, {0, std::nullopt, 0.5},
        {-1, std::nullopt, 0.5},   {1600, 300.0, 0.3},
    };
    for (const auto& c : cases) {
        hints->setCursorFlashTime(c.flashTime);
        e.view->setBlinkPeriod(c.own);
        e.view->restartBlink();
        ASSERT_TRUE(e.view->blinkTimer()) << c.flashTime;
        EXPECT_DOUBLE_EQ(e.view->blinkTimer()->interval(), c.interval) << c.flashTime;
    }
    // A new pace on the desktop takes effect without a key.
    e.view->setBlinkPeriod(std::nullopt);
    hints->setCursorFlashTime(1200);
    GhostScene::settle();
    EXPECT_DOUBLE_EQ(e.view->blinkTimer()->interval(), 0.6);
    hints->setCursorFlashTime(saved);
}

// A busy machine draws fewer frames: the caret's blink can come between a change of the whole
// view (a guess shown or taken away, the marks lit or put out) and the frame that draws it. The
// frame after the blink still draws the change, and not only the caret.
TEST(GhostTextView, ABlinkBeforeTheNextFrameLeavesNoChangeUndrawn) {
    struct Case {
        const char* name;
        std::optional<QString> before, after;
        bool greyAfter;
    };
    const Case cases[] = {
        {"a guess shown", std::nullopt, QString("tulips and roses"), true},
        {"a guess taken away", QString("tulips and roses"), std::nullopt, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e;
        const QString typed = "In the garden we planted ";
        e.setText(typed);
        e.view->restartBlink();
        auto* timer = dynamic_cast<ManualGhostTimer*>(e.view->blinkTimer());
        ASSERT_NE(timer, nullptr);
        auto p = e.view->insertionPoint(int(typed.size()));
        ASSERT_TRUE(p);
        const int lineHeight = int(QFontMetricsF(p->font).height());
        // Right of the caret and its blink, on the caret's line.
        const QRect view(0, 0, int(e.view->width()), int(e.view->height()));
        const QRect right =
            view & QRect(int(p->x) + 6, int(p->baseline) - lineHeight + 2, int(e.view->width() - p->x) - 8, lineHeight);
        e.view->show(c.before);
        GhostScene::settle();
        ASSERT_EQ(greyPixels(e.scene.window->grabWindow(), right) > 30, c.before.has_value());
        e.view->show(c.after);
        timer->fire();  // no frame in between
        EXPECT_EQ(greyPixels(e.scene.window->grabWindow(), right) > 30, c.greyAfter);
    }
}

TEST(GhostTextView, CaretIsCopperAndStandsOnTheBaseline) {
    Editor e;
    e.setText("abc");
    auto p = e.view->insertionPoint(3);
    ASSERT_TRUE(p);
    QRectF caret = e.view->caretRect(*p);
    double s = 16;
    EXPECT_NEAR(caret.top(), p->baseline - 0.91 * s, 1);
    EXPECT_NEAR(caret.bottom(), p->baseline + 0.17 * s, 1);
    EXPECT_NEAR(caret.width(), 1.5, 0.51);
    // Never left of the bounds.
    e.setText("");
    auto start = e.view->insertionPoint(0);
    ASSERT_TRUE(start);
    EXPECT_GE(e.view->caretRect(*start).left(), 0);
    // Drawn copper while on.
    e.setText("abc");
    e.view->restartBlink();
    GhostScene::settle();
    QImage image = e.scene.window->grabWindow();
    QRect r = e.view->caretRect(*p).toAlignedRect();
    bool copper = false;
    for (int y = r.top(); y <= r.bottom(); ++y)
        for (int x = r.left(); x <= r.right(); ++x) {
            QColor c = image.pixelColor(x, y);
            if (c.red() > c.blue() + 60) copper = true;
        }
    EXPECT_TRUE(copper);
}

TEST(GhostTextView, SingleLineKeysAndPastedLineBreaks) {
    Editor e;
    e.view->setSingleLine(true);
    int submits = 0, cancels = 0, tabs = 0, moves = 0;
    e.view->onSubmit = [&] { ++submits; };
    e.view->onCancel = [&] { ++cancels; };
    e.view->onTab = [&] { ++tabs; return true; };
    e.view->onMove = [&](bool down) { moves += down ? 10 : 1; return true; };
    e.setText("abc");
    press(e.edit, Qt::Key_Return, Qt::NoModifier, "\r");
    press(e.edit, Qt::Key_Escape);
    press(e.edit, Qt::Key_Tab, Qt::NoModifier, "\t");
    press(e.edit, Qt::Key_Down);
    press(e.edit, Qt::Key_Up);
    EXPECT_EQ(submits, 1);
    EXPECT_EQ(cancels, 1);
    EXPECT_EQ(tabs, 1);
    EXPECT_EQ(moves, 11);
    EXPECT_EQ(e.text(), "abc");  // no line break, no tab
    QGuiApplication::clipboard()->setText("two\nlines\r\nhere");
    press(e.edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(e.text(), "abctwo lines  here");
    EXPECT_EQ(GhostTextView::flattenLineBreaks(QString::fromUtf16(u"a\u2028b\u0085c")), "a b c");
    // cancelsBeforeGuess: Escape cancels even while a guess shows.
    e.view->guesser = [](const QString&) { return std::optional<QString>("!"); };
    e.view->refresh();
    ASSERT_TRUE(e.view->guess());
    e.view->cancelsBeforeGuess = true;
    press(e.edit, Qt::Key_Escape);
    EXPECT_EQ(cancels, 2);
}

TEST(GhostTextView, PlaceholderDrawsOnlyInTheEmptyViewWithoutAGuess) {
    Editor e;
    e.view->setPlaceholder("Type here");
    e.setText("");
    e.edit->setFocus(false);
    GhostScene::settle();
    QImage empty = e.scene.window->grabWindow();
    EXPECT_GT(greyPixels(empty, QRect(0, 0, 120, 30)), 20);  // also without focus
    e.setText("x");
    QImage typed = e.scene.window->grabWindow();
    EXPECT_EQ(greyPixels(typed, QRect(20, 0, 100, 30)), 0);
}

// Runs the event loop until `check` holds, at most ten seconds.
bool ghostViewWaits(const std::function<bool()>& check) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!check()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

// What the view paints when the scene graph asks from its render thread (as a threaded render
// loop does, the main thread waiting meanwhile), onto a white picture of the view's size.
QImage paintedOffThread(GhostTextView* view) {
    QImage image(int(view->width()), int(view->height()), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    std::thread render([&] {
        QPainter painter(&image);
        view->paint(&painter);
    });
    render.join();
    return image;
}

TEST(GhostTextView, PaintsTheGuessAndThePlaceholderFromTheRenderThread) {
    struct Case {
        const char* name;
        QString text;
        std::optional<QString> guess;
    };
    const Case cases[] = {
        {"guess after typed words", "In the garden we planted ", QString("tulips and roses")},
        {"placeholder in the empty view", "", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Editor e;
        e.view->setPlaceholder("Start writing");
        e.setText(c.text);
        e.view->show(c.guess);
        auto p = e.view->insertionPoint(int(c.text.size()));
        ASSERT_TRUE(p);
        const QImage image = paintedOffThread(e.view);
        const int lineHeight = int(QFontMetricsF(p->font).height());
        const QRect right(int(p->x) + 3, int(p->baseline) - lineHeight + 2, int(e.view->width() - p->x) - 4, lineHeight);
        EXPECT_GT(greyPixels(image, right), 30);
    }
}

TEST(GhostTextView, TellsTheGuessDrawnOnlyOnceAFrameHoldsIt) {
    Editor e;
    e.setText("In the garden we planted ");
    std::vector<bool> told;
    auto note = [&](bool drawn) { told.push_back(drawn); };

    // Nothing to draw: told at once.
    e.view->whenGuessDrawn(note);
    ASSERT_EQ(told, std::vector<bool>{false});

    // A guess: told after the frame that painted it went to the screen.
    told.clear();
    e.view->show(QString("tulips"));
    e.view->whenGuessDrawn(note);
    EXPECT_TRUE(told.empty());
    ASSERT_TRUE(ghostViewWaits([&] { return !told.empty(); }));
    EXPECT_EQ(told, std::vector<bool>{true});
    EXPECT_EQ(e.view->paintedGuess(), QString("tulips"));

    // A guess taken away before its frame: told it was never drawn.
    told.clear();
    e.view->show(QString("roses"));
    e.view->whenGuessDrawn(note);
    e.view->show(std::nullopt);
    EXPECT_EQ(told, std::vector<bool>{false});

    // A guess the editor cannot show (text after the caret) is never told drawn.
    told.clear();
    e.setText("In the garden we planted tulips", 6);
    e.view->show(QString(" lovely"));
    e.view->whenGuessDrawn(note);
    int frames = 0;
    QObject::connect(e.scene.window.get(), &QQuickWindow::frameSwapped, e.view, [&] { ++frames; });
    e.scene.window->update();
    ASSERT_TRUE(ghostViewWaits([&] { return frames > 1; }));
    GhostScene::settle();
    EXPECT_TRUE(told.empty());
}

}  // namespace
}  // namespace moxel
