#pragma once
// The template library through the real program's pieces: the library stand-in (HTTPS on
// loopback) serving a signed template-pack shelf and its packs, a real app model reading it with
// the shelf's key, and the real main window showing the Templates tab, offscreen. Waits pump the
// model's queue and Qt's events until a condition holds, bounded.
#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <cstdio>
#include <functional>
#include <memory>

#include "App/AppModel.h"
#include "Dialogs/Announcer.h"
#include "Dialogs/AnsweringFileChooser.h"
#include "ExtensionStore/ExtensionServices.h"
#include "LibraryBrowser/TemplateLibraryModel.h"
#include "Linux/CurlHTTPStreaming.h"
#include "Platform/Platform.h"
#include "Shell/Composition/DesktopServices.h"
#include "Shell/MainWindow.h"
#include "appmodel/AppModelFakes.h"
#include "kit/KitScene.h"
#include "library/LibraryFeeds.h"
#include "support/LibraryStandIn.h"
#include "templates/TemplateTestSupport.h"
#include "templateswindow/Warnings.h"
#include "TemplateStore/TemplateStore.h"

namespace moxel::librarytest {

using Shelf = ExtensionRegistry::Shelf;
using Source = ExtensionRegistry::Source;

// One pack of the shelf: its entry's tags and phrasebook, and its templates' triggers.
struct ShelfPack {
    std::string id;
    std::vector<std::string> tags;
    std::vector<std::string> triggers;
    std::optional<std::string> phrasebook;
    // The templates' texts, by place; "Text of " and the trigger where none is given.
    std::vector<std::string> texts = {};
};

// One phrasebook of the library's shelf: its name, field of words and words.
struct ShelfBook {
    std::string id;
    std::string name;
    std::string domain;
    std::vector<std::string> terms;
};

// A template id (a lowercase UUID) made from the pack's id and the template's place.
inline std::string templateID(const std::string& packID, std::size_t index) {
    char text[40];
    std::snprintf(text, sizeof text, "%08x-0000-4000-8000-%012zx",
                  static_cast<unsigned>(std::hash<std::string>{}(packID) & 0xffffffffu), index);
    return text;
}

inline TemplatePack packOf(const ShelfPack& p) {
    std::vector<Template> templates;
    for (std::size_t i = 0; i < p.triggers.size(); ++i)
        templates.push_back(test::makeTemplate(p.triggers[i], i < p.texts.size() ? p.texts[i] : "Text of " + p.triggers[i],
                                               templateID(p.id, i)));
    TemplatePack pack = test::makePack(p.id, p.id + " pack", std::move(templates));
    pack.description = "Templates for " + p.id;
    return pack;
}

// `count` packs "lib.p0"… each with three templates, tagged by topic in turn.
inline std::vector<ShelfPack> numberedShelf(int count, std::vector<std::string> topics = {"sales", "support", "hr"}) {
    std::vector<ShelfPack> shelf;
    for (int i = 0; i < count; ++i) {
        const std::string id = "lib.p" + std::to_string(i);
        shelf.push_back({id, {topics[i % topics.size()]}, {"p" + std::to_string(i) + "a", "p" + std::to_string(i) + "b",
                                                            "p" + std::to_string(i) + "c"}, std::nullopt});
    }
    return shelf;
}

// The text an item shows; empty for no item.
inline QString textOf(QQuickItem* item) { return item ? item->property("text").toString() : QString(); }

struct Desk {
    moxel::testing::DesktopFakes fakes;
    test::TemporaryFolder storage;
    test::TemporaryFolder keys;
    test::FeedKey libraryKey = test::FeedKey::make(keys.path(), "library");
    test::FeedKey communityKey = test::FeedKey::make(keys.path(), "community");
    test::LibraryStandIn server;
    std::shared_ptr<AnsweringFileChooser> chooser = std::make_shared<AnsweringFileChooser>();
    std::shared_ptr<RecordingAnnouncer> announcer = std::make_shared<RecordingAnnouncer>();
    std::shared_ptr<HTTPStreaming> previousHttp = Platform::http();
    std::string previousBase = ExtensionRegistry::base();
    std::unique_ptr<AppModel> model;
    std::unique_ptr<MainWindow> window;
    QQuickWindow* quick = nullptr;
    QSize quickSize;  // the window's size; the main window's own when empty

    // `community`: the program also trusts the community's shelves (served by `serve`).
    explicit Desk(const std::vector<ShelfPack>& shelf, bool community = false) {
        kittest::kitApp();
        Platform::setHttp(std::make_shared<CurlHTTPStreaming>());
        ExtensionRegistry::setBase(server.base());
        serve(shelf);
        AppModelOptions options;
        options.preferences = std::make_shared<MemoryPreferences>();
        options.runningUnderTests = true;
        fakes.fill(options);
        options.seams.storageRoot = storage.path();
        options.seams.fileChooser = chooser;
        options.seams.announcer = announcer;
        options.seams.shelfKeys = {{Source::library, libraryKey.publicKey}};
        if (community) options.seams.shelfKeys.emplace(Source::community, communityKey.publicKey);
        addDesktopServices(options);
        model = std::make_unique<AppModel>(std::move(options));
        model->extensions().catalog().setSession(server.session());
        model->start();
        waitFor([&] { return model->templates().loaded(); });
        model->setOnboardingComplete(true);
    }
    ~Desk() {
        window.reset();
        model->stop();
        Platform::setHttp(previousHttp);
        ExtensionRegistry::setBase(previousBase);
    }

