// The rows of the Write margin's keys and favourite templates: their words stand on their optical
// middle (half an "x" and half the rise of "h" above it on the row's middle), not on their box's;
// a long template label elides from where it starts, beside its chip.
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlPropertyMap>
#include <QQuickWindow>

#include "Kit/Optical.h"
#include "kit/KitScene.h"

namespace moxel {
namespace {

struct RowsMargin {
    bool ready = (kittest::kitApp(), true);  // the application and the kit, before the engine
    QQmlEngine engine;
    QQmlPropertyMap page;
    std::unique_ptr<QObject> made;
    QQuickWindow window;
    QQuickItem* show(double width) {
        QQmlComponent component(&engine, QUrl("qrc:/ambermoxel/Write/qml/WriteMargin.qml"));
        made.reset(component.create());
        auto* margin = qobject_cast<QQuickItem*>(made.get());
        EXPECT_TRUE(margin) << component.errorString().toStdString();
        if (!margin) return nullptr;
        margin->setParentItem(window.contentItem());
        window.resize(700, 900);
        window.show();
        margin->setProperty("pageModel", QVariant::fromValue<QObject*>(&page));
        margin->setSize(QSizeF(width, 860));
        kittest::settle(3);
        window.grabWindow();
        return margin;
    }
};

// The drawn text item (a Text) showing exactly `words`.
QQuickItem* textShowing(QQuickItem* under, const QString& words) {
    for (QQuickItem* child : under->childItems()) {
        if (child->inherits("QQuickText") && child->property("text").toString() == words) return child;
        if (QQuickItem* found = textShowing(child, words)) return found;
    }
    return nullptr;
}

TEST(MarginRows, TheWordsOfKeyAndTemplateRowsStandOnTheirOpticalMiddle) {
    struct Case {
        const char* words;
        bool key;  // a key row's words, else a favourite template's label
        bool elided;
    };
    const Case cases[] = {
        {"next word", true, false},
        {"all of it", true, false},
        {"on a selection", true, false},
        {"not now", true, false},
        {"Thanks for your time", false, false},
        {"Meeting notes for the quarterly planning review with the whole team", false, true},
    };
    RowsMargin rig;
    rig.page.insert("wordKey", "tab");
    rig.page.insert("allKey", "\u21E7 tab");
    rig.page.insert("selectionKey", "\u2303 \u2325 space");
    rig.page.insert("templatePrefix", ";");
    QVariantList favourites;
    for (const Case& c : cases)
        if (!c.key)
            favourites << QVariantMap{{"id", QString("t%1").arg(favourites.size())},
                                      {"trigger", QString("t%1").arg(favourites.size())},
                                      {"label", QString::fromUtf8(c.words)}};
    rig.page.insert("favourites", favourites);
    QQuickItem* margin = rig.show(260);
    ASSERT_TRUE(margin);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words);
        QQuickItem* text = textShowing(margin, QString::fromUtf8(c.words));
        ASSERT_NE(text, nullptr);
        ASSERT_TRUE(text->isVisible());
        // The row: the nearest item up the tree that holds the key combo or the chip beside the words.
        QQuickItem* row = text->parentItem();
        while (row && row->childItems().size() < 2) row = row->parentItem();
        ASSERT_NE(row, nullptr);
        const QFont font = text->property("font").value<QFont>();
        const double baseline = text->mapToItem(row, QPointF(0, text->baselineOffset())).y();
        EXPECT_NEAR(baseline - Optical::xHalf(font) - Optical::line(), row->height() / 2, 0.26)
            << "the words stand on their box's middle, not their optical one";
        EXPECT_EQ(text->property("truncated").toBool(), c.elided);
        // Beside what stands first in the row, within the margin.
        const QRectF drawn = text->mapRectToItem(margin, QRectF(0, 0, text->width(), text->height()));
        const QRectF first = row->childItems().front()->mapRectToItem(margin, row->childItems().front()->boundingRect());
        EXPECT_GT(drawn.left(), first.right());
        EXPECT_LE(drawn.right(), margin->width() + 0.5);
    }
}

}  // namespace
}  // namespace moxel
