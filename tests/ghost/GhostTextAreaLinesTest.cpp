// The multi-line field with a fixed line height: every line, the empty last one too, that high
// with its glyphs centred on one baseline, a wrapping guess measured in whole lines; and the
// field as a page's view makes it, its functions given in QML.
#include <gtest/gtest.h>

#include <QDropEvent>
#include <QFontMetricsF>
#include <QMimeData>
#include <cmath>

#include "GhostQt.h"

namespace moxel {
namespace {

using ghosttest::press;
using ghosttest::Scene;
using ghosttest::type;

constexpr double kLine = 19.6;

const QByteArray kFixedArea = R"(
import QtQuick
import "qrc:/ambermoxel/Ghost/qml"
GhostTextArea { objectName: "area"; width: 240; areaModel: theModel; font.pixelSize: 14 }
)";

struct FixedArea {
    ghosttest::ManualTimersHolder timers;
    GhostTextAreaModel model;
    std::unique_ptr<Scene> scene;
    QQuickItem* root = nullptr;
    QQuickItem* edit = nullptr;
    GhostTextView* view = nullptr;

    FixedArea() {
        model.setLineHeight(kLine);
        scene = std::make_unique<Scene>(kFixedArea, std::vector<std::pair<QString, QObject*>>{{"theModel", &model}});
        EXPECT_TRUE(scene->errors.isEmpty()) << scene->errors.toStdString();
        root = qobject_cast<QQuickItem*>(scene->root.get());
        edit = root->property("editor").value<QQuickItem*>();
        view = root->property("textView").value<GhostTextView*>();
        edit->forceActiveFocus();
        Scene::settle();
    }
    // The baseline of the caret at `index`, in the area's coordinates.
    double baseline(int index) const {
        auto p = view->insertionPoint(index);
        if (!p) return -1;
        return view->mapToItem(root, QPointF(0, p->baseline)).y();
    }
    double wantedBaseline() const {
        return GhostTextAreaModel::centredBaseline(kLine, edit->property("font").value<QFont>());
    }
};

TEST(GhostTextAreaLines, EveryLineIsTheFixedHeightWithItsGlyphsCentred) {
    struct Case {
        const char* name;
        QString text;
        std::vector<int> lineStarts;  // a caret index on each line, top to bottom
    };
    const Case cases[] = {
        {"empty", "", {0}},
        {"one line", "one", {0}},
        {"two lines", "one\ntwo", {0, 4}},
        {"an empty last line", "one\n", {0, 4}},
        {"an empty line between", "one\n\nthree", {0, 4, 5}},
    };
    FixedArea f;
    const QFont font = f.edit->property("font").value<QFont>();
    QFontMetricsF m(font);
    // Centred: as much room above the ascent as below the descent.
    EXPECT_NEAR(f.wantedBaseline() - m.ascent(), kLine - f.wantedBaseline() - m.descent(), 1e-9);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        f.model.setText(c.text);
        Scene::settle();
        ASSERT_EQ(f.edit->property("text").toString(), c.text);
        for (std::size_t k = 0; k < c.lineStarts.size(); ++k)
            EXPECT_NEAR(f.baseline(c.lineStarts[k]), k * kLine + f.wantedBaseline(), 0.02) << "line " << k;
        EXPECT_NEAR(f.root->implicitHeight(), c.lineStarts.size() * kLine, 0.02);
    }
    // A line typed keeps the height too.
    f.model.setText("one");
    Scene::settle();
    f.edit->setProperty("cursorPosition", 3);
    press(f.edit, Qt::Key_Return, Qt::NoModifier, "\r");
    type(f.edit, "two");
    ASSERT_EQ(f.edit->property("text").toString(), "one\ntwo");
    EXPECT_NEAR(f.baseline(5), kLine + f.wantedBaseline(), 0.02);
    EXPECT_NEAR(f.root->implicitHeight(), 2 * kLine, 0.02);
}

TEST(GhostTextAreaLines, AWrappingGuessGrowsTheAreaInWholeLines) {
    FixedArea f;
    std::vector<GhostTextAreaModel::Reply> replies;
    f.model.setGuessRest([&](const QString&, GhostTextAreaModel::Reply reply) { replies.push_back(std::move(reply)); });
    type(f.edit, "Start");
    auto* timer = dynamic_cast<ManualGhostTimer*>(f.model.restTimer());
    ASSERT_TRUE(timer && timer->fire());
    ASSERT_EQ(replies.size(), 1u);
    replies[0](QString(" of a rather long guess that wraps over several lines of this narrow area"));
    Scene::settle();
    ASSERT_TRUE(f.view->guess());
    const double lines = f.root->implicitHeight() / kLine;
    EXPECT_GE(lines, 3 - 0.001);
    EXPECT_NEAR(lines, std::round(lines), 0.002) << f.root->implicitHeight();
    press(f.edit, Qt::Key_Escape);
    EXPECT_NEAR(f.root->implicitHeight(), kLine, 0.02);
}

