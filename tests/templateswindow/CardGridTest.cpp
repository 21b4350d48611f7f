// The card grid of the Templates tab's pages sizes each card to its column: a card that comes in
// is sized alone (so filling a grid of hundreds of cards is one pass, not one pass per card),
// wherever its repeater stacks it, and a new column width sizes them all.
#include <QQuickItem>
#include <functional>
#include <gtest/gtest.h>

#include "kit/KitScene.h"
#include "templateswindow/Warnings.h"

using namespace moxel;

namespace {

QList<QQuickItem*> cardsOf(QQuickItem* grid) {
    QList<QQuickItem*> cards;
    for (QQuickItem* child : grid->childItems())
        if (child->objectName().startsWith("card ")) cards << child;
    return cards;
}

}  // namespace

TEST(TemplatesCardGrid, ACardThatComesInIsSizedAloneAndANewWidthSizesThemAll) {
    kittest::Messages messages;
    // Two columns of (528 - 16) / 2; three of (1000 - 32) / 3 once wider.
    kittest::Scene scene(QByteArray(R"(
        CardGrid {
            width: 528
            property ListModel shown: ListModel { }
            function add(at, name) { shown.insert(at < 0 ? shown.count : at, { name: name }) }
            function take(at) { shown.remove(at) }
            Repeater {
                model: shown
                Rectangle { objectName: "card " + name; height: 20 }
            }
        })"),
                         {528, 400});
    ASSERT_NE(scene.item(), nullptr) << scene.errors.toStdString();
    QQuickItem* grid = scene.item();
    auto put = [&](int at, const QString& name) {
        QMetaObject::invokeMethod(grid, "add", Q_ARG(QVariant, at), Q_ARG(QVariant, name));
        kittest::settle(2);
    };
    auto append = [&](const QString& name) { put(-1, name); };
    for (int i = 0; i < 30; ++i) append(QString::number(i));
    QList<QQuickItem*> cards = cardsOf(grid);
    ASSERT_EQ(cards.size(), 30);
    for (QQuickItem* card : cards) EXPECT_EQ(card->width(), 256) << card->objectName().toStdString();

    // A card the grid sized once is not sized again as others come in: it keeps a width set since.
    QQuickItem* first = scene.find("card 0");
    first->setWidth(5);
    append("30");
    EXPECT_EQ(scene.find("card 30")->width(), 256);
    EXPECT_EQ(first->width(), 5) << "the new card alone is sized";

    struct Case {
        const char* change;
        std::function<void()> make;
        const char* card;
    } cases[] = {
        {"put first", [&] { put(0, "front"); }, "card front"},
        {"put in the middle", [&] { put(12, "middle"); }, "card middle"},
        {"one taken out", [&] { QMetaObject::invokeMethod(grid, "take", Q_ARG(QVariant, 5)); }, "card 29"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.change);
        c.make();
        kittest::settle(2);
        ASSERT_NE(scene.find(c.card), nullptr);
        EXPECT_EQ(scene.find(c.card)->width(), 256);
        EXPECT_EQ(first->width(), 5);
    }

    grid->setWidth(1000);
    kittest::settle(2);
    for (QQuickItem* card : cardsOf(grid)) EXPECT_NEAR(card->width(), 968.0 / 3, 1e-9) << card->objectName().toStdString();
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}
