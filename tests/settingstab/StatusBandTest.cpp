// The band of the status card: its words keep at least 12 points and the row's spacing from the
// next access step at the trailing end, whatever that step is (none, the check's spinner or a
// button).
#include <gtest/gtest.h>

#include <QQmlContext>
#include <QQmlPropertyMap>
#include <QQuickItem>
#include <QQuickWindow>

#include "kit/KitScene.h"
#include "kit/SteppedTime.h"

namespace moxel {
namespace {

// The room is found by subtraction: the band's width less the words' and less the step's, if one
// is shown. It thus holds whatever width the step's own content gives it.
TEST(StatusBand, ItsWordsKeepTheirRoomBeforeTheNextAccessStep) {
    kittest::kitApp();
    kittest::useLook(0, true);
    // Without a step the rest is 16 + 12 = 28. A visible step adds another 16, which makes 44, the
    // same for the spinner and the button.
    const struct {
        const char* kind;
        double gap;  // from the words' end to the band's, less the step itself
    } cases[] = {
        {"none", 16 + 12},
        {"progress", 16 + 12 + 16},
        {"button", 16 + 12 + 16},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.kind);
        QQmlEngine engine;
        // The card reads its models by name from the QML context, and property maps offer such
        // names with change signals. Declared before the card's root object, they are destroyed
        // after it, so its bindings never outlive what they read.
        QQmlPropertyMap permissions, app, card, access;
        permissions.insert("accessibilityGranted", false);
        permissions.insert("screenRecording", false);
        app.insert("permissions", QVariant::fromValue<QObject*>(&permissions));
        card.insert("headline", "Almost there.");
        card.insert("detail", "Allow Accessibility so Moxel can see where you type and offer the next words there.");
        card.insert("modelChip", "Quenta");
        card.insert("modelName", "Quenta");
        card.insert("modelStatus", "Not ready yet");
        card.insert("systemAccess", false);
        access.insert("accessActionKind", c.kind);
        access.insert("accessActionTitle", "Allow Accessibility");
        access.insert("accessActionInk", true);
        access.insert("systemAccess", false);
        engine.rootContext()->setContextProperty("app", &app);
        engine.rootContext()->setContextProperty("statusCard", &card);
        engine.rootContext()->setContextProperty("statusPermissions", &access);
        QQmlComponent component(&engine, QUrl("qrc:/ambermoxel/SettingsTab/qml/StatusCard.qml"));
        // create() hands the object to the caller, or gives null if the QML has errors, which the
        // next line then prints.
        std::unique_ptr<QObject> root(component.create());
        ASSERT_TRUE(root) << component.errorString().toStdString();
        QQuickWindow window;
        auto* cardItem = qobject_cast<QQuickItem*>(root.get());
        // This sets only the visual parent, which puts the card in the window's scene. The window
        // doesn't own it; the unique_ptr still deletes it.
        cardItem->setParentItem(window.contentItem());
        cardItem->setWidth(640);
        window.resize(640, 800);
        window.show();
        kittest::settle();
        QQuickItem* band = kittest::Scene::find(cardItem, "status-preview");
        QQuickItem* words = kittest::Scene::find(cardItem, "status-words");
        ASSERT_TRUE(band && words);
        // The step is found by its place, as the band's second child, so another item put before
        // it in the QML breaks this test. value(1) gives null when there is no such child, and the
        // assertion catches that.
        QQuickItem* step = band->childItems().value(1);
        ASSERT_TRUE(step);
        // For "none" the item still exists but is hidden. A hidden item can keep a width, so it is
        // counted as 0.
        const double stepWidth = step->isVisible() ? step->width() : 0;
        EXPECT_EQ(step->isVisible(), std::string(c.kind) != "none");
        // Half a point of tolerance leaves room for widths that are rounded.
        EXPECT_NEAR(band->width() - words->width() - stepWidth, c.gap, 0.5);
    }
    kittest::useLook(0, false);
}

// A change of the access state brings the band's new state in with the appear motion (a quarter
// second, easing out); under Reduce Motion it shows at once. Other changes leave it still.
TEST(StatusBand, ItEasesInAnewWhenTheAccessStateChanges) {
    kittest::kitApp();
    for (const bool reduce : {false, true}) {
        SCOPED_TRACE(reduce ? "reduce motion" : "motion");
        kittest::useLook(0, reduce);
        test::SteppedTime time;
        QQmlEngine engine;
        QQmlPropertyMap permissions, app, card, access;
        permissions.insert("accessibilityGranted", false);
        permissions.insert("screenRecording", false);
        permissions.insert("state", "checking");
        app.insert("permissions", QVariant::fromValue<QObject*>(&permissions));
        card.insert("headline", "Checking access.");
        card.insert("detail", "");
        card.insert("modelChip", "Quenta");
        card.insert("modelName", "Quenta");
        card.insert("modelStatus", "Not ready yet");
        card.insert("systemAccess", false);
        access.insert("accessActionKind", "progress");
        access.insert("accessActionTitle", "");
        access.insert("accessActionInk", false);
        access.insert("systemAccess", false);
        engine.rootContext()->setContextProperty("app", &app);
        engine.rootContext()->setContextProperty("statusCard", &card);
        engine.rootContext()->setContextProperty("statusPermissions", &access);
        QQmlComponent component(&engine, QUrl("qrc:/ambermoxel/SettingsTab/qml/StatusCard.qml"));
        std::unique_ptr<QObject> root(component.create());
        ASSERT_TRUE(root) << component.errorString().toStdString();
        QQuickWindow window;
        auto* cardItem = qobject_cast<QQuickItem*>(root.get());
        cardItem->setParentItem(window.contentItem());
        cardItem->setWidth(640);
        window.resize(640, 800);
        window.show();
        // A full second takes the card past any motion of its first showing, so that the band is
        // at rest before the changes below.
        time.step(1000);
        QQuickItem* band = kittest::Scene::find(cardItem, "status-preview");
        ASSERT_TRUE(band);
        EXPECT_DOUBLE_EQ(band->opacity(), 1);

        // Another headline alone is no change of state.
        card.insert("headline", "Still checking.");
        // Had the new headline started the motion, the band would be close to unseen at this
        // moment, as it is in the first row of the table below.
        time.step(0);
        EXPECT_DOUBLE_EQ(band->opacity(), 1);

        // State, headline and action change together before the clock moves on, so the next
        // reading is the start of the motion with the new content in place.
        permissions.insert("state", "needsAccessibility");
        card.insert("headline", "Almost there.");
        access.insert("accessActionKind", "button");
        // The times are steps, not moments since the change: 0, then 60, then 60 + 190 = 250, the
        // full quarter second. The rows must therefore stay in order. The middle range is wide so
        // that it proves movement without fixing the exact curve.
        const struct {
            int ms;
            double low, high;  // the band's opacity lies between
        } moments[] = {
            {0, 0, 0.01},
            {60, 0.2, 0.8},
            {190, 0.99, 1},
        };
        for (const auto& m : moments) {
            time.step(m.ms);
            if (reduce) {
                // Under Reduce Motion the ranges don't apply: the band must be fully shown at
                // every step, the first included.
                EXPECT_DOUBLE_EQ(band->opacity(), 1) << m.ms;
            } else {
                EXPECT_GE(band->opacity(), m.low) << m.ms;
                EXPECT_LE(band->opacity(), m.high) << m.ms;
            }
        }
    }
    kittest::useLook(0, false);
}

}  // namespace
}  // namespace moxel