// The model made in a page's view, its functions written there: the guess asked on the main
// thread, Tab and Escape reaching the view's functions only without a guess.
TEST(GhostTextAreaLines, AViewMadeModelCallsItsFunctions) {
    ghosttest::ManualTimersHolder timers;
    Scene scene(R"(
import QtQuick
import AmberMoxel.Ghost
import "qrc:/ambermoxel/Ghost/qml"
GhostTextArea {
    id: area
    objectName: "area"
    width: 240
    property int tabs: 0
    property int cancels: 0
    property var asked: []
    editorName: "input"
    areaModel: GhostTextAreaModel {
        lineHeight: 19.6
        guess: function (typed) { area.asked.push(typed); return typed === "Dear" ? " Sam," : "" }
        tab: function () { area.tabs += 1 }
        cancel: function () { area.cancels += 1 }
    }
}
)");
    ASSERT_TRUE(scene.errors.isEmpty()) << scene.errors.toStdString();
    auto* root = qobject_cast<QQuickItem*>(scene.root.get());
    auto* edit = root->property("editor").value<QQuickItem*>();
    auto* view = root->property("textView").value<GhostTextView*>();
    auto* model = root->property("areaModel").value<GhostTextAreaModel*>();
    ASSERT_TRUE(edit && view && model);
    EXPECT_EQ(edit->objectName(), "input");
    EXPECT_TRUE(view->showsTabHint());
    EXPECT_TRUE(model->takesEscape());
    edit->forceActiveFocus();
    Scene::settle();
    type(edit, "Dear");
    auto* timer = dynamic_cast<ManualGhostTimer*>(model->restTimer());
    ASSERT_TRUE(timer && timer->fire());
    Scene::settle();
    EXPECT_EQ(root->property("asked").toStringList(), QStringList{"Dear"});
    EXPECT_EQ(view->guess(), " Sam,");
    press(edit, Qt::Key_Escape);  // the guess goes, the view's function is not called
    EXPECT_FALSE(view->guess());
    EXPECT_EQ(root->property("cancels").toInt(), 0);
    press(edit, Qt::Key_Escape);
    EXPECT_EQ(root->property("cancels").toInt(), 1);
    // A guess taken with Tab; the next Tab goes to the view's function and types no tab.
    type(edit, "x");
    press(edit, Qt::Key_Backspace, Qt::NoModifier, QString(QChar(0x08)));
    ASSERT_TRUE(timer->fire());
    Scene::settle();
    ASSERT_EQ(view->guess(), " Sam,");
    press(edit, Qt::Key_Tab, Qt::NoModifier, "\t");
    EXPECT_EQ(edit->property("text").toString(), "Dear Sam,");
    EXPECT_EQ(root->property("tabs").toInt(), 0);
    press(edit, Qt::Key_Tab, Qt::NoModifier, "\t");
    EXPECT_EQ(root->property("tabs").toInt(), 1);
    EXPECT_EQ(edit->property("text").toString(), "Dear Sam,");
    // An answer of nothing shows nothing.
    ASSERT_TRUE(timer->fire());
    Scene::settle();
    EXPECT_FALSE(view->guess());
}

// Without line breaks, text that comes without a key keeps the rule of pasted text too.
TEST(GhostTextAreaLines, DroppedLinesJoinWithoutLineBreaks) {
    struct Case {
        const char* name;
        QString dropped;
        QString then;
    };
    const Case cases[] = {
        {"two lines", "one\ntwo", "Hi one two"},
        {"a carriage return and a line feed", "one\r\ntwo", "Hi one  two"},
        {"a paragraph separator", QString("one") + QChar(0x2029) + "two", "Hi one two"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ghosttest::ManualTimersHolder timers;
        GhostTextAreaModel model;
        model.allowsLineBreaks = false;
        Scene scene(kFixedArea, {{"theModel", &model}});
        ASSERT_TRUE(scene.errors.isEmpty()) << scene.errors.toStdString();
        auto* root = qobject_cast<QQuickItem*>(scene.root.get());
        auto* edit = root->property("editor").value<QQuickItem*>();
        model.setText("Hi ");
        Scene::settle();
        QRectF end;
        QMetaObject::invokeMethod(edit, "positionToRectangle", Q_RETURN_ARG(QRectF, end), Q_ARG(int, 3));
        QMimeData data;
        data.setText(c.dropped);
        QDropEvent drop(end.center() + QPointF(2, 0), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(edit, &drop);
        Scene::settle();
        EXPECT_EQ(edit->property("text").toString(), c.then);
        EXPECT_EQ(model.text(), c.then);
    }
}

}  // namespace
}  // namespace moxel
