// The single-line and multi-line fields on their models: the text both ways, the guess
// function, the key callbacks, and the multi-line field's request 0.6 s after the last edit.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <cmath>
#include <thread>

#include "GhostQt.h"

namespace moxel {
namespace {

using ghosttest::press;
using ghosttest::Scene;
using ghosttest::type;

const QByteArray kField = R"(
import QtQuick
import "qrc:/ambermoxel/Ghost/qml"
GhostField { objectName: "field"; width: 240; fieldModel: theModel }
)";

const QByteArray kArea = R"(
import QtQuick
import "qrc:/ambermoxel/Ghost/qml"
GhostTextArea { objectName: "area"; width: 240; areaModel: theModel; font.pixelSize: 15 }
)";

template <class Model>
struct Field {
    ghosttest::ManualTimersHolder timers;
    Model model;
    std::unique_ptr<Scene> scene;
    QQuickItem* root = nullptr;
    QQuickItem* edit = nullptr;
    GhostTextView* view = nullptr;

    void load(const QByteArray& source) {
        scene = std::make_unique<Scene>(source, std::vector<std::pair<QString, QObject*>>{{"theModel", &model}});
        EXPECT_TRUE(scene->errors.isEmpty()) << scene->errors.toStdString();
        root = qobject_cast<QQuickItem*>(scene->root.get());
        edit = root->property("editor").value<QQuickItem*>();
        view = root->property("textView").value<GhostTextView*>();
        edit->forceActiveFocus();
        Scene::settle();
    }
    QString text() const { return edit->property("text").toString(); }
};

TEST(GhostField, TextFlowsBothWaysAndTheGuessFollowsTyping) {
    Field<GhostFieldModel> f;
    f.model.guess = [](const QString& before) -> std::optional<QString> {
        if (QString("settings").startsWith(before) && !before.isEmpty() && before != "settings")
            return QString("settings").mid(before.size());
        return std::nullopt;
    };
    f.model.placeholder = "Search";
    f.load(kField);
    ASSERT_TRUE(f.view);
    EXPECT_TRUE(f.view->isSingleLine());
    EXPECT_EQ(f.view->placeholder(), "Search");
    type(f.edit, "set");
    EXPECT_EQ(f.model.text(), "set");
    EXPECT_EQ(f.view->guess(), "tings");
    press(f.edit, Qt::Key_Tab);
    EXPECT_EQ(f.model.text(), "settings");
    EXPECT_FALSE(f.view->guess());
    // Set from outside: the caret goes to the end.
    f.model.setText("from the page");
    Scene::settle();
    EXPECT_EQ(f.text(), "from the page");
    EXPECT_EQ(f.edit->property("cursorPosition").toInt(), 13);
    // The field measures 200 wide unproposed and one line high.
    EXPECT_DOUBLE_EQ(f.root->implicitWidth(), 200);
    EXPECT_DOUBLE_EQ(f.root->implicitHeight(), f.root->property("lineHeight").toDouble());
}

// One line of the field's font is its ascent, descent and leading (some fonts leave room
// between lines): the field is that high, and its line sits centred in it.
TEST(GhostField, OneLineHighIncludesTheFontsLeading) {
    ghosttest::app();
    ghosttest::ManualTimersHolder timers;
    std::optional<QString> family;
    for (const QString& f : QFontDatabase::families()) {
        QFont font(f);
        font.setPixelSize(13);
        if (QFontMetricsF(font).leading() >= 1) {
            family = f;
            break;
        }
    }
    if (!family) GTEST_SKIP() << "no installed font has a leading";
    QFont font(*family);
    font.setPixelSize(13);
    QFontMetricsF m(font);
    GhostFieldModel model;
    Scene scene(QByteArray("import QtQuick\nimport \"qrc:/ambermoxel/Ghost/qml\"\n"
                           "GhostField { width: 240; fieldModel: theModel; font.family: \"") +
                    family->toUtf8() + "\"; font.pixelSize: 13 }\n",
                {{"theModel", &model}});
    ASSERT_TRUE(scene.errors.isEmpty()) << scene.errors.toStdString();
    auto* root = qobject_cast<QQuickItem*>(scene.root.get());
    EXPECT_DOUBLE_EQ(root->property("lineHeight").toDouble(), std::ceil(m.ascent() + m.descent() + m.leading()))
        << family->toStdString();
    EXPECT_DOUBLE_EQ(root->implicitHeight(), root->property("lineHeight").toDouble());
}

TEST(GhostField, KeysReachTheNewestCallbacks) {
    Field<GhostFieldModel> f;
    int submits = 0, cancels = 0, ends = 0;
    f.model.onSubmit = [&] { ++submits; };
    f.load(kField);
    f.model.onCancel = [&] { ++cancels; };
    f.model.onEndEditing = [&] { ++ends; };
    f.model.update();
    f.model.onSubmit = [&] { submits += 10; };  // replaced after the view was made
    press(f.edit, Qt::Key_Return, Qt::NoModifier, "\r");
    press(f.edit, Qt::Key_Escape);
    EXPECT_EQ(submits, 10);
    EXPECT_EQ(cancels, 1);
    f.edit->setFocus(false);
    Scene::settle();
    EXPECT_EQ(ends, 1);
    // Letter spacing from the model.
    f.model.kern = 1.5;
    f.model.update();
    EXPECT_DOUBLE_EQ(f.edit->property("font").value<QFont>().letterSpacing(), 1.5);
}

// A guessRest that records each request and lets the test reply.
struct Asker {
    std::vector<QString> asked;
    std::vector<GhostTextAreaModel::Reply> replies;
    GhostTextAreaModel::GuessRest fn() {
        return [this](const QString& text, GhostTextAreaModel::Reply reply) {
            asked.push_back(text);
            replies.push_back(std::move(reply));
        };
    }
};

