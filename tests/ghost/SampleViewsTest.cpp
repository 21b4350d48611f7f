// Every view of the own editors loads and passes qmllint; the sample line, its caret, the
// Tab key cap and the key bar are laid out and drawn as pages expect.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QImage>
#include <QProcess>

#include "GhostQt.h"
#include "support/SourceTree.h"

namespace moxel {
namespace {

using ghosttest::Scene;

// Each view is created in an engine of its own, so no view can lean on imports or state another
// one left behind. Both models are built before the first view and outlive every engine of the
// loop.
TEST(GhostViews, EveryViewLoads) {
    ghosttest::app();
    GhostFieldModel field;
    GhostTextAreaModel area;
    int loaded = 0;
    QDirIterator it(":/ambermoxel/Ghost/qml", {"*.qml"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QString path = it.next();
        QQmlEngine engine;
        // Resource paths start with ":/", so putting "qrc" in front gives a URL such as
        // "qrc:/ambermoxel/Ghost/qml/X.qml".
        QQmlComponent component(&engine, QUrl("qrc" + path));
        // On failure create() returns null and the component keeps the reason. The object is
        // declared last, so it is destroyed before the component and the engine it depends on.
        std::unique_ptr<QObject> object(component.create());
        EXPECT_TRUE(object) << path.toStdString() << ": " << component.errorString().toStdString();
        ++loaded;
    }
    // An iterator that finds no resources would skip the loop and pass without a check; the lower
    // bound turns that into a failure.
    EXPECT_GE(loaded, 7);
}

TEST(GhostViews, QmlLintFindsNothing) {
    QString lint = MOXEL_QMLLINT;
    if (!QFile::exists(lint)) GTEST_SKIP() << "qmllint is not installed";
    // The linter is a separate process and can't read compiled-in resources, so it gets the files
    // of the source tree. Unlike the loading test, this looks at one folder without its
    // subfolders.
    QDir dir(QString::fromStdString(moxel::test::sourceDir()) + "/AmberMoxel/Ghost/qml");
    QStringList files;
    for (const QString& name : dir.entryList({"*.qml"}, QDir::Files)) files << dir.filePath(name);
    ASSERT_FALSE(files.isEmpty());
    // The C++ types of the module have no type description for the linter: it checks the rest.
    QStringList args{"--import", "disable", "--type", "disable", "--unqualified", "disable",
                     "--property", "disable", "--compiler", "disable"};
    QProcess process;
    process.start(lint, args + files);
    // False means that the linter didn't start or ran for more than 60 seconds; either way there
    // is no exit code worth reading.
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardOutput().toStdString()
                                     << process.readAllStandardError().toStdString();
}

// %1 takes the width of the white background and %2 the properties under test. The line sits at
// (10, 10), so its own coordinates differ from the window's by that much.
const char* kLine = R"(
import QtQuick
import "qrc:/ambermoxel/Ghost/qml"
Rectangle {
    width: %1; height: 60; color: "white"
    GhostLine { objectName: "line"; x: 10; y: 10; %2 }
}
)";

// Each arg() fills the lowest marker left, so the width must come before the properties. The
// properties go in last and aren't scanned again by a later arg().
Scene lineScene(const QString& properties, int width = 400) {
    return Scene(QString(kLine).arg(width).arg(properties).toUtf8(), {}, QSize(width, 60));
}

// An item below `root` in the visual tree by its object name (delegates included).
QQuickItem* visualChild(QQuickItem* root, const QString& name) {
    // Depth first: a child's whole subtree is searched before its next sibling. Delegates need
    // this walk because they may have a visual parent without being its QObject children, which
    // findChild() would miss.
    for (QQuickItem* child : root->childItems()) {
        if (child->objectName() == name) return child;
        if (QQuickItem* found = visualChild(child, name)) return found;
    }
    return nullptr;
}

// Searches the QObject tree at any depth and gives null for an unknown name. Callers use the
// result unchecked, so the name must exist in the line.
QQuickItem* part(QQuickItem* line, const char* name) { return line->findChild<QQuickItem*>(name); }

TEST(GhostLine, WhatTheLineShows) {
    // The second row shows that a guess which is set but empty still counts as a guess: the
    // placeholder is hidden and the value is announced with nothing after the colon. The label is
    // the typed text, or the placeholder when nothing is typed.
    struct Case {
        const char* properties;
        bool typed, guess, placeholder, tab;
        const char* label;
        const char* value;
    } cases[] = {
        {"typed: \"Hel\"; placeholder: \"Type\"", true, false, false, false, "Hel", ""},
        {"typed: \"\"; guess: \"\"; placeholder: \"Type\"", false, false, false, false, "Type", "Moxel’s guess: "},
        {"typed: \"\"; placeholder: \"Type\"", false, false, true, false, "Type", ""},
        {"typed: \"Hel\"; guess: \"lo\"; showsTab: true", true, true, false, true, "Hel", "Moxel’s guess: lo"},
        {"typed: \"Hel\"; guess: \"lo\"", true, true, false, false, "Hel", "Moxel’s guess: lo"},
    };
    for (const Case& c : cases) {
        Scene scene = lineScene(c.properties);
        ASSERT_TRUE(scene.errors.isEmpty()) << scene.errors.toStdString();
        auto* line = scene.find("line");
        ASSERT_TRUE(line);
        EXPECT_EQ(part(line, "typed")->isVisible(), c.typed) << c.properties;
        EXPECT_EQ(part(line, "guess")->isVisible(), c.guess) << c.properties;
        EXPECT_EQ(part(line, "placeholder")->isVisible(), c.placeholder) << c.properties;
        EXPECT_EQ(part(line, "tab")->isVisible(), c.tab) << c.properties;
        EXPECT_EQ(line->property("accessibleLabel").toString(), QString::fromUtf8(c.label)) << c.properties;
        EXPECT_EQ(line->property("accessibleValue").toString(), QString::fromUtf8(c.value)) << c.properties;
        // The caret stands right after the typed text, the guess or placeholder right after it.
        auto* cursor = part(line, "cursor");
        // Positions are relative to the line, not the window, so with nothing typed the caret is
        // at 0 although the line itself starts at 10.
        EXPECT_DOUBLE_EQ(cursor->x(), c.typed ? part(line, "typed")->width() : 0);
        if (c.guess) EXPECT_DOUBLE_EQ(part(line, "guess")->x(), cursor->x());
        if (c.tab) EXPECT_NEAR(part(line, "tab")->x(), part(line, "guess")->x() + part(line, "guess")->width() + 8, 0.5);
    }
}

TEST(GhostLine, SerifIsRegularAndLongTypingGivesWayAtItsStart) {
    // The weight asked for is DemiBold, yet the resulting font must be Normal: serif overrides the
    // weight.
    Scene serif = lineScene("typed: \"a\"; serif: true; weight: Font.DemiBold");
    auto* line = serif.find("line");
    EXPECT_EQ(line->property("lineFont").value<QFont>().weight(), QFont::Normal);
    Scene narrow = lineScene("width: 80; typed: \"a very long sentence that does not fit\"");
    auto* typed = part(narrow.find("line"), "typed");
    EXPECT_LE(typed->width(), 80);
    EXPECT_EQ(typed->property("elide").toInt(), 0);  // Text.ElideLeft: the end stays by the caret
    // A width within 80 alone would also hold for a short text; this proves that the sentence
    // really was cut.
    EXPECT_TRUE(typed->property("truncated").toBool());
}

TEST(GhostLine, CursorIsTallerThanTheTextAndDescendsBelowTheBaseline) {
    Scene scene = lineScene("typed: \"Hi\"; size: 20");
    auto* line = scene.find("line");
    auto* cursor = part(line, "cursor");
    // At size 20 the caret is 1.08 times the size high, 21.6, and below it ends 0.17 times the
    // size, 3.4, under the baseline.
    EXPECT_NEAR(cursor->height(), 21.6, 1e-9);
    // The caret item takes no room, so the guess can start at the same x; the visible stroke is
    // its child "bar", 1.5 wide.
    EXPECT_DOUBLE_EQ(cursor->width(), 0);
    double baseline = line->property("textBaseline").toDouble();
    EXPECT_NEAR(cursor->y() + cursor->height() - baseline, 3.4, 1e-9);
    EXPECT_DOUBLE_EQ(part(cursor, "bar")->width(), 1.5);
}

TEST(GhostLine, ScreenshotShowsGreyGuessAfterTheTypedText) {
    Scene scene = lineScene("typed: \"Dear\"; guess: \" friend\"; size: 20");
    auto* line = scene.find("line");
    auto* typed = part(line, "typed");
    auto* guess = part(line, "guess");
    QImage image = scene.window->grabWindow();
    ASSERT_FALSE(image.isNull());
    // The grabbed image is in device pixels while items use logical units: a 400 wide window
    // grabbed at 800 pixels gives a scale of 2.
    double scale = image.width() / double(scene.window->width());
    auto count = [&](QRectF r, auto test) {
        int n = 0;
        // The scaled area is rounded outwards to whole pixels. The bottom() and right() of a QRect
        // are its last row and column, hence the <= in the loops.
        QRect px = QRectF(r.x() * scale, r.y() * scale, r.width() * scale, r.height() * scale).toAlignedRect();
        for (int y = px.top(); y <= px.bottom(); ++y)
            for (int x = px.left(); x <= px.right(); ++x)
                if (test(image.pixelColor(x, y))) ++n;
        return n;
    };
    // Neutral middle tones only: white is above the range and dark text below it. Smoothed edges
    // of dark glyphs can fall inside it, so grey isn't counted over the typed text.
    auto grey = [](QColor c) {
        return std::abs(c.red() - c.blue()) < 10 && c.red() > 110 && c.red() < 200;
    };
    auto dark = [](QColor c) { return c.red() < 80 && c.green() < 80; };
    QRectF typedArea = typed->mapRectToScene(QRectF(0, 0, typed->width(), typed->height()));
    QRectF guessArea = guess->mapRectToScene(QRectF(0, 0, guess->width(), guess->height()));
    EXPECT_GE(guessArea.left(), typedArea.right() - 0.5);  // after the typed text
    // The first 2 units are left out because the caret and the end of the typed text meet the
    // guess there, and their dark pixels would break the next check.
    EXPECT_GT(count(guessArea.adjusted(2, 0, 0, 0), grey), 20);
    EXPECT_EQ(count(guessArea.adjusted(2, 0, 0, 0), dark), 0);
    EXPECT_GT(count(typedArea, dark), 20);
    EXPECT_EQ(count(QRectF(guessArea.right() + 4, 0, 60, 60), grey), 0);
}

TEST(KeyBar, KeysAndLabelsAreSpacedAsCards) {
    const char* source = R"(
import QtQuick
import "qrc:/ambermoxel/Ghost/qml"
KeyBar {
    objectName: "bar"; width: 400
    keys: [ { keys: ["↑", "↓"], label: "move" }, { keys: ["return"], label: "pick" } ]
    Text { objectName: "trailing"; text: "3 results" }
}
)";
    Scene scene(source);
    ASSERT_TRUE(scene.errors.isEmpty()) << scene.errors.toStdString();
    auto* bar = qobject_cast<QQuickItem*>(scene.root.get());
    ASSERT_TRUE(bar);
    EXPECT_DOUBLE_EQ(bar->height(), 40);
    auto* first = visualChild(bar, "entry0");
    auto* second = visualChild(bar, "entry1");
    ASSERT_TRUE(first && second);
    // Positions are read only after this, because the gaps below are compared as exact values.
    Scene::settle();
    auto children = first->childItems();
    std::vector<QQuickItem*> shown;
    // Hidden and zero-width children, such as a Repeater, take no part in the spacing and would
    // shift the indexes used below.
    for (auto* c : children)
        if (c->isVisible() && c->width() > 0) shown.push_back(c);
    ASSERT_EQ(shown.size(), 3u);  // two caps and the label
    EXPECT_DOUBLE_EQ(shown[1]->x() - (shown[0]->x() + shown[0]->width()), 8);
    EXPECT_DOUBLE_EQ(shown[2]->x() - (shown[1]->x() + shown[1]->width()), 8);
    QQuickItem* firstCapOfSecond = nullptr;
    // Picks the leftmost visible child by its x, not by its place in the child list.
    for (auto* c : second->childItems())
        if (c->isVisible() && c->width() > 0 && (!firstCapOfSecond || c->x() < firstCapOfSecond->x())) firstCapOfSecond = c;
    ASSERT_TRUE(firstCapOfSecond);
    // The two entries have separate coordinates, so both edges are mapped into the bar before they
    // are subtracted.
    double gap = second->mapToItem(bar, QPointF(firstCapOfSecond->x(), 0)).x() -
                 first->mapToItem(bar, QPointF(shown[2]->x() + shown[2]->width(), 0)).x();
    EXPECT_DOUBLE_EQ(gap, 18);
    EXPECT_EQ(firstCapOfSecond->property("shown").toString(), "return");
    auto* trailing = visualChild(bar, "trailing");
    ASSERT_TRUE(trailing);
    // The right edge of the trailing text ends at 384, which leaves a 16 unit margin inside the
    // 400 wide bar.
    EXPECT_NEAR(trailing->mapToItem(bar, QPointF(trailing->width(), 0)).x(), 400 - 16, 0.5);
}

TEST(KeyCap, CapNames) {
    Scene scene(R"(
import QtQuick
import "qrc:/ambermoxel/Ghost/qml"
KeyCap { objectName: "cap" }
)");
    auto* cap = qobject_cast<QQuickItem*>(scene.root.get());
    ASSERT_TRUE(cap);
    // Several names and symbols fold into one cap: "enter", "return" and "↩" all show "return". A
    // key without a special name, such as "K", shows as it is.
    struct Case {
        const char* key;
        const char* shown;
    } cases[] = {{"tab", "tab"}, {"⇥", "tab"}, {"Escape", "esc"}, {"esc", "esc"}, {"return", "return"},
                 {"enter", "return"}, {"↩", "return"}, {"space", "space"}, {"K", "K"}};
    for (const Case& c : cases) {
        // The same cap is used for every row, so this also checks that its text follows a later
        // change of the key.
        cap->setProperty("key", QString::fromUtf8(c.key));
        EXPECT_EQ(cap->property("shown").toString(), QString::fromUtf8(c.shown)) << c.key;
    }
}

}  // namespace
}  // namespace moxel
