// The library's package row offscreen: what a row without a page, author or badge leaves out,
// the chips past three folded into a "+N" chip, a long name kept to one line while the trailing
// control keeps its width, and clicks on the lead and the chevron forwarded only with a page.
#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>

#include "kit/KitScene.h"
#include "templateswindow/Warnings.h"

namespace moxel {
namespace {

// Splices a case's QML properties into a fixed scene, a 420-wide PackageRow with an 80-wide item
// named control declared inside it, then checks the loaded row through its items' geometry and
// properties. Each opened signal from the row adds one to a counter on the scene's root, which is
// how forwarded clicks are seen from C++. Both tests start collecting messages before they load
// the scene, so warnings raised during loading count too.
QByteArray rowScene(const QByteArray& row) {
    return "import \"qrc:/ambermoxel/LibraryBrowser/qml\"\nItem {\nwidth: 420; height: 200\nproperty int opened: 0\n"
           "PackageRow { objectName: \"row\"; width: 420; symbol: \"puzzlepiece.extension\"; onOpened: parent.opened++\n" +
           row + "\nItem { objectName: \"control\"; width: 80; height: 24 }\n}\n}\n";
}

// The event goes to the window, not to the item, so the item's centre is mapped to scene
// coordinates first, and whatever lies on top at that point gets the click. Settling afterwards
// lets the handlers run before the caller reads the counter. The item must not be null.
void click(kittest::Scene& s, QQuickItem* item) {
    QPointF middle = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(s.window.get(), Qt::LeftButton, Qt::NoModifier, middle.toPoint());
    kittest::settle();
}

TEST(PackageRow, WhatARowLeavesOutAndWhatItForwards) {
    struct Case {
        const char* what;
        QByteArray row;
        bool chevron, author, badge, chipsShown;
        // chipsDrawn counts the visible chips apart from the fold; more is the number in the fold
        // chip, and 0 means that no fold may show.
        int chipsDrawn, more;
    };
    const std::vector<Case> cases{
        {"no page, author, badge or chips", "name: \"Tidy\"; summary: \"Tidies.\"", false, false, false, false, 0, 0},
        {"a page, an author, a badge, four chips",
         "name: \"Tidy\"; author: \"Ana\"; badge: \"New\"; summary: \"Tidies.\"; openable: true\n"
         "chips: [[\"a\", \"One\"], [\"b\", \"Two\"], [\"c\", \"Three\"], [\"d\", \"Four\"]]",
         true, true, true, true, 3, 1},
        {"three chips: no fold", "name: \"Tidy\"; chips: [[\"a\", \"One\"], [\"b\", \"Two\"], [\"c\", \"Three\"]]", false, false,
         false, true, 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        kittest::Messages messages;
        kittest::Scene s(rowScene(c.row));
        ASSERT_TRUE(s.errors.isEmpty()) << s.errors.toStdString();
        kittest::settle();
        QQuickItem* row = s.find("row");
        // A part that was never created and one that is merely hidden both count as not shown.
        auto shown = [&](const char* name) {
            QQuickItem* item = kittest::Scene::find(row, name);
            return item && item->isVisible();
        };
        EXPECT_EQ(shown("chevron"), c.chevron);
        EXPECT_EQ(shown("author"), c.author);
        EXPECT_EQ(shown("badge"), c.badge);
        EXPECT_EQ(shown("chips"), c.chipsShown);
        int drawn = 0;
        // Counting needs a walk of the whole item tree, as a lookup by name gives one item. The
        // fold chip has another object name and is left out: four chips give 3 here and "+1"
        // below.
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            for (QQuickItem* child : item->childItems()) {
                if (child->objectName() == "useChip" && child->isVisible()) ++drawn;
                walk(child);
            }
        };
        walk(row);
        EXPECT_EQ(drawn, c.chipsDrawn);
        QQuickItem* more = kittest::Scene::find(row, "moreChip");
        EXPECT_EQ(more && more->isVisible(), c.more > 0);
        if (c.more > 0) EXPECT_EQ(more->property("text").toString(), "+" + QString::number(c.more));
        // The lead and the chevron open the page only when there is one.
        QQuickItem* lead = kittest::Scene::find(row, "lead");
        // The click lands on the summary text inside the lead, so the text must let it through.
        // With a page, this and the chevron's click make 2; without one, this click alone must
        // leave 0.
        click(s, kittest::Scene::find(lead, "summary"));
        if (c.chevron) click(s, kittest::Scene::find(row, "chevron"));
        EXPECT_EQ(s.root->property("opened").toInt(), c.chevron ? 2 : 0);
        EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
    }
}

TEST(PackageRow, ALongNameStaysOnOneLineAndTheTrailingControlKeepsItsWidth) {
    kittest::Messages messages;
    kittest::Scene s(rowScene("name: \"A very long name of an extension that never ends, and goes on and on\"; author: "
                           "\"Somebody with a long name too\"; openable: true\nsummary: \"" +
                           QByteArray("Word ").repeated(80) + "\"; summaryLines: 2"));
    ASSERT_TRUE(s.errors.isEmpty()) << s.errors.toStdString();
    kittest::settle();
    QQuickItem* row = s.find("row");
    QQuickItem* name = kittest::Scene::find(row, "name");
    QQuickItem* control = s.find("control");
    QQuickItem* chevron = kittest::Scene::find(row, "chevron");
    QQuickItem* summary = kittest::Scene::find(row, "summary");
    EXPECT_EQ(control->width(), 80);
    // Taken together, the edges must run in order from left to right: name, control, chevron, then
    // the row's end at 420. The row starts at x 0, so scene positions can be compared with its
    // width directly.
    EXPECT_LE(control->mapToScene(QPointF(control->width(), 0)).x(), chevron->mapToScene(QPointF(0, 0)).x());
    EXPECT_LE(chevron->mapToScene(QPointF(chevron->width(), 0)).x(), 420);
    EXPECT_LE(name->mapToScene(QPointF(name->width(), 0)).x(), control->mapToScene(QPointF(0, 0)).x());
    EXPECT_EQ(name->property("lineCount").toInt(), 1);
    EXPECT_EQ(summary->property("lineCount").toInt(), 2);
    // Two lines alone would also fit a summary that just fills them; this shows that the 400
    // characters were really cut.
    EXPECT_TRUE(summary->property("truncated").toBool());
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

}  // namespace
}  // namespace moxel
