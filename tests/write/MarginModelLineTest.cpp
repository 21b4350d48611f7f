// The status block of the Write margin: read as one element; its model line gives the model's
// name in semibold, set as its characters are, then its latency in the lighter ink; a long name
// gives way, the latency stays whole.
#include <gtest/gtest.h>

#include <functional>

#include <QAccessible>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQmlPropertyMap>
#include <QQuickWindow>

#include "kit/KitScene.h"

namespace moxel {
namespace {

// Loads the margin's QML into a real window with a property map as its page model. A test fills
// the map first, then calls show, and reads the items it gets back while the rig is alive.
struct ModelLineMargin {
    // Members are initialised in the order they are declared, and a QQmlEngine needs the
    // application to exist, so this one has to stay first. The comma expression makes the call and
    // leaves true as the value.
    bool ready = (kittest::kitApp(), true);  // the application and the kit, before the engine
    QQmlEngine engine;
    QQmlPropertyMap page;
    // Owns the margin. Setting its parent item below only places it in the window's scene and does
    // not pass on ownership.
    std::unique_ptr<QObject> made;
    QQuickWindow window;
    QQuickItem* show(double width) {
        QQmlComponent component(&engine, QUrl("qrc:/ambermoxel/Write/qml/WriteMargin.qml"));
        made.reset(component.create());
        auto* margin = qobject_cast<QQuickItem*>(made.get());
        EXPECT_TRUE(margin) << component.errorString().toStdString();
        // EXPECT_TRUE records the failure but lets the function run on, so a null margin has to be
        // returned here before it is used.
        if (!margin) return nullptr;
        margin->setParentItem(window.contentItem());
        window.resize(700, 760);
        window.show();
        margin->setProperty("pageModel", QVariant::fromValue<QObject*>(&page));
        margin->setSize(QSizeF(width, 700));
        kittest::settle(3);
        // The picture is thrown away. Grabbing it forces a frame to be rendered, so the sizes and
        // positions read afterwards come from a finished layout.
        window.grabWindow();
        return margin;
    }
};

TEST(MarginModelLine, TheNameIsSemiboldAsTypedAndTheLatencyStaysWhole) {
    struct Case {
        const char* name;
        const char* model;
        // Carries its own leading space and dot, so the line's text is simply the name followed by
        // this, and an empty latency leaves no separator behind.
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
        // The line still reports the whole text, even when the name drawn inside it is elided.
        EXPECT_EQ(line->property("text").toString(), QString::fromUtf8(c.model) + QString::fromUtf8(c.latency));
        QQuickItem* name = kittest::Scene::find(line, "margin-model-name");
        QQuickItem* latency = kittest::Scene::find(line, "margin-model-latency");
        ASSERT_TRUE(name && latency);
        EXPECT_EQ(name->property("text").toString(), QString::fromUtf8(c.model));
        // With plain text a name such as "<i>Quenta</i>" shows its tags as characters and is not
        // styled by them.
        EXPECT_EQ(name->property("textFormat").toInt(), int(Qt::PlainText));
        EXPECT_EQ(name->property("font").value<QFont>().weight(), QFont::DemiBold);
        EXPECT_EQ(name->property("truncated").toBool(), c.elided);
        EXPECT_EQ(latency->property("text").toString(), QString::fromUtf8(c.latency));
        EXPECT_NE(latency->property("color").value<QColor>(), name->property("color").value<QColor>());
        // The half point allows for rounding in the layout.
        EXPECT_LE(latency->x() + latency->width(), line->width() + 0.5) << "the latency runs past the margin";
        // The latency starts where the drawn name ends. A short name may sit in an item wider than
        // its words, so its content width counts; for an elided name the item's width is the
        // limit.
        EXPECT_NEAR(latency->x(), std::min(name->width(), name->property("contentWidth").toDouble()), 0.5);
    }
}

TEST(MarginModelLine, TheStatusBlockReadsAsOneElementBesideItsLink) {
    struct Case {
        const char* name;
        const char* readiness;
        const char* model;
        const char* link;
        const char* spoken;
    };
    const Case cases[] = {
        {"ready with a model", "Ready", "Quenta 3B", "", "Ready, Quenta 3B \u00B7 180 ms"},
        {"no model yet", "Choose a model to start", "", "Choose a model", "Choose a model to start"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelLineMargin rig;
        rig.page.insert("readiness", QString::fromUtf8(c.readiness));
        rig.page.insert("modelName", QString::fromUtf8(c.model));
        // The latency is given only with a model, so the second row must speak the readiness
        // alone, with no comma or dot after it.
        rig.page.insert("latency", *c.model ? QString::fromUtf8(" \u00B7 180 ms") : QString());
        rig.page.insert("statusLink", QString::fromUtf8(c.link));
        rig.page.insert("statusDot", "ready");
        QQuickItem* margin = rig.show(300);
        ASSERT_TRUE(margin);
        QQuickItem* status = kittest::Scene::find(margin, "margin-status");
        ASSERT_NE(status, nullptr);
        QAccessibleInterface* block = QAccessible::queryAccessibleInterface(status);
        ASSERT_NE(block, nullptr);
        // The spoken name joins the readiness and the model line with a comma, and leaves the
        // comma out when there is no model.
        EXPECT_EQ(block->text(QAccessible::Name), QString::fromUtf8(c.spoken));
        // Under it only the link, when there is one: the lines are not read a second time.
        QStringList under;
        // Visits every depth and goes on below elements that have no name, so a line of text
        // nested in an unnamed container would still be found. It is a std::function because the
        // lambda has to call itself.
        std::function<void(QAccessibleInterface*)> walk = [&](QAccessibleInterface* element) {
            for (int i = 0; i < element->childCount(); ++i) {
                QAccessibleInterface* child = element->child(i);
                if (!child) continue;
                if (!child->text(QAccessible::Name).isEmpty()) under << child->text(QAccessible::Name);
                walk(child);
            }
        };
        walk(block);
        // Compares the full list: a status line exposed as its own element would add a name and
        // fail the row, and so would a missing link.
        EXPECT_EQ(under, *c.link ? QStringList{QString::fromUtf8(c.link)} : QStringList{}) << under.join(" | ").toStdString();
    }
}

}  // namespace
}  // namespace moxel
