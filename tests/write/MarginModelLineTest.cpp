// The model line of the Write margin: the model's name in semibold, set as its characters are,
// then its latency in the lighter ink; a long name gives way, the latency stays whole.
#include <gtest/gtest.h>

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlPropertyMap>
#include <QQuickWindow>

#include "kit/KitScene.h"

namespace moxel {
namespace {

struct ModelLineMargin {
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
        window.resize(700, 760);
        window.show();
        margin->setProperty("pageModel", QVariant::fromValue<QObject*>(&page));
        margin->setSize(QSizeF(width, 700));
        kittest::settle(3);
        window.grabWindow();
        return margin;
    }
};

TEST(MarginModelLine, TheNameIsSemiboldAsTypedAndTheLatencyStaysWhole) {
    struct Case {
        const char* name;
        const char* model;
        const char* latency;
        double width;
        bool elided;
    };
    const Case cases[] = {
        {"a name and its latency", "Quenta 3B", " \u00B7 180 ms", 340, false},
        {"no latency yet", "Quenta 3B", "", 340, false},
        {"markup in the name", "<i>Quenta</i> & <b>Co</b>", " \u00B7 42 ms", 340, false},
        {"a long name", "Quenta Instruct Extended Context Writer 7B Quantised", " \u00B7 1200 ms", 200, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelLineMargin rig;
        rig.page.insert("modelName", QString::fromUtf8(c.model));
        rig.page.insert("latency", QString::fromUtf8(c.latency));
        QQuickItem* margin = rig.show(c.width);
        ASSERT_TRUE(margin);
        QQuickItem* line = kittest::Scene::find(margin, "margin-model");
        ASSERT_TRUE(line && line->isVisible());
        EXPECT_EQ(line->property("text").toString(), QString::fromUtf8(c.model) + QString::fromUtf8(c.latency));
        QQuickItem* name = kittest::Scene::find(line, "margin-model-name");
        QQuickItem* latency = kittest::Scene::find(line, "margin-model-latency");
        ASSERT_TRUE(name && latency);
        EXPECT_EQ(name->property("text").toString(), QString::fromUtf8(c.model));
        EXPECT_EQ(name->property("textFormat").toInt(), int(Qt::PlainText));
        EXPECT_EQ(name->property("font").value<QFont>().weight(), QFont::DemiBold);
        EXPECT_EQ(name->property("truncated").toBool(), c.elided);
        EXPECT_EQ(latency->property("text").toString(), QString::fromUtf8(c.latency));
        EXPECT_NE(latency->property("color").value<QColor>(), name->property("color").value<QColor>());
        EXPECT_LE(latency->x() + latency->width(), line->width() + 0.5) << "the latency runs past the margin";
        EXPECT_NEAR(latency->x(), std::min(name->width(), name->property("contentWidth").toDouble()), 0.5);
    }
}

}  // namespace
}  // namespace moxel
