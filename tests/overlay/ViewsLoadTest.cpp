// Every view of the overlay and the caret cards loads; the card panel fades in at the caret.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>

#include "Design/Motion.h"
#include "Overlay/CardPanel.h"
#include "Overlay/SuggestionOverlay.h"
#include "support/QtTestApp.h"

namespace moxel {
namespace {

TEST(OverlayViews, EveryViewLoads) {
    testing::qtApp();
    SuggestionOverlay overlay;
    CardPanel card(QUrl("qrc:/ambermoxel/Overlay/qml/CaretCard.qml"));
    int loaded = 0;
    QDirIterator it(":/ambermoxel/Overlay/qml", {"*.qml"}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QString path = it.next();
        QQmlEngine engine;
        engine.rootContext()->setContextProperty("overlay", &overlay);
        engine.rootContext()->setContextProperty("card", &card);
        QQmlComponent component(&engine, QUrl("qrc" + path));
        std::unique_ptr<QObject> object(component.create());
        EXPECT_TRUE(object) << path.toStdString() << ": " << component.errorString().toStdString();
        ++loaded;
    }
    EXPECT_GE(loaded, 4);
}

TEST(OverlayViews, CardPanelPlacesOnceAndFadesIn) {
    testing::qtApp();
    FixedScreens screens({ScreenInfo{{0, 0, 1280, 1024}, {0, 0, 1280, 1024}, 1}});
    CardPanel card(QUrl("qrc:/ambermoxel/Overlay/qml/CaretCard.qml"));
    EXPECT_EQ(card.window()->status(), QQuickView::Ready);
    EXPECT_FALSE(card.window()->flags() & Qt::WindowTransparentForInput);  // cards take clicks
    EXPECT_TRUE(card.window()->flags() & Qt::WindowDoesNotAcceptFocus);
    EXPECT_FALSE(card.open({0, 0, 0, 0}, {200, 100}, 0, false, screens));
    Motion::setReduceMotion(true);
    ASSERT_TRUE(card.open({300, 400, 2, 18}, {200, 100}, 0, false, screens));
    EXPECT_EQ(card.window()->opacity(), 1.0);  // at once under Reduce Motion
    EXPECT_EQ(card.window()->geometry(), QRect(300 - 24, 422 - 24, 200 + 48, 100 + 48));
    Motion::setReduceMotion(false);
    card.close();
    ASSERT_TRUE(card.open({700, 900, 2, 18}, {200, 100}, 0, false, screens));
    EXPECT_EQ(card.window()->x(), 276);  // kept where it was first placed
    EXPECT_LT(card.window()->opacity(), 1.0);  // fading in
    card.close();
}

}  // namespace
}  // namespace moxel