TEST(GhostTextArea, AsksForTheRestOnlyAfterThePause) {
    Field<GhostTextAreaModel> f;
    Asker asker;
    f.model.guessRest = asker.fn();
    f.load(kArea);
    EXPECT_TRUE(f.view->showsTabHint());  // a key cap whenever guesses come
    type(f.edit, "Dear");
    auto* timer = dynamic_cast<ManualGhostTimer*>(f.model.restTimer());
    ASSERT_NE(timer, nullptr);
    EXPECT_TRUE(timer->active());
    EXPECT_DOUBLE_EQ(timer->interval(), 0.6);
    EXPECT_FALSE(timer->repeating());
    EXPECT_TRUE(asker.asked.empty());  // not before the pause
    type(f.edit, " S");                // every edit restarts the wait
    EXPECT_TRUE(asker.asked.empty());
    ASSERT_TRUE(timer->fire());
    ASSERT_EQ(asker.asked, std::vector<QString>{"Dear S"});
    asker.replies.back()(QString("ir,"));
    Scene::settle();
    EXPECT_EQ(f.view->guess(), "ir,");
    EXPECT_EQ(f.model.text(), "Dear S");
    press(f.edit, Qt::Key_Tab);  // Tab accepts
    EXPECT_EQ(f.model.text(), "Dear Sir,");
    EXPECT_FALSE(f.view->guess());
}

TEST(GhostTextArea, StaleOrUnwantedRequestsShowNothing) {
    Field<GhostTextAreaModel> f;
    Asker asker;
    f.model.guessRest = asker.fn();
    f.load(kArea);
    // White space alone asks nothing.
    type(f.edit, "  ");
    auto* timer = dynamic_cast<ManualGhostTimer*>(f.model.restTimer());
    EXPECT_TRUE(!timer || !timer->active());
    // An answer after more typing is dropped.
    type(f.edit, "Hi");
    timer = dynamic_cast<ManualGhostTimer*>(f.model.restTimer());
    ASSERT_TRUE(timer && timer->fire());
    ASSERT_EQ(asker.replies.size(), 1u);
    type(f.edit, "!");
    asker.replies[0](QString(" there"));
    Scene::settle();
    EXPECT_FALSE(f.view->guess());
    // An answer after the caret moved is dropped.
    ASSERT_TRUE(timer->fire());
    ASSERT_EQ(asker.replies.size(), 2u);
    press(f.edit, Qt::Key_Left);
    asker.replies[1](QString(" there"));
    Scene::settle();
    EXPECT_FALSE(f.view->guess());
    // A caret inside the text asks nothing.
    type(f.edit, "x");
    EXPECT_FALSE(timer->active());
    // An answer from another thread arrives on the main thread; a none answer shows nothing.
    press(f.edit, Qt::Key_End);
    type(f.edit, "y");
    ASSERT_TRUE(timer->fire());
    std::thread([reply = asker.replies.back()] { reply(std::nullopt); }).join();
    Scene::settle();
    EXPECT_FALSE(f.view->guess());
    type(f.edit, "z");
    ASSERT_TRUE(timer->fire());
    std::thread([reply = asker.replies.back()] { reply(QString(" more")); }).join();
    Scene::settle();
    EXPECT_EQ(f.view->guess(), " more");
    // Escape removes it; without a guess Escape goes to onCancel.
    int cancels = 0;
    f.model.onCancel = [&] { ++cancels; };
    press(f.edit, Qt::Key_Escape);
    EXPECT_FALSE(f.view->guess());
    EXPECT_EQ(cancels, 0);
    press(f.edit, Qt::Key_Escape);
    EXPECT_EQ(cancels, 1);
}

TEST(GhostTextArea, WithoutLineBreaksReturnEndsEditingAndPastedLinesJoin) {
    Field<GhostTextAreaModel> f;
    f.model.allowsLineBreaks = false;
    int ends = 0;
    f.model.onEndEditing = [&] { ++ends; };
    f.load(kArea);
    type(f.edit, "ab");
    press(f.edit, Qt::Key_Return, Qt::NoModifier, "\r");
    EXPECT_EQ(f.text(), "ab");
    EXPECT_FALSE(f.edit->hasActiveFocus());
    EXPECT_EQ(ends, 1);
    f.edit->forceActiveFocus();
    Scene::settle();
    QGuiApplication::clipboard()->setText("one\ntwo");
    press(f.edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(f.text(), "abone two");
    // Text from the model keeps its line breaks.
    f.model.setText("kept\nbreak");
    Scene::settle();
    EXPECT_EQ(f.text(), "kept\nbreak");
}

TEST(GhostTextArea, GrowsWhileAGuessAtItsEndWraps) {
    Field<GhostTextAreaModel> f;
    Asker asker;
    f.model.guessRest = asker.fn();
    f.load(kArea);
    type(f.edit, "Start");
    double before = f.root->implicitHeight();
    auto* timer = dynamic_cast<ManualGhostTimer*>(f.model.restTimer());
    ASSERT_TRUE(timer && timer->fire());
    asker.replies.back()(QString(" of a rather long guess that wraps over several lines of this narrow area"));
    Scene::settle();
    ASSERT_TRUE(f.view->guess());
    EXPECT_GT(f.root->implicitHeight(), before + 20);
    press(f.edit, Qt::Key_Escape);
    EXPECT_DOUBLE_EQ(f.root->implicitHeight(), before);
}

}  // namespace
}  // namespace moxel
