// The main view's pages arrive: a page shown after the first fades in, rising 6 points unless it
// is the Write page; the first page, and every page under Reduce Motion, shows at once.
#include <gtest/gtest.h>

#include <QQmlApplicationEngine>
#include <QQmlContext>
#include <QQmlPropertyMap>
#include <QQuickItem>
#include <QQuickWindow>

#include "Kit/KitAppearance.h"
#include "Routes/RouteTable.h"
#include "Shell/MainWindowRoutes.h"
#include "kit/KitScene.h"

namespace moxel {
namespace {

// Motion plays in these cases as it does for the user; the desktop's look is put back after.
struct ArrivalMotion {
    // Initialised before the constructor body runs, so it holds the flag as it was before the
    // change.
    bool was = KitAppearance::shared().underTests();
    explicit ArrivalMotion(bool reduce) {
        KitAppearance::shared().setUnderTests(false);
        kittest::useLook(0, reduce);
    }
    // Also runs when a failed ASSERT leaves the test early, so later tests don't inherit moving
    // pages or Reduce Motion.
    ~ArrivalMotion() {
        KitAppearance::shared().setUnderTests(was);
        kittest::useLook(0, false);
    }
};

// Each case opens a fresh window on one page, checks that it stands still, then moves to the page
// under test and reads the very start of the arrival.
TEST(ShellMainViewArrival, PagesAfterTheFirstFadeInAndRise) {
    kittest::kitApp();
    struct Case {
        const char* what;
        bool reduceMotion;
        const char* to;
        bool fades;
        double rise;  // points below its place when it starts
    } cases[] = {
        {"Templates", false, "templates", true, 6},
        {"Settings", false, "settings", true, 6},
        {"Write only fades", false, "write", true, 0},
        {"Reduce Motion: Templates at once", true, "templates", false, 0},
    };
    for (const Case& c : cases) {
        // Declared before the engine, so the window loads with this motion setting and is gone
        // before the setting is put back.
        ArrivalMotion motion(c.reduceMotion);
        QQmlPropertyMap shell;
        for (const char* name : {"readiness", "notice", "addOnsSection", "companyName", "switchHelp", "errorMessage"})
            shell.insert(name, QString());
        for (const char* name : {"dark", "onboarding", "noModel", "switchEnabled"}) shell.insert(name, false);
        RouteTable routes;
        registerMainWindowRoutes(routes);
        // The first page must differ from the target, or there would be no move to watch:
        // Templates and Settings start from Write, and Write starts from Home.
        const std::string first = std::string(c.to) == "write" ? "home" : "write";
        shell.insert("tab", routes.tabIndex(*routes.tabNamed(first)));
        shell.insert("tabName", QString::fromStdString(first));
        shell.insert("tabTitles", routes.tabTitles());
        shell.insert("routes", QVariant::fromValue<QObject*>(&routes));
        QQmlApplicationEngine engine;
        for (const char* name : {"permissionRows", "app", "onboarding", "modelPage", "inference"})
            engine.rootContext()->setContextProperty(name, nullptr);
        engine.rootContext()->setContextProperty("shell", &shell);
        engine.load(QUrl("qrc:/ambermoxel/Shell/qml/MainWindow.qml"));
        ASSERT_EQ(engine.rootObjects().size(), 1);
        auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
        ASSERT_TRUE(window);
        // Lets the first page finish loading, so that the still values below are its resting
        // state.
        kittest::settle(10);
        QQuickItem* page = kittest::Scene::find(window->contentItem(), "page");
        ASSERT_TRUE(page) << c.what;
        EXPECT_DOUBLE_EQ(page->opacity(), 1.0) << c.what << ": the first page is there at once";
        QObject* rise = nullptr;
        // The page and its rise object are looked up once, before the move. The later checks rely
        // on these same objects carrying the next page too.
        for (QObject* t : page->findChildren<QObject*>())
            if (t->objectName() == "page-rise") rise = t;
        ASSERT_TRUE(rise) << c.what;
        EXPECT_DOUBLE_EQ(rise->property("y").toDouble(), 0.0) << c.what;

        // The name goes in before the index, so whatever reacts to the tab change already finds
        // the new name.
        shell.insert("tabName", QString(c.to));
        shell.insert("tab", routes.tabIndex(*routes.tabNamed(c.to)));
        if (c.fades)
            EXPECT_LT(page->opacity(), 1.0) << c.what << ": it starts to fade in";
        else
            EXPECT_DOUBLE_EQ(page->opacity(), 1.0) << c.what;
        // Nothing has settled since the insert, so this is the starting offset: 6 for Templates, 0
        // for Write, which only fades. Running events before these checks would let the animation
        // move on and blur the values.
        EXPECT_DOUBLE_EQ(rise->property("y").toDouble(), c.rise) << c.what;
    }
}

}  // namespace
}  // namespace moxel
