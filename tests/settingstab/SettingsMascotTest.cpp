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
#include <string>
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

    // `company`: the organisation this computer is set up by (none when empty).
    explicit MascotRig(const std::string& company = {}) {
        kittest::kitApp();
        auto store = std::make_shared<MemoryPreferences>();
        store->set(PreferenceValue(true), "onboardingComplete");
        if (!company.empty()) {
            store->set(PreferenceValue(PreferenceTable{{"lid", PreferenceValue("lid-1")}, {"org", PreferenceValue(company)}}),
                       "companyMembership");
            store->setForced({"companyMembership"});
        }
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

TEST(SettingsTabMascot, FollowsTheStatusAndTheIconAndTakesNoClicks) {
    kittest::Messages messages;
    MascotRig rig;
    ASSERT_TRUE(mascotEventually([&] { return rig.model->inference().ready(); })) << "the stand-in never got ready";
    ASSERT_TRUE(mascotEventually([&] { return rig.item("settings-paper") != nullptr; }));
    QQuickItem* figure = rig.item("settings-moxel");
    ASSERT_TRUE(figure) << "no mascot on the Settings page";
    EXPECT_EQ(figure->property("place").toString(), "pageEdge");
    EXPECT_FALSE(figure->acceptedMouseButtons()) << "it takes no clicks";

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


// Over the paper's top-trailing corner: 233 points in, moved up so that it stands 14 points down
// on the edge. It reaches up into the window's header: where 233 points in would put it over the
// header's tabs it stands 12 points past them, short of the trailing controls (the company's
// chip, the menu, the switch) by 12 points as well, and where the header leaves it no room it is
// not shown.
TEST(SettingsTabMascot, StandsOnThePapersTopCornerClearOfTheHeader) {
    struct Case {
        const char* company;
        int width;
        bool shown;
        bool corner;  // exactly 233 points in
    };
    const Case cases[] = {
        {"", 1400, true, true},
        {"", 1100, true, true},
        {"", 960, true, false},
        {"Harbour", 1200, true, true},
        {"Harbour Freight and Lighthouse Keeping Cooperative", 960, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.company) + " at " + std::to_string(c.width));
        MascotRig rig(c.company);
        ASSERT_TRUE(mascotEventually([&] { return rig.item("settings-paper") != nullptr; }));
        rig.quick->resize(c.width, 800);
        ASSERT_TRUE(mascotEventually([&] { return std::abs(rig.quick->contentItem()->width() - c.width) < 0.5; }));
        for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
        QQuickItem* paper = rig.item("settings-paper");
        QQuickItem* figure = rig.item("settings-moxel");
        QQuickItem* tabs = rig.item("header-tabs");
        QQuickItem* chip = rig.item("company-chip");
        ASSERT_TRUE(figure && tabs && chip);
        const auto scene = [](QQuickItem* item) { return item->mapRectToScene(QRectF(0, 0, item->width(), item->height())); };
        const QRectF edge = scene(paper), frame = scene(figure), row = scene(tabs), controls = scene(chip->parentItem());
        EXPECT_EQ(figure->isVisible(), c.shown);
        if (!c.shown) continue;
        EXPECT_DOUBLE_EQ(frame.width(), 70);
        EXPECT_NEAR(frame.height(), 70 * 348.0 / 400, 1e-6);
        EXPECT_NEAR(frame.top() - edge.top(), -(70 * 348.0 / 400 - 14), 1e-6);
        EXPECT_GE(frame.left(), row.right() + 12 - 1e-6) << "over the tabs";
        EXPECT_LE(frame.right(), controls.left() - 12 + 1e-6) << "over the trailing controls";
        if (c.corner)
            EXPECT_NEAR(edge.right() - frame.right(), 233, 1e-6);
        else
            EXPECT_NEAR(frame.left(), row.right() + 12, 1e-6) << "just past the tabs";
    }
}

}  // namespace
}  // namespace moxel
