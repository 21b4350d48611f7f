/*
 * Loads the main window's QML against a property map that stands in for the shell object, then
 * changes values in the map and reads named items back. The map, the route table and the context
 * names are filled in before the load, because bindings read them while the window is being built.
 * After that, an insert updates the bindings on its key before it returns, so the checks follow
 * without running events. One test follows the text lines, the other the choice of page and the
 * switch to the wizard. Both gather QML warnings from start to finish and expect none.
 */
#include <gtest/gtest.h>

#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlPropertyMap>
#include <QQuickItem>
#include <QQuickWindow>

#include "Kit/BrandFonts.h"
#include "Kit/KitRegistration.h"
#include "Routes/RouteTable.h"
#include "Shell/MainWindowRoutes.h"
#include "support/QtTestApp.h"

namespace moxel {
namespace {

// Covers the two status lines: readiness shows its text as given, while the notice takes part only
// when it has something to say.
TEST(ShellMainWindowView, LoadsAndFollowsTheReadinessLine) {
    testing::qtApp();
    BrandFonts::registerFonts();
    Kit::registerTypes();
    QQmlPropertyMap shell;
    shell.insert("readiness", QString("Checking permissions\u2026"));
    shell.insert("notice", QString());
    shell.insert("dark", false);
    // The main view (onboarding over) at the Write tab.
    shell.insert("onboarding", false);
    // An index into the titles on the next line: 0 is Home, so 1 is Write.
    shell.insert("tab", 1);
    shell.insert("tabTitles", QStringList{"Home", "Write", "Templates", "Add-ons", "Settings"});
    shell.insert("addOnsSection", QString());
    shell.insert("companyName", QString());
    shell.insert("noModel", false);
    shell.insert("switchEnabled", false);
    shell.insert("switchHelp", QString());
    shell.insert("errorMessage", QString());
    RouteTable routes;
    registerMainWindowRoutes(routes);
    shell.insert("routes", QVariant::fromValue<QObject*>(&routes));
    QQmlApplicationEngine engine;
    QStringList warnings;
    // Connected before the load, so warnings raised while the window is being built are caught as
    // well as those from later updates.
    QObject::connect(&engine, &QQmlEngine::warnings, [&](const QList<QQmlError>& list) {
        // Only this view's own warnings: the permission rows are tested with their own model.
        for (const auto& w : list)
            if (w.url().path().endsWith("Shell/qml/MainWindow.qml") || w.url().path().contains("/MainView/qml/"))
                warnings << w.toString();
    });
    engine.rootContext()->setContextProperty("shell", &shell);
    // A null value still defines the name. Without it, a binding that mentions the name would
    // raise a ReferenceError instead of reading null.
    engine.rootContext()->setContextProperty("permissionRows", nullptr);
    engine.rootContext()->setContextProperty("app", nullptr);
    engine.rootContext()->setContextProperty("onboarding", nullptr);
    engine.load(QUrl("qrc:/ambermoxel/Shell/qml/MainWindow.qml"));
    // A failed load leaves the list of root objects empty, so this check must come before first().
    ASSERT_EQ(engine.rootObjects().size(), 1);
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    ASSERT_TRUE(window);
    EXPECT_EQ(window->title(), "Amber Moxel");
    auto* readiness = window->findChild<QObject*>("readiness");
    ASSERT_TRUE(readiness);
    EXPECT_EQ(readiness->property("text").toString(), "Checking permissions\u2026");
    // Proves that the line is bound to the map and not just copied at load.
    shell.insert("readiness", QString("Ready"));
    EXPECT_EQ(readiness->property("text").toString(), "Ready");
    EXPECT_TRUE(window->findChild<QObject*>("permission-rows"));

    // The latest notice shows under the readiness line while there is one.
    auto* notice = window->findChild<QQuickItem*>("notice");
    ASSERT_TRUE(notice);
    EXPECT_FALSE(notice->isVisible());
    const QString slow = "No suggestion: The model didn\u2019t answer within 2 seconds. Choose a faster model.";
    shell.insert("notice", slow);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_EQ(notice->property("text").toString(), slow);
    // Emptying the text is what hides the line again; there is no separate flag for it in the map.
    shell.insert("notice", QString());
    EXPECT_FALSE(notice->isVisible());

    // Checked last so that the updates above are covered too, not only the load.
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
}

// The page area shows what the route table names for the tab and the Add-ons section, and the
// empty state where it names nothing; during onboarding the window shows the wizard instead.
TEST(ShellMainWindowView, ShowsThePageTheRouteTableNames) {
    testing::qtApp();
    BrandFonts::registerFonts();
    Kit::registerTypes();
    QQmlPropertyMap shell;
    for (const char* name : {"readiness", "notice", "addOnsSection", "companyName", "switchHelp", "errorMessage"})
        shell.insert(name, QString());
    for (const char* name : {"dark", "onboarding", "noModel", "switchEnabled"}) shell.insert(name, false);
    RouteTable routes;
    registerMainWindowRoutes(routes);
    // The index comes from the table, so this test does not depend on the order of the tabs.
    shell.insert("tab", routes.tabIndex(MainTab::write));
    shell.insert("tabTitles", routes.tabTitles());
    shell.insert("routes", QVariant::fromValue<QObject*>(&routes));
    QQmlApplicationEngine engine;
    QStringList warnings;
    QObject::connect(&engine, &QQmlEngine::warnings, [&](const QList<QQmlError>& list) {
        for (const auto& w : list)
            if (w.url().path().endsWith("Shell/qml/MainWindow.qml") || w.url().path().contains("/MainView/qml/"))
                warnings << w.toString();
    });
    for (const char* name : {"permissionRows", "app", "onboarding", "modelPage", "inference"})
        engine.rootContext()->setContextProperty(name, nullptr);
    engine.rootContext()->setContextProperty("shell", &shell);
    engine.load(QUrl("qrc:/ambermoxel/Shell/qml/MainWindow.qml"));
    ASSERT_EQ(engine.rootObjects().size(), 1);
    auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
    ASSERT_TRUE(window);
    auto* area = window->findChild<QQuickItem*>("page-area");
    ASSERT_TRUE(area);
    // The page area's loader and the page it holds.
    ASSERT_EQ(area->childItems().size(), 1);
    // The loader stays while its page is replaced, so it is safe to keep this pointer across the
    // cases, but not one to a page.
    QQuickItem* loader = area->childItems().first();
    // Asks the loader anew on each call. With no page loaded it gives an empty string, which then
    // fails the comparison with a readable message.
    auto shownPage = [&]() -> QString {
        auto* page = loader->property("item").value<QObject*>();
        return page ? page->objectName() : QString();
    };
    // Tabs by their route names, at the places the table gives them.
    struct Case {
        const char* tab;
        // The section matters only on the Add-ons tab: "model" left set under Write still gives
        // write-page. Within Add-ons, "model" and "extensions" share addons-view, while
        // "phrasebooks" has a page of its own.
        const char* section;
        const char* page;
    } cases[] = {
        {"home", "", "home-page"},
        {"write", "", "write-page"},
        {"templates", "", "templates-tab"},
        {"write", "model", "write-page"},
        {"settings", "model", "settings-page"},
        {"addOns", "", "addons-view"},
        {"addOns", "model", "addons-view"},
        {"addOns", "extensions", "addons-view"},
        {"addOns", "phrasebooks", "phrasebooks-page"},
        {"settings", "", "settings-page"},
    };
    for (const Case& c : cases) {
        // An unknown route name gives no tab, and the assert stops the test before the value is
        // used.
        const std::optional<MainTab> tab = routes.tabNamed(c.tab);
        ASSERT_TRUE(tab) << c.tab;
        // Tab and section change in two steps, and the page is read only after both. Going from
        // phrasebooks to settings, the section is cleared while Add-ons is still the tab, and that
        // passing state is not checked.
        shell.insert("addOnsSection", QString(c.section));
        shell.insert("tab", routes.tabIndex(*tab));
        EXPECT_EQ(shownPage().toStdString(), c.page) << c.tab << " \"" << c.section << "\"";
    }
    auto* content = window->findChild<QObject*>("main-window-content");
    ASSERT_TRUE(content);
    // Reads the outer content's current item, one level above the page area: the main view as a
    // whole or the wizard.
    auto frame = [&] {
        auto* item = content->property("item").value<QObject*>();
        return item ? item->objectName() : QString();
    };
    EXPECT_EQ(frame().toStdString(), "main-view");
    // Goes to the wizard and back, to show that the main view returns when the flag is cleared and
    // not only at first load. The area and loader pointers from above are not used after this,
    // since the main view that held them has been replaced.
    shell.insert("onboarding", true);
    EXPECT_EQ(frame().toStdString(), "onboarding") << "the wizard page";
    shell.insert("onboarding", false);
    EXPECT_EQ(frame().toStdString(), "main-view");
    EXPECT_TRUE(warnings.isEmpty()) << warnings.join("\n").toStdString();
}

}  // namespace
}  // namespace moxel
