// Every view of the overlay and the caret cards loads; the card panel fades in at the caret.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>

#include "Design/Motion.h"
#include "Kit/KitAppearance.h"
#include "Kit/KitRegistration.h"
#include "Overlay/CardPanel.h"
#include "Overlay/SuggestionOverlay.h"
#include "support/QtTestApp.h"

namespace moxel {
namespace {

TEST(OverlayViews, EveryViewLoads) {
    testing::qtApp();
    Kit::registerTypes();  // as the program does at start: the cards are made of the kit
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

// A card at the caret takes the program's look: a dark surface with light words in the dark look.
TEST(OverlayViews, CaretCardFollowsTheLook) {
    testing::qtApp();
    Kit::registerTypes();
    for (bool dark : {false, true}) {
        SCOPED_TRACE(dark ? "dark" : "light");
        DesktopLook look;
        look.dark = dark;
        KitAppearance::shared().setDesktop(look);
        CardPanel card(QUrl("qrc:/ambermoxel/Overlay/qml/CaretCard.qml"));
        QQuickItem* root = card.window()->rootObject();
        ASSERT_TRUE(root);
        root->setProperty("message", "Copied");
        QObject* fill = root->findChild<QObject*>("cardFill");
        ASSERT_TRUE(fill);
        const double surface = fill->property("fill").value<QColor>().lightnessF();
        QQuickItem* words = nullptr;
        for (QQuickItem* item : root->findChildren<QQuickItem*>())
            if (item->property("text").toString() == "Copied") words = item;
        ASSERT_TRUE(words);
        const double ink = words->property("color").value<QColor>().lightnessF();
        if (dark) {
            EXPECT_LT(surface, 0.3);
            EXPECT_GT(ink, 0.6);
        } else {
            EXPECT_GT(surface, 0.8);
            EXPECT_LT(ink, 0.4);
        }
    }
    KitAppearance::shared().setDesktop(DesktopLook{});
}

TEST(OverlayViews, CardPanelPlacesOnceAndFadesIn) {
    testing::qtApp();
    Kit::registerTypes();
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
