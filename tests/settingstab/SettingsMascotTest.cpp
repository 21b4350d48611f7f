// The mascot of the Settings tab, over the real app model and main window offscreen: it stands on
// the paper's top edge 233 points in from the trailing corner, follows the program's readiness,
// wears the picked icon and takes no clicks.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>
#include <thread>

#include "App/AppModel.h"
#include "App/AppModelOptions.h"
#include "AppIcon/AppIconChoice.h"
#include "Inference/InferenceCenter.h"
#include "Platform/MemoryPreferences.h"
#include "Shell/Composition/DesktopServices.h"
#include "Shell/MainWindow.h"
#include "kit/KitScene.h"
#include "settingstab/ViewMessages.h"
#include "support/AppUnderTest.h"
#include "support/OllamaStandIn.h"

namespace moxel {
namespace {

bool mascotEventually(const std::function<bool()>& check) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!check()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

struct MascotRig {
    std::unique_ptr<test::OllamaStandIn> ollama = test::writingOllama({" hello"});
    std::unique_ptr<AppModel> model;
    std::unique_ptr<MainWindow> window;
    QQuickWindow* quick = nullptr;

    MascotRig() {
        kittest::kitApp();
        auto store = std::make_shared<MemoryPreferences>();
        store->set(PreferenceValue(true), "onboardingComplete");
        test::chooseOllama(*store, *ollama);
        AppModelOptions options;
        options.preferences = store;
        options.runningUnderTests = true;
        addDesktopServices(options);
        model = std::make_unique<AppModel>(std::move(options));
        model->inference().configure();
        window = std::make_unique<MainWindow>(*model);
        window->open();
        quick = qobject_cast<QQuickWindow*>(window->window());
        model->show(Destination{MainTab::settings, std::nullopt, {}, {}});
    }
    ~MascotRig() {
        model->inference().stop();
        model->extensions().stop();
        window.reset();
        model.reset();
    }
    QQuickItem* item(const QString& name) { return quick ? kittest::Scene::find(quick->contentItem(), name) : nullptr; }
};

TEST(SettingsTabMascot, StandsOnThePapersTopEdgeAndFollowsTheStatusAndTheIcon) {
    kittest::Messages messages;
    MascotRig rig;
    ASSERT_TRUE(mascotEventually([&] { return rig.model->inference().ready(); })) << "the stand-in never got ready";
    ASSERT_TRUE(mascotEventually([&] { return rig.item("settings-paper") != nullptr; }));
    QQuickItem* paper = rig.item("settings-paper");
    QQuickItem* figure = rig.item("settings-moxel");
    ASSERT_TRUE(figure) << "no mascot on the Settings page";
    EXPECT_EQ(figure->property("place").toString(), "pageEdge");
    EXPECT_FALSE(figure->acceptedMouseButtons()) << "it takes no clicks";

    // Over the paper's top-trailing corner: 233 points in, moved up so that it stands 14 points
    // down on the edge. Where that would put it over the header's tabs (the narrowest windows),
    // it stands 12 points past them.
    QQuickItem* tabs = rig.item("header-tabs");
    ASSERT_TRUE(tabs);
    for (int width : {960, 1100, 1400}) {
        rig.quick->resize(width, 800);
        ASSERT_TRUE(mascotEventually([&] { return std::abs(rig.quick->contentItem()->width() - width) < 0.5; }));
        QCoreApplication::processEvents();
        const QRectF edge = paper->mapRectToScene(QRectF(0, 0, paper->width(), paper->height()));
        const QRectF frame = figure->mapRectToScene(QRectF(0, 0, figure->width(), figure->height()));
        const QRectF row = tabs->mapRectToScene(QRectF(0, 0, tabs->width(), tabs->height()));
        EXPECT_DOUBLE_EQ(frame.width(), 70) << width;
        EXPECT_NEAR(frame.height(), 70 * 348.0 / 400, 1e-6) << width;
        EXPECT_NEAR(frame.top() - edge.top(), -(70 * 348.0 / 400 - 14), 1e-6) << width;
        EXPECT_FALSE(frame.intersects(row)) << width << ": over the tabs";
        const double corner = edge.right() - 233 - 70;
        EXPECT_NEAR(frame.left(), std::max(corner, row.right() + 12), 1e-6) << width;
        if (width == 1400) EXPECT_NEAR(edge.right() - frame.right(), 233, 1e-6) << "room to spare: 233 in";
    }

    // Its mood and spoken label follow the program's readiness.
    struct Case {
        const char* name;
        bool paused;
        const char* mood;
        const char* label;
    };
    const Case cases[] = {
        {"ready", false, "ready", "Moxel, ready"},
        {"taking a break", true, "paused", "Moxel, taking a break"},
        {"back again", false, "ready", "Moxel, ready"},
    };
    for (const Case& c : cases) {
        rig.model->setPaused(c.paused);
        QCoreApplication::processEvents();
        EXPECT_EQ(figure->property("mood").toString(), c.mood) << c.name;
        EXPECT_EQ(figure->property("label").toString(), c.label) << c.name;
    }

    // The icon picked on this page is the one it wears.
    EXPECT_EQ(figure->property("wearing").toString(), "AppIcon");
    rig.model->iconChoice().pickId("AppIconTeacherFemale");
    EXPECT_EQ(figure->property("wearing").toString(), "AppIconTeacherFemale");
    EXPECT_TRUE(kittest::viewMessages(messages).isEmpty())
        << kittest::viewMessages(messages).join("\n").toStdString();
}

}  // namespace
}  // namespace moxel
