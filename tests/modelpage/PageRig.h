/*
 * Builds an AppModel on an in-memory store and opens its MainWindow, so that page tests can look
 * up drawn items by name and read their text. The constructor fills the options, lets the test
 * adjust the seams, then makes the model and the window on top of it; the destructor takes them
 * down in reverse. eventually() keeps the Qt event loop turning while a test waits for something
 * to become true.
 */
#pragma once
// The Model page's test rig: a real app model (on a memory store, with the seams a test sets)
// and its main window drawn offscreen, the wizard at its model step; items found by name.
#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <chrono>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

#include "App/AppModel.h"
#include "Inference/InferenceCenter.h"
#include "Onboarding/OnboardingModel.h"
#include "Platform/MemoryPreferences.h"
#include "Shell/Composition/DesktopServices.h"
#include "Shell/MainWindow.h"
#include "kit/KitScene.h"
#include "App/AppModelOptions.h"

namespace moxel::pagetest {

// The check runs before the deadline is looked at, so it is tried at least once even with a limit
// of zero.
inline bool eventually(const std::function<bool()>& check, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!check()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

inline QQuickItem* find(QQuickItem* from, const QString& name) { return kittest::Scene::find(from, name); }

struct PageRig {
    std::shared_ptr<MemoryPreferences> store = std::make_shared<MemoryPreferences>();
    std::unique_ptr<AppModel> model;
    std::unique_ptr<MainWindow> window;
    QQuickWindow* quick = nullptr;

    // `seams` adjusts the model's seams before it is made.
    explicit PageRig(std::vector<BuiltInModel> catalogue, const std::function<void(AppModelSeams&)>& seams = {}) {
        kittest::kitApp();
        store->set(PreferenceValue(int64_t(2)), "onboardingStep");
        AppModelOptions options;
        options.preferences = store;
        options.runningUnderTests = true;
        options.seams.catalogue = std::move(catalogue);
        // Runs after the catalogue is set, so a test may replace that too.
        if (seams) seams(options.seams);
        addDesktopServices(options);
        model = std::make_unique<AppModel>(std::move(options));
        window = std::make_unique<MainWindow>(*model);
        window->open();
        quick = qobject_cast<QQuickWindow*>(window->window());
    }
    ~PageRig() {
        // Inference stops while both still exist; the window goes before the model it was given by
        // reference.
        model->inference().stop();
        window.reset();
        model.reset();
    }
    QQuickItem* item(const QString& name) { return quick ? find(quick->contentItem(), name) : nullptr; }
    QString text(const QString& name) {
        QQuickItem* i = item(name);
        // A missing item and an empty text look the same here.
        return i ? i->property("text").toString() : QString();
    }
    OnboardingModel& wizard() { return *window->onboardingModel(); }
};

}  // namespace moxel::pagetest
