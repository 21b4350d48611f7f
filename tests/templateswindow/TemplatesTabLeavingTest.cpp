// The Templates tab in the real main window, offscreen: what a page opening or closing takes
// away fades out where it stood, and the export for phones opens below the own templates'
// "More" button.
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <gtest/gtest.h>
#include <optional>

#include "Shell/MainWindow.h"
#include "TemplatesRig.h"
#include "kit/SteppedTime.h"

using namespace moxel;
using namespace moxel::tabtest;

namespace {

std::vector<Template> leavingTemplates() {
    Template invoice = makeTemplate("invoice", "Text of the invoice", "00000000-0000-4000-8000-000000000001");
    invoice.category = "Sales";
    return {invoice, makeTemplate("loose", "Text of the loose one", "00000000-0000-4000-8000-000000000004")};
}

// The tab in the real main window, offscreen.
struct LeavingTab : TabRig {
    std::unique_ptr<MainWindow> window;
    QQuickWindow* quick = nullptr;

    LeavingTab() : TabRig(leavingTemplates(), std::vector<std::string>{"Sales"}) {
        view.reset();  // the route table makes the tab's own
        model->setOnboardingComplete(true);
        window = std::make_unique<MainWindow>(*model);
        window->open();
        quick = qobject_cast<QQuickWindow*>(window->window());
        Destination d;
        d.tab = MainTab::templates;
        model->show(d);
        kittest::settle(10);
    }
    ~LeavingTab() { window.reset(); }
    TemplatesView& tab() { return *window->routes()->model<TemplatesView>("templatesView"); }
    QQuickItem* find(const QString& name) { return quick ? kittest::Scene::find(quick->contentItem(), name) : nullptr; }
    QRectF sceneRect(QQuickItem* item) { return QRectF(item->mapToScene(QPointF(0, 0)), item->size()); }
};

}  // namespace

