// The editor page lies on the Templates tab's sheet beside the list: the sheet's corners stay
// rounded there (the page once drew square paper of its own over them).
#include <gtest/gtest.h>

#include <QQuickItem>
#include <QQuickWindow>

#include "Kit/KitAppearance.h"
#include "Shell/MainWindow.h"
#include "kit/KitScene.h"
#include "templateswindow/TemplatesRig.h"

using namespace moxel;
using namespace moxel::tabtest;

namespace {

struct SheetRig : TabRig {
    std::unique_ptr<MainWindow> window;
    QQuickWindow* quick = nullptr;
    SheetRig() : TabRig({}, std::nullopt, nullptr, {}) {
        view.reset();
        model->setOnboardingComplete(true);
        window = std::make_unique<MainWindow>(*model);
        window->open();
        quick = qobject_cast<QQuickWindow*>(window->window());
        Destination d;
        d.tab = MainTab::templates;
        model->show(d);
        kittest::settle(10);
    }
    ~SheetRig() { window.reset(); }
};

// How far a colour is from another, channel by channel.
int distance(QColor a, QColor b) {
    return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

}  // namespace

TEST(TemplateEditorSheet, TheSheetKeepsItsRoundedCornersBesideTheList) {
    SheetRig rig;
    ASSERT_NE(rig.quick, nullptr);
    QMetaObject::invokeMethod(rig.window->routes()->model("templatesView"), "startNew");
    kittest::settle(20);
    QQuickItem* page = kittest::Scene::find(rig.quick->contentItem(), "template-editor");
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->isVisible());
    const QImage shot = rig.quick->grabWindow();
    const double ratio = shot.devicePixelRatio();
    const QPointF topRight = page->mapToScene(QPointF(page->width(), 0));
    const QPointF bottomRight = page->mapToScene(QPointF(page->width(), page->height()));
    const QPointF inside = page->mapToScene(QPointF(page->width() - 40, 40));
    const QColor paper = shot.pixelColor((inside * ratio).toPoint());
    // Two points in from a corner of radius 20 lies outside the rounded sheet.
    for (QPointF corner : {topRight + QPointF(-2, 2), bottomRight + QPointF(-2, -2)}) {
        const QColor at = shot.pixelColor((corner * ratio).toPoint());
        EXPECT_GT(distance(at, paper), 12) << "paper drawn into the rounded corner at " << corner.x() << ","
                                           << corner.y();
    }
}
