// The access step's status line takes its colour from what it says: done in the success green,
// the reopen that continuing will do in the darker ink, what is still awaited in the light one.
#include <gtest/gtest.h>

#include <QQmlContext>
#include <QQmlPropertyMap>
#include <QQuickItem>
#include <QQuickWindow>

#include "Design/Palette.h"
#include "kit/KitScene.h"

namespace moxel {
namespace {

// Builds the access step's page afresh for each row, with a plain property map in place of the
// wizard's model, then compares the status line's text and colour with the row. The expected
// colour is resolved for the light look, so the look set at the start must be light too.
TEST(AccessStatusLine, ItsColourFollowsWhatItSays) {
    kittest::kitApp();
    kittest::useLook(0, true);
    const struct {
        const char* status;
        bool ready, reopens;
        Palette::Name colour;
    } rows[] = {
        {"Accessibility and screen reading are on", true, false, Palette::Name::success},
        {"Accessibility is on. Amber Moxel reopens once when you continue, so it can see your keys.", false, true,
         Palette::Name::ink2},
        {"Waiting for Accessibility. The scratchpad works without it.", false, false, Palette::Name::ink3},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.status);
        // Stands before the engine so that warnings from loading the page are already being
        // gathered for the check at the end of the row.
        kittest::Messages messages;
        QQmlEngine engine;
        QQmlPropertyMap onboarding;
        onboarding.insert("clusterApps", QStringList{});
        // Accessibility counts as on in both of the first two rows: the reopening row gives on =
        // true, ready = false, reopens = true.
        onboarding.insert("accessibilityOn", row.ready || row.reopens);
        onboarding.insert("accessReady", row.ready);
        onboarding.insert("accessReopens", row.reopens);
        onboarding.insert("accessStatus", row.status);
        engine.rootContext()->setContextProperty("onboarding", &onboarding);
        // Defined though null: a name missing from the context would raise a ReferenceError
        // warning wherever the page read it.
        engine.rootContext()->setContextProperty("permissionRows", nullptr);
        QQmlComponent component(&engine, QUrl("qrc:/ambermoxel/Onboarding/qml/AccessStep.qml"));
        std::unique_ptr<QObject> root(component.create());
        ASSERT_TRUE(root) << component.errorString().toStdString();
        QQuickWindow window;
        auto* step = qobject_cast<QQuickItem*>(root.get());
        // This sets only the visual parent; root still owns the step, and the window, declared
        // later, is destroyed first.
        step->setParentItem(window.contentItem());
        step->setWidth(560);
        window.resize(560, 400);
        window.show();
        kittest::settle();
        QQuickItem* status = kittest::Scene::find(step, "access-status");
        ASSERT_TRUE(status);
        EXPECT_EQ(status->property("text").toString(), row.status);
        EXPECT_EQ(status->property("color").value<QColor>(),
                  Palette::colour(row.colour).resolve(Palette::Look::light));
        EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
    }
    kittest::useLook(0, false);
}

}  // namespace
}  // namespace moxel
