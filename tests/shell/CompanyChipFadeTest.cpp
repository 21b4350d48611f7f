// The header's company chip as a company comes or goes while the window shows: it fades in, and
// out still naming the company it leaves, at once under Reduce Motion; the switch stays put.
#include <gtest/gtest.h>

#include <chrono>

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

// Motion plays as it does for the user; the desktop's look is put back after.
struct ChipFadeMotion {
    // Read before the constructor's body runs, so it holds the value from before
    // setUnderTests(false), which the destructor needs.
    bool was = KitAppearance::shared().underTests();
    explicit ChipFadeMotion(bool reduce) {
        KitAppearance::shared().setUnderTests(false);
        kittest::useLook(0, reduce);
    }
    ~ChipFadeMotion() {
        KitAppearance::shared().setUnderTests(was);
        kittest::useLook(0, false);
    }
};

// Tries check, lets the scene settle between tries, and gives up after 20 seconds. check runs at
// least once, so a condition that already holds returns true without any settling. The caller's
// check may also record what it sees, because it runs on each pass.
bool settlesTo(const std::function<bool()>& check) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!check()) {
        if (std::chrono::steady_clock::now() > until) return false;
        kittest::settle(1);
    }
    return true;
}

TEST(ShellCompanyChip, FadesAsACompanyComesOrGoes) {
    kittest::kitApp();
    struct Case {
        const char* what;
        bool reduceMotion;
        const char* from;
        const char* to;
        // True when an opacity strictly between 0 and 1 must be seen; false when none may be.
        bool fades;
        bool resizes;  // its width passes through values between the old and the new
    } cases[] = {
        {"a company comes", false, "", "Harbour", true, true},
        {"the company goes", false, "Harbour", "", true, false},
        {"Reduce Motion: it comes at once", true, "", "Harbour", false, false},
        {"Reduce Motion: it goes at once", true, "Harbour", "", false, false},
        {"another name: no fade, the width moves", false, "Harbour", "Quay & Daughters", false, true},
        {"Reduce Motion: another name's width at once", true, "Harbour", "Quay & Daughters", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Declared ahead of the engine and so destroyed after it: the look is put back once the
        // window is gone.
        ChipFadeMotion motion(c.reduceMotion);
        // Plays the shell object that the QML binds to. The engine does not own it, so it has to
        // outlive the engine, which its place above the engine ensures.
        QQmlPropertyMap shell;
        for (const char* name : {"readiness", "notice", "addOnsSection", "switchHelp", "errorMessage"})
            shell.insert(name, QString());
        shell.insert("companyName", QString(c.from));
        for (const char* name : {"dark", "onboarding", "noModel", "switchEnabled"}) shell.insert(name, false);
        RouteTable routes;
        // Must come before the tab lookup below, whose result is dereferenced.
        registerMainWindowRoutes(routes);
        shell.insert("tab", routes.tabIndex(*routes.tabNamed("home")));
        shell.insert("tabName", QString("home"));
        shell.insert("tabTitles", routes.tabTitles());
        shell.insert("routes", QVariant::fromValue<QObject*>(&routes));
        QQmlApplicationEngine engine;
        // Defined as null so that a binding that reads one of these names finds null instead of
        // raising a ReferenceError. Like "shell" below, they are set before load(), which
        // evaluates the bindings.
        for (const char* name : {"permissionRows", "app", "onboarding", "modelPage", "inference"})
            engine.rootContext()->setContextProperty(name, nullptr);
        engine.rootContext()->setContextProperty("shell", &shell);
        engine.load(QUrl("qrc:/ambermoxel/Shell/qml/MainWindow.qml"));
        ASSERT_EQ(engine.rootObjects().size(), 1);
        auto* window = qobject_cast<QQuickWindow*>(engine.rootObjects().first());
        ASSERT_TRUE(window);
        kittest::settle(10);
        QQuickItem* chip = kittest::Scene::find(window->contentItem(), "company-chip");
        QQuickItem* toggle = kittest::Scene::find(window->contentItem(), "suggestions-switch");
        ASSERT_TRUE(chip && toggle);
        // Room for the whole name (this header's other parts are stand-ins).
        chip->setProperty("maximumWidth", 400);
        // The measurement has to start from rest. If the width were still moving after the new
        // maximum, that movement would count as a resize in the check below.
        ASSERT_TRUE(settlesTo([&] { return chip->width() == chip->implicitWidth(); }));
        const bool before = std::string(c.from) != "";
        const bool after = std::string(c.to) != "";
        EXPECT_EQ(chip->isVisible(), before);
        EXPECT_DOUBLE_EQ(chip->opacity(), before ? 1.0 : 0.0) << "at start it is there at once";
        const QPointF switchAt = toggle->mapToScene(QPointF(0, 0));

        const double widthBefore = chip->width();
        // The change under test starts here: the map tells the bindings that read companyName of
        // the new value.
        shell.insert("companyName", QString(c.to));
        const double end = after ? 1.0 : 0.0;
        bool between = false;  // seen part-way
        bool resized = false;
        double widthAfter = widthBefore;
        bool namedAsBefore = true;  // while part-way, the chip named the company it had
        // The check samples the chip and also decides when it is at rest. Both conditions are
        // needed, since a mere change of name leaves the opacity at 1 from the first pass and only
        // the width shows that something still moves. The implicit width is read anew each time
        // because it follows the name.
        ASSERT_TRUE(settlesTo([&] {
            const double o = chip->opacity();
            if (o > 0 && o < 1) {
                between = true;
                if (!chip->isVisible()) ADD_FAILURE() << "hidden while it fades";
                // From "Harbour" to "" the chip must keep saying "Harbour" while it fades out;
                // from "" to "Harbour" there is no earlier name, so the new one is expected during
                // the fade in.
                if (chip->property("name").toString() != QString(before ? c.from : c.to)) namedAsBefore = false;
            }
            widthAfter = chip->implicitWidth();
            const double w = chip->width();
            // A jump straight from the old width to the new one matches one of the two ends on
            // every pass and leaves this false.
            if (w != widthBefore && w != widthAfter) resized = true;
            return o == end && w == widthAfter;
        }));
        EXPECT_EQ(between, c.fades);
        EXPECT_EQ(resized, c.resizes) << widthBefore << " -> " << widthAfter;
        EXPECT_TRUE(namedAsBefore) << "a chip on its way out still names the company it leaves";
        EXPECT_EQ(chip->isEnabled(), after) << "a chip on its way out opens nothing";
        EXPECT_EQ(chip->isVisible(), after);
        if (after) EXPECT_EQ(chip->property("name").toString(), QString(c.to));
        EXPECT_EQ(toggle->mapToScene(QPointF(0, 0)), switchAt) << "the switch stays at the right edge";
    }
}

}  // namespace
}  // namespace moxel