// A page opening takes the place's cards away, the cards coming back take the page (the editor
// or the reading page) away: the leaving one stays where it stood, showing what it showed, out
// of the keyboard's reach, and fades out with the appear motion, then is gone. Under Reduce
// Motion it is gone at once.
TEST(TemplatesTabLeaving, WhatAPageOpeningOrClosingTakesAwayFadesOut) {
    struct Case {
        const char* name;
        bool reduceMotion;
    } cases[] = {{"motion", false}, {"reduce motion", true}};
    kittest::Messages messages;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        kittest::useLook(0, c.reduceMotion);
        LeavingTab rig;
        QQuickItem* tab = rig.find("templates-tab");
        ASSERT_NE(tab, nullptr);
        tab->setProperty("playsInTests", true);
        rig.learn(makePack("com.example.support", "Support",
                           {makeTemplate("refund", "Sorry for the wait", "00000000-0000-4000-8000-0000000000aa")}));
        kittest::settle(10);
        struct Step {
            const char* name;
            const char* open;  // the template whose page opens, or none: the cards come back
            QString leaving;
        } steps[] = {{"a page opens", "00000000-0000-4000-8000-000000000001", "own-cards"},
                     {"the cards come back", nullptr, "template-editor"},
                     {"a learned template's page opens", "00000000-0000-4000-8000-0000000000aa", "own-cards"},
                     {"the cards come back from its page", nullptr, "template-page"}};
        for (const Step& step : steps) {
            SCOPED_TRACE(step.name);
            QQuickItem* before = rig.find(step.leaving);
            ASSERT_NE(before, nullptr);
            const QRectF stood = rig.sceneRect(before);
            QQuickItem* label = kittest::Scene::find(before, "page-label");
            const QString labelled = label ? label->property("text").toString() : QString();
            QQuickItem* typing = kittest::Scene::find(before, "badge-text");
            if (typing) {
                typing->forceActiveFocus();
                kittest::settle(2);
                ASSERT_TRUE(typing->hasActiveFocus());
            }
            // The fade runs on a stepped clock: a busy machine's slow frames neither hold it at its
            // start nor carry it to its end before it is looked at.
            std::optional<test::SteppedTime> time;
            if (!c.reduceMotion) time.emplace();
            if (step.open) rig.tab().openID(step.open);
            else rig.tab().showCards();
            kittest::settle(2);
            if (time) time->step(60);
            ASSERT_EQ(rig.tab().pageOpen(), step.open != nullptr);
            QQuickItem* leaving = rig.find("templates-leaving");
            ASSERT_NE(leaving, nullptr);
            QQuickItem* left = kittest::Scene::find(leaving, step.leaving);
            if (c.reduceMotion) {
                EXPECT_EQ(left, nullptr) << "gone at once";
                continue;
            }
            ASSERT_NE(left, nullptr) << "it stays while it fades";
            EXPECT_TRUE(left->isVisible());
            if (typing) EXPECT_FALSE(typing->hasActiveFocus()) << "the keyboard leaves it";
            EXPECT_LT(leaving->opacity(), 1) << "it fades out";
            EXPECT_GT(leaving->opacity(), 0);
            EXPECT_EQ(rig.sceneRect(left), stood) << "where it stood";
            if (label) {
                QQuickItem* labelLeft = kittest::Scene::find(left, "page-label");
                ASSERT_NE(labelLeft, nullptr);
                EXPECT_FALSE(labelled.isEmpty());
                EXPECT_EQ(labelLeft->property("text").toString(), labelled) << "showing what it showed";
            }
            time->step(2000);
            EXPECT_EQ(kittest::Scene::find(leaving, step.leaving), nullptr) << "it is gone once faded";
        }
    }
    kittest::useLook(0);
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// The export for phones opens below the own templates' "More" button, whether its menu asked
// for it or a route did: its top just under the button's bottom edge, across the button's
// middle, inside the tab.
TEST(TemplatesTabLeaving, ThePhoneExportOpensBelowMore) {
    struct Case {
        const char* name;
        bool fromMenu;
    } cases[] = {{"the More menu's item", true}, {"a route asking for it", false}};
    kittest::Messages messages;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LeavingTab rig;
        QQuickItem* cards = rig.find("own-cards");
        ASSERT_NE(cards, nullptr);
        QQuickItem* more = kittest::Scene::find(cards, "place-menu");
        ASSERT_NE(more, nullptr);
        ASSERT_TRUE(more->isVisible());
        if (c.fromMenu) {
            QMetaObject::invokeMethod(more, "open");
            kittest::settle(10);
            QObject* menu = more->findChild<QObject*>("quiet-menu");
            ASSERT_NE(menu, nullptr);
            QQuickItem* item = nullptr;
            for (int i = 0; i < menu->property("count").toInt(); ++i) {
                QQuickItem* candidate = nullptr;
                QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem*, candidate), Q_ARG(int, i));
                if (candidate && candidate->property("text").toString() == QString::fromUtf8("Export for iPhone and iPad\u2026"))
                    item = candidate;
            }
            ASSERT_NE(item, nullptr);
            QTest::mouseClick(rig.quick, Qt::LeftButton, Qt::NoModifier,
                              item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint());
        } else {
            TemplatesRoute route;
            route.phone = true;
            Destination d;
            d.tab = MainTab::templates;
            d.templates = route;
            rig.model->show(d);
        }
        kittest::settle(10);
        QQuickItem* popover = rig.find("phoneExport");
        ASSERT_NE(popover, nullptr);
        ASSERT_TRUE(popover->isVisible());
        const QRectF button = rig.sceneRect(more);
        const QRectF shown = rig.sceneRect(popover);
        const QRectF tab = rig.sceneRect(rig.find("templates-tab"));
        EXPECT_GE(shown.top(), button.bottom()) << "below the button";
        EXPECT_LE(shown.top(), button.bottom() + 12) << "just below it";
        EXPECT_LE(shown.left(), button.center().x());
        EXPECT_GE(shown.right(), button.center().x());
        EXPECT_LE(shown.right(), tab.right() + 0.5) << "inside the tab";
    }
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}
