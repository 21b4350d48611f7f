#pragma once
// The Add-ons tab's test rig: a real app model (on a memory store and a storage folder of its
// own, with the seams a test sets) whose library is a loopback HTTPS stand-in serving a signed
// index of the given extensions, and its main window drawn offscreen on the Add-ons tab.
#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <chrono>
#include <functional>
#include <thread>

#include "AddOns/AddOnsModel.h"
#include "AddOns/ExtensionsGallery.h"
#include "App/AppModel.h"
#include "ExtensionStore/ExtensionServices.h"
#include "Linux/CurlHTTPStreaming.h"
#include "Platform/MemoryPreferences.h"
#include "Platform/Platform.h"
#include "Shell/Composition/DesktopServices.h"
#include "Shell/MainWindow.h"
#include "kit/KitScene.h"
#include "library/LibraryFeeds.h"
#include "support/LibraryStandIn.h"
#include "Inference/InferenceCenter.h"
#include "App/AppModelOptions.h"

namespace moxel::addonstest {

using Shelf = ExtensionRegistry::Shelf;
using Source = ExtensionRegistry::Source;

inline bool eventually(const std::function<bool()>& check) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!check()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    kittest::settle(5);
    return true;
}

struct Rig {
    test::TemporaryFolder storage;
    test::TemporaryFolder keys;
    test::FeedKey libraryKey = test::FeedKey::make(keys.path(), "library");
    test::LibraryStandIn server;
    std::shared_ptr<HTTPStreaming> previousHttp = Platform::http();
    std::string previousBase = ExtensionRegistry::base();
    std::shared_ptr<MemoryPreferences> store = std::make_shared<MemoryPreferences>();
    std::unique_ptr<AppModel> model;
    std::unique_ptr<MainWindow> window;
    QQuickWindow* quick = nullptr;

    // `listed`: the library's extensions (none: the library cannot be read); `seams` adjusts the
    // model's seams and `preferences` its stored settings before it is made; `continuous` is its
    // clock that runs on in sleep (the system's when empty).
    explicit Rig(const std::vector<std::string>& listed, const std::function<void(AppModelSeams&)>& seams = {},
                 const std::function<void(MemoryPreferences&)>& preferences = {},
                 std::shared_ptr<Clock> continuous = {}) {
        kittest::kitApp();
        Platform::setHttp(std::make_shared<CurlHTTPStreaming>());
        ExtensionRegistry::setBase(server.base());
        if (!listed.empty()) list(listed);
        store->set(PreferenceValue(true), "onboardingComplete");
        store->set(PreferenceValue(std::string("addOns")), "mainTab");
        if (preferences) preferences(*store);
        AppModelOptions options;
        options.preferences = store;
        options.runningUnderTests = true;
        options.continuousClock = std::move(continuous);
        options.seams.storageRoot = storage.path();
        options.seams.shelfKeys = {{Source::library, libraryKey.publicKey}};
        if (seams) seams(options.seams);
        addDesktopServices(options);
        model = std::make_unique<AppModel>(std::move(options));
        model->extensions().catalog().setSession(server.session());
        window = std::make_unique<MainWindow>(*model);
        window->open();
        quick = qobject_cast<QQuickWindow*>(window->window());
        quick->resize(1100, 760);
        kittest::settle(10);
    }
    ~Rig() {
        model->inference().stop();
        window.reset();
        model->extensions().stop();
        model.reset();
        Platform::setHttp(previousHttp);
        ExtensionRegistry::setBase(previousBase);
    }
    // The library's extensions from the next reading on.
    void list(const std::vector<std::string>& listed) {
        std::vector<nlohmann::json> packages;
        for (const auto& id : listed) packages.push_back(test::listed(id, "extensions/library/extensions/" + id + ".js"));
        const auto document = test::indexDocument("library", "extensions", "2026-10-26", packages);
        server.serve("/" + ExtensionRegistry::indexPath(Shelf::extensions, Source::library),
                     {.body = test::envelopeSignedByOpenSSL(libraryKey, keys.path(), document.dump())});
    }
    QQuickItem* item(const QString& name) const { return quick ? kittest::Scene::find(quick->contentItem(), name) : nullptr; }
    bool shows(const QString& name) const {
        QQuickItem* i = item(name);
        return i && i->isVisible();
    }
    QString text(const QString& name) const {
        QQuickItem* i = item(name);
        return i ? i->property("text").toString() : QString();
    }
    AddOnsModel& page() const { return *window->routes()->model<AddOnsModel>("addOns"); }
    ExtensionsGallery& gallery() const { return *window->routes()->model<ExtensionsGallery>("extensionsGallery"); }
    bool libraryRead() const { return !model->extensions().catalog().loading() && page().libraryCount() > 0; }
    void click(const QString& name) {
        QQuickItem* i = item(name);
        ASSERT_TRUE(i) << name.toStdString();
        QMetaObject::invokeMethod(i, "activated");
        kittest::settle(5);
    }
};

}  // namespace moxel::addonstest
