// The main window's header row: the company chip keeps clear of the tabs, cutting a long name
// short on its one line.
#include <gtest/gtest.h>

#include <QImage>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQmlPropertyMap>
#include <QQuickItem>
#include <QQuickWindow>
#include <cstdlib>
#include <memory>

#include "kit/KitScene.h"

namespace moxel {
namespace {

// The members are destroyed in reverse order: the window first, then the root item, then the
// engine that made it, and the property map last. The map has to come last because the engine's
// context holds only a plain pointer to it.
struct HeaderRow {
    QQmlPropertyMap shell;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QObject> root;
    std::unique_ptr<QQuickWindow> window;
    QString errors;

    // If the QML fails to load, this returns early with root and window null and the reason in
    // errors. A test must therefore assert root before it touches anything else.
    HeaderRow(int width, const QString& company) {
        kittest::kitApp();
        shell.insert("tabTitles", QStringList{"Home", "Write", "Templates", "Add-ons", "Settings"});
        // Index 1 is Write in the titles above, so tab-Home is an unchosen tab. The shadow test
        // relies on that when it compares the two.
        shell.insert("tab", 1);
        shell.insert("companyName", company);
        shell.insert("switchEnabled", true);
        shell.insert("switchHelp", QString());
        engine = std::make_unique<QQmlEngine>();
        engine->rootContext()->setContextProperty("shell", &shell);
        engine->rootContext()->setContextProperty("app", nullptr);
        QQmlComponent component(engine.get(), QUrl("qrc:/ambermoxel/MainView/qml/MainHeader.qml"));
        root.reset(component.create());
        if (!root) {
            errors = component.errorString();
            return;
        }
        window = std::make_unique<QQuickWindow>();
        auto* item = qobject_cast<QQuickItem*>(root.get());
        // This sets the visual parent only; root still owns the item.
        item->setParentItem(window->contentItem());
        item->setWidth(width);
        window->resize(width, 60);
        window->show();
        kittest::settle(10);
    }
    QQuickItem* find(const char* name) const { return kittest::Scene::find(qobject_cast<QQuickItem*>(root.get()), name); }
    // Gives scene coordinates, so items nested under different parents can be compared directly. A
    // name that is not found gives an empty rectangle rather than a crash.
    QRectF frame(const char* name) const {
        QQuickItem* item = find(name);
        if (!item) return {};
        return item->mapRectToScene(QRectF(0, 0, item->width(), item->height()));
    }
};

TEST(ShellMainHeader, TheCompanyChipKeepsClearOfTheTabs) {
    const QString longName = "The Larkspur and Hollowell Regional Cooperative of Independent Booksellers";
    struct Case {
        const char* what;
        int width;
        QString name;
        // Whether the name is expected to be cut. The same long name is cut at 1600 and whole at
        // 2600, so the room for it must grow with the window.
        bool cut;
    } cases[] = {
        {"a short name at the smallest width", 960, "Larkspur & Co", false},
        {"a long name at the smallest width", 960, longName, true},
        {"a long name in a wide window", 1600, longName, true},
        {"a long name in a very wide window", 2600, longName, false},
    };
    for (const Case& c : cases) {
        HeaderRow row(c.width, c.name);
        ASSERT_TRUE(row.root) << row.errors.toStdString();
        const QRectF tabs = row.frame("header-tabs");
        const QRectF chip = row.frame("company-chip");
        const QRectF menu = row.frame("main-menu-slot");
        ASSERT_TRUE(row.find("company-chip")->isVisible()) << c.what;
        EXPECT_GE(chip.left(), tabs.right()) << c.what << ": the chip starts right of the tabs";
        EXPECT_LE(chip.right(), menu.left()) << c.what << ": and ends before the menu";
        QQuickItem* name = row.find("company-name");
        ASSERT_TRUE(name);
        // A cut name changes only what is drawn: truncated turns true while the text property
        // keeps the full string, which is checked below.
        EXPECT_EQ(name->property("truncated").toBool(), c.cut) << c.what;
        EXPECT_EQ(name->property("lineCount").toInt(), 1) << c.what << ": one line";
        EXPECT_EQ(name->property("text").toString(), c.name) << c.what << ": the name itself is whole";
        // With the variable set to "shot", the second case saves "shot-960-cut.png" and the first
        // "shot-960.png", so the two cases of equal width don't overwrite each other.
        if (const char* out = std::getenv("MOXEL_HEADER_SHOT"))
            row.window->grabWindow().save(QString(out) + "-" + QString::number(c.width) + (c.cut ? "-cut" : "") + ".png");
    }
}

// The chosen tab's pill is raised: a soft shadow lies under its bottom edge, on the track, where
// under the other tabs the track shows plain.
TEST(ShellMainHeader, TheChosenTabsPillCastsAShadowOnTheTrack) {
    HeaderRow row(960, QString());
    ASSERT_TRUE(row.root) << row.errors.toStdString();
    const QImage shot = row.window->grabWindow().convertToFormat(QImage::Format_RGB32);
    const QRectF pill = row.frame("pill");
    const QRectF home = row.frame("tab-Home");
    ASSERT_FALSE(pill.isEmpty());
    // Scene points are used directly as pixel positions, which agree only at a device pixel ratio
    // of 1.
    const auto grey = [&](double x, double y) { return qGray(shot.pixel(int(x), int(y))); };
    // Two points below the pill: past its one-point edge, still on the track.
    const double y = pill.bottom() + 2;
    ASSERT_LT(y, row.frame("header-tabs").bottom());
    // Both samples lie at the same height, so only the shadow should tell them apart. Lower grey
    // is darker: beside a plain track of 230, a value of 226 passes and 227 does not.
    EXPECT_LT(grey(pill.center().x(), y), grey(home.center().x(), y) - 3);
    if (const char* out = std::getenv("MOXEL_HEADER_SHOT")) shot.save(QString(out) + "-pill.png");
}

}  // namespace
}  // namespace moxel