    // Serves the shelf's signed index and each pack's bytes, the maker's or the community's.
    void serve(const std::vector<ShelfPack>& shelf, Source source = Source::library) {
        std::vector<nlohmann::json> listed;
        for (const auto& p : shelf) {
            const std::string bytes = packOf(p).encoded();
            const std::string path = ExtensionRegistry::packagePrefix(Shelf::templates, source) + p.id + ".json";
            auto item = test::listed(p.id, path, ExtensionRegistry::sha256(bytes), "1.0.0");
            item["name"] = p.id + " pack";
            item["tags"] = p.tags;
            if (p.phrasebook) item["phrasebook"] = *p.phrasebook;
            listed.push_back(item);
            server.serve("/" + path, {.body = bytes});
        }
        nlohmann::json document = test::indexDocument(ExtensionRegistry::rawValue(source), ExtensionRegistry::rawValue(Shelf::templates),
                                                      "2026-10-26T12:00:00Z", listed);
        const test::FeedKey& key = source == Source::community ? communityKey : libraryKey;
        server.serve("/" + ExtensionRegistry::indexPath(Shelf::templates, source),
                     {.body = test::envelopeSignedByOpenSSL(key, keys.path(), document.dump())});
    }

    // Serves the library's signed phrasebook shelf and each phrasebook's package.
    void serveBooks(const std::vector<ShelfBook>& books) {
        std::vector<nlohmann::json> listed;
        for (const auto& b : books) {
            const std::string bytes = nlohmann::json{{"schemaVersion", 3}, {"id", b.id}, {"name", b.name},
                                                     {"version", "1.0.0"}, {"author", "Ana"},
                                                     {"description", "Words of " + b.name + "."},
                                                     {"domain", b.domain}, {"terms", b.terms}}
                                          .dump();
            const std::string path = ExtensionRegistry::packagePrefix(Shelf::phrases, Source::library) + b.id + ".json";
            auto item = test::listed(b.id, path, ExtensionRegistry::sha256(bytes), "1.0.0");
            item["name"] = b.name;
            item["description"] = "Words of " + b.name + ".";
            listed.push_back(item);
            server.serve("/" + path, {.body = bytes});
        }
        nlohmann::json document = test::indexDocument("library", ExtensionRegistry::rawValue(Shelf::phrases), "2026-10-26T12:00:00Z", listed);
        server.serve("/" + ExtensionRegistry::indexPath(Shelf::phrases, Source::library),
                     {.body = test::envelopeSignedByOpenSSL(libraryKey, keys.path(), document.dump())});
    }

    // Pumps the queue and Qt's events until `done`, at most about 20 seconds.
    bool waitFor(const std::function<bool()>& done) {
        for (int i = 0; i < 4000; ++i) {
            if (done()) return true;
            fakes.queue->drain();
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            if (done()) return true;
            QTest::qWait(5);
        }
        return done();
    }

    // The main window on the Templates tab's library place (or another place).
    void openLibrary(TemplateScope scope = {TemplateScope::Kind::library, ""}) {
        if (!window) {
            window = std::make_unique<MainWindow>(*model);
            window->open();
            quick = qobject_cast<QQuickWindow*>(window->window());
            if (quick && quickSize.isValid()) quick->resize(quickSize);
        }
        TemplatesRoute route;
        route.scope = std::move(scope);
        Destination d;
        d.tab = MainTab::templates;
        d.templates = route;
        model->show(d);
        kittest::settle(10);
    }
    void go(TemplateScope scope) {
        TemplatesRoute route;
        route.scope = std::move(scope);
        model->setTemplatesRoute(route);
    }
    // A library link arrives as the shell hands it over: kept on the model, then the library shown.
    void arrive(LibraryLink link, std::optional<std::string> from = std::nullopt) {
        model->libraryLink = std::move(link);
        model->libraryLinkFrom = std::move(from);
        openLibrary();
    }
    TemplateLibraryModel& library() { return *window->routes()->model<TemplateLibraryModel>("templateLibrary"); }
    QQuickItem* find(const QString& name) { return quick ? kittest::Scene::find(quick->contentItem(), name) : nullptr; }
    QQuickItem* findIn(const QString& parent, const QString& name) {
        QQuickItem* from = find(parent);
        return from ? kittest::Scene::find(from, name) : nullptr;
    }
    bool visible(const QString& name) {
        QQuickItem* item = find(name);
        return item && item->isVisible();
    }
    // Clicks where the item is drawn: the window is laid out first (results come from a worker, so
    // cards can be a turn old and not placed yet).
    bool click(QQuickItem* item) {
        if (!item || !item->isVisible()) return false;
        quick->grabWindow();
        QPointF middle = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(quick, Qt::LeftButton, Qt::NoModifier, middle.toPoint());
        kittest::settle(10);
        return true;
    }
    bool click(const QString& name) { return click(find(name)); }
    int cardCount() {
        QQuickItem* grid = find("pack-grid");
        if (!grid || !grid->isVisible()) return 0;
        int n = 0;
        std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
            for (QQuickItem* child : item->childItems()) {
                if (child->objectName().startsWith("pack-lib.") && child->isVisible()) ++n;
                else walk(child);
            }
        };
        walk(grid);
        return n;
    }
    bool learned(const std::string& id) {
        for (const auto& p : model->templates().packs())
            if (p.id == id) return true;
        return false;
    }
};

}  // namespace moxel::librarytest
