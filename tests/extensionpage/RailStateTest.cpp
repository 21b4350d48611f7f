// The head of an extension's rail and its network permission, over the real main window, app
// model, extension store and a signed library served on loopback: a page the library lists is
// taught from it (or waits until extensions from other people are allowed), an install under way
// shows only that it is being learned, a newer library version is offered and installed, and the
// network switch asks for the network or withdraws it.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QJsonDocument>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <chrono>
#include <fstream>
#include <thread>

#include "App/AppModel.h"
#include "App/AppModelOptions.h"
#include "AppState/ExtensionPages.h"
#include "ExtensionPage/ExtensionRail.h"
#include "ExtensionStore/Consent.h"
#include "ExtensionStore/ExtensionServices.h"
#include "ExtensionStore/ExtensionStore.h"
#include "Inference/InferenceCenter.h"
#include "Library/LibraryCatalog.h"
#include "Linux/CurlHTTPStreaming.h"
#include "Platform/MemoryPreferences.h"
#include "Platform/Platform.h"
#include "Routes/RouteTable.h"
#include "Shell/Composition/DesktopServices.h"
#include "Shell/MainWindow.h"
#include "kit/KitScene.h"
#include "library/LibraryFeeds.h"
#include "library/StoreFixtures.h"
#include "support/LibraryStandIn.h"

namespace moxel {
namespace {

using namespace std::chrono_literals;
using RailShelf = ExtensionRegistry::Shelf;
using RailSource = ExtensionRegistry::Source;

bool railEventually(const std::function<bool()>& check) {
    const auto deadline = std::chrono::steady_clock::now() + 20s;
    while (!check()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(5ms);
    }
    kittest::settle(3);
    return true;
}

const std::string railFetching = "network: true, commands: { go: { title: 'Go', run: () => 'done' } }";

struct Listing {
    std::string id;
    std::string version;
    RailSource source = RailSource::library;
};

struct Installed {
    std::string id;
    std::string version;
    std::string members = "commands: { go: { title: 'Go', run: () => 'done' } }";
};

struct RailRig {
    test::TemporaryFolder storage;
    test::TemporaryFolder keys;
    test::FeedKey libraryKey = test::FeedKey::make(keys.path(), "library");
    test::FeedKey communityKey = test::FeedKey::make(keys.path(), "community");
    test::LibraryStandIn server;
    std::shared_ptr<HTTPStreaming> previousHttp = Platform::http();
    std::string previousBase = ExtensionRegistry::base();
    std::shared_ptr<MemoryPreferences> store = std::make_shared<MemoryPreferences>();
    std::unique_ptr<AppModel> model;
    std::unique_ptr<MainWindow> window;
    QQuickWindow* quick = nullptr;
    std::vector<Consent> asked;
    bool allow = true;

    RailRig(const std::vector<Listing>& listed, const std::vector<Installed>& installed) {
        kittest::kitApp();
        Platform::setHttp(std::make_shared<CurlHTTPStreaming>());
        ExtensionRegistry::setBase(server.base());
        std::filesystem::create_directories(storage.path() / "Extensions");
        for (const auto& package : installed)
            std::ofstream(storage.path() / "Extensions" / (package.id + ".js"), std::ios::binary)
                << test::script(package.id, package.version, package.members);
        for (RailSource source : {RailSource::library, RailSource::community}) {
            std::vector<nlohmann::json> packages;
            for (const auto& listing : listed) {
                if (listing.source != source) continue;
                const std::string bytes = test::script(listing.id, listing.version);
                const std::string path = ExtensionRegistry::packagePrefix(RailShelf::extensions, source) + listing.id + ".js";
                packages.push_back(test::listed(listing.id, path, ExtensionRegistry::sha256(bytes), listing.version));
                server.serve("/" + path, {.body = bytes});
            }
            const auto document = test::indexDocument(source == RailSource::library ? "library" : "community", "extensions",
                                                      "2026-10-26", packages);
            server.serve("/" + ExtensionRegistry::indexPath(RailShelf::extensions, source),
                         {.body = test::envelopeSignedByOpenSSL(source == RailSource::library ? libraryKey : communityKey,
                                                                keys.path(), document.dump())});
        }
        store->set(PreferenceValue(true), "onboardingComplete");
        store->set(PreferenceValue(std::string("addOns")), "mainTab");
        AppModelOptions options;
        options.preferences = store;
        options.runningUnderTests = true;
        options.seams.storageRoot = storage.path();
        options.seams.shelfKeys = {{RailSource::library, libraryKey.publicKey}, {RailSource::community, communityKey.publicKey}};
        options.seams.askConsent = [this](const Consent& consent, std::function<void(bool)> answer) {
            asked.push_back(consent);
            answer(allow);
        };
        addDesktopServices(options);
        model = std::make_unique<AppModel>(std::move(options));
        model->extensions().catalog().setSession(server.session());
        bool loaded = false;
        model->extensions().start([&] { loaded = true; });
        railEventually([&] { return loaded; });
        bool read = false;
        model->extensions().catalog().refresh([&] { read = true; });
        railEventually([&] { return read; });
        window = std::make_unique<MainWindow>(*model);
        window->open();
        quick = qobject_cast<QQuickWindow*>(window->window());
        quick->resize(1100, 900);
        kittest::settle(10);
    }
    ~RailRig() {
        model->inference().stop();
        window.reset();
        model->extensions().stop();
        model.reset();
        Platform::setHttp(previousHttp);
        ExtensionRegistry::setBase(previousBase);
    }
    ExtensionStore& extensions() const { return model->extensions().store(); }
    std::optional<std::string> version(const std::string& id) const {
        for (const auto& package : extensions().installed())
            if (package.id == id) return package.version;
        return std::nullopt;
    }
    QQuickItem* item(const QString& name) const { return kittest::Scene::find(quick->contentItem(), name); }
    bool shows(const QString& name) const {
        QQuickItem* found = item(name);
        return found && found->isVisible();
    }
    QString text(const QString& name) const {
        QQuickItem* found = item(name);
        return found ? found->property("text").toString() : QString();
    }
    void open(const std::string& id) {
        ExtensionPages::of(*model).setPageShown(id);
        ASSERT_TRUE(railEventually([&] { return shows("extension-rail"); })) << id;
    }
    // The visible forms of the state section, in a fixed order.
    QStringList forms() const {
        QStringList out;
        for (const char* name : {"rail-learning", "rail-known", "rail-update", "rail-unlearn", "rail-teach", "rail-allow-first"})
            if (shows(name)) out << name;
        return out;
    }
    void click(const QString& name) {
        QQuickItem* target = item(name);
        ASSERT_TRUE(target && target->isVisible()) << name.toStdString();
        const QPointF middle = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
        QTest::mouseClick(quick, Qt::LeftButton, Qt::NoModifier, middle.toPoint());
        kittest::settle(5);
    }
};

// A page only the library lists: Teach (no options or permission), and the details of the
// package the page downloads from the library; Teach installs it from the library; while an
// install of the id runs, only the learning label shows, even when installed.
TEST(RailState, AListedExtensionIsTaughtFromTheLibrary) {
    RailRig rig({{"test.listed", "1.0.0"}}, {});
    rig.open("test.listed");
    EXPECT_EQ(rig.forms(), QStringList{"rail-teach"});
    EXPECT_TRUE(rig.shows("extension-about"));
    EXPECT_FALSE(rig.shows("extension-options"));
    EXPECT_FALSE(rig.shows("extension-permission"));
    ASSERT_TRUE(railEventually([&] { return rig.shows("package-details"); })) << "the library's download is described";
    EXPECT_EQ(rig.version("test.listed"), std::nullopt) << "reading the details installs nothing";
    const QVariantMap about = rig.window->routes()->model<ExtensionRail>("extensionRail")->about();
    const QVariantList lines = about["lines"].toList();
    ASSERT_EQ(lines.size(), 1);
    EXPECT_EQ(lines[0].toMap()["symbol"].toString(), "slash.circle");
    EXPECT_EQ(lines[0].toMap()["names"].toString(), "/go");
    EXPECT_EQ(rig.text("detail-closing"),
              "Runs inside Amber Moxel. It can\u2019t read your files, use the network or see your keys. Nothing is typed "
              "unless you accept it.");

    rig.click("rail-teach");
    ASSERT_TRUE(railEventually([&] { return rig.version("test.listed") == "1.0.0"; }));
    ASSERT_TRUE(railEventually([&] { return rig.forms() == QStringList({"rail-known", "rail-unlearn"}); })) << rig.forms().join(",").toStdString();

    rig.model->installing.insert("test.listed");
    emit rig.model->installingChanged();
    ASSERT_TRUE(railEventually([&] { return rig.forms() == QStringList{"rail-learning"}; })) << rig.forms().join(",").toStdString();
    rig.model->installing.erase("test.listed");
    emit rig.model->installingChanged();
    EXPECT_TRUE(railEventually([&] { return rig.forms() == QStringList({"rail-known", "rail-unlearn"}); }));
}

// A community extension not yet installed waits until extensions from other people are allowed;
// once they are, it is taught like any other.
TEST(RailState, ACommunityExtensionAsksToAllowOthersFirst) {
    RailRig rig({{"test.shared", "1.0.0", RailSource::community}}, {});
    rig.open("test.shared");
    EXPECT_EQ(rig.forms(), QStringList{"rail-allow-first"});
    EXPECT_EQ(rig.text("rail-allow-first-text").toStdString(), OthersPermission::toTeach);

    rig.extensions().setAllowThirdParty(true);
    ASSERT_TRUE(railEventually([&] { return rig.forms() == QStringList{"rail-teach"}; })) << rig.forms().join(",").toStdString();
}

// One by other people that was turned off is turned back on only while their extensions are allowed.
TEST(RailState, OneByOthersTurnedOffWaitsUntilOthersAreAllowed) {
    RailRig rig({}, {{"test.own", "1.0.0"}});
    rig.extensions().toggle("test.own");
    rig.open("test.own");
    ASSERT_TRUE(railEventually([&] { return rig.forms() == QStringList{"rail-allow-first"}; })) << rig.forms().join(",").toStdString();
    rig.window->routes()->model<ExtensionRail>("extensionRail")->teach();
    kittest::settle(5);
    EXPECT_TRUE(rig.extensions().disabled().contains("test.own"));
    EXPECT_EQ(rig.model->errorMessage(), std::optional<std::string>(OthersPermission::toTeach));

    // The alert takes the clicks while it shows: Return, its "OK", puts it away first.
    QTest::keyClick(rig.quick, Qt::Key_Return);
    kittest::settle(5);
    EXPECT_FALSE(rig.model->errorMessage().has_value());

    rig.extensions().setAllowThirdParty(true);
    ASSERT_TRUE(railEventually([&] { return rig.forms() == QStringList{"rail-teach"}; })) << rig.forms().join(",").toStdString();
    rig.click("rail-teach");
    EXPECT_TRUE(railEventually([&] { return !rig.extensions().disabled().contains("test.own"); }));
}

// The what's-new pill shows only for a newer library version, and installs that version.
TEST(RailState, ANewerLibraryVersionIsOfferedAndInstalled) {
    struct Case {
        std::string listed;
        bool offered;
    };
    for (const Case& c : {Case{"1.0.0", false}, Case{"0.9.0", false}, Case{"1.0.10", true}, Case{"12.10.100", true},
                         // "2.0" is no package's version (three numbers): no package could
                         // match it, so it is never offered as an update that cannot install.
                         Case{"2.0.0", true}, Case{"2.0", false}}) {
        SCOPED_TRACE(c.listed);
        RailRig rig({{"test.dates", c.listed}}, {{"test.dates", "1.0.9"}});
        rig.open("test.dates");
        ASSERT_TRUE(rig.shows("rail-known"));
        EXPECT_EQ(rig.shows("rail-update"), c.offered);
        if (!c.offered) continue;
        EXPECT_TRUE(rig.text("whats-new-text").endsWith(QString::fromStdString(c.listed)));
        // The pill keeps clear of Unlearn, going under the badge when the row is full.
        QQuickItem* pill = rig.item("rail-update");
        QQuickItem* unlearn = rig.item("rail-unlearn");
        EXPECT_LE(pill->mapToScene(QPointF(pill->width(), 0)).x(), unlearn->mapToScene(QPointF(0, 0)).x());
        rig.click("rail-update");
        ASSERT_TRUE(railEventually([&] { return rig.version("test.dates") == c.listed; }))
            << rig.model->errorMessage().value_or("no error") << " installed: " << rig.version("test.dates").value_or("none");
        EXPECT_TRUE(railEventually([&] { return !rig.shows("rail-update"); }));
    }
}

// Removing the shown extension while its page is open: the page stays as a page to teach it from
// when the library lists it, and closes when it does not; a page opened for an id nothing
// installed carries is not closed by a change of the store.
TEST(RailState, RemovingTheShownExtensionClosesThePageUnlessTheLibraryListsIt) {
    struct Case {
        const char* name;
        bool listed;
        bool stays;
    };
    for (const Case& c : {Case{"listed", true, true}, Case{"only a file", false, false}}) {
        SCOPED_TRACE(c.name);
        std::vector<Listing> listing;
        if (c.listed) listing.push_back({"test.gone", "1.0.0"});
        RailRig rig(listing, {{"test.gone", "1.0.0"}, {"test.other", "1.0.0"}});
        rig.open("test.gone");
        ASSERT_TRUE(rig.shows("rail-known"));
        bool removed = false;
        rig.extensions().remove("test.gone", [&] { removed = true; });
        ASSERT_TRUE(railEventually([&] { return removed && !rig.version("test.gone"); }));
        kittest::settle(5);
        const auto& shown = ExtensionPages::of(*rig.model).pageShown();
        if (c.stays) {
            EXPECT_EQ(shown, std::optional<std::string>("test.gone"));
            EXPECT_TRUE(railEventually([&] { return rig.forms() == QStringList{"rail-teach"}; })) << rig.forms().join(",").toStdString();
        } else {
            EXPECT_EQ(shown, std::nullopt) << "the page of an extension nothing has any more closes";
        }
    }
    // The missing note of an id nothing carries stays through changes of the store.
    RailRig rig({}, {{"test.other", "1.0.0"}});
    ExtensionPages::of(*rig.model).setPageShown(std::string("test.nowhere"));
    kittest::settle(5);
    bool removed = false;
    rig.extensions().remove("test.other", [&] { removed = true; });
    ASSERT_TRUE(railEventually([&] { return removed; }));
    EXPECT_EQ(ExtensionPages::of(*rig.model).pageShown(), std::optional<std::string>("test.nowhere"));
}

// The permission section: shown only for a package that uses the network; on asks and shows the
// grant only when allowed; off withdraws at once, without a question, and turns the extension off.
TEST(RailState, TheNetworkSwitchAsksForTheNetworkAndWithdrawsIt) {
    RailRig rig({}, {{"test.quiet", "1.0.0"}, {"test.fetcher", "1.0.0", railFetching}});
    rig.open("test.quiet");
    EXPECT_FALSE(rig.shows("extension-permission"));

    rig.open("test.fetcher");
    ASSERT_TRUE(railEventually([&] { return rig.shows("extension-permission"); }))
        << QJsonDocument::fromVariant(rig.window->routes()->model<ExtensionRail>("extensionRail")->permission()).toJson().toStdString()
        << QJsonDocument::fromVariant(rig.window->routes()->model<ExtensionRail>("extensionRail")->state()).toJson().toStdString();
    EXPECT_EQ(rig.text("permission-words").toStdString(),
              "test.fetcher name makes network calls from this computer, and Amber Moxel doesn\u2019t review where they go. "
              "Without them it stays off.");
    QQuickItem* toggle = rig.item("permission-switch");
    ASSERT_NE(toggle, nullptr);
    const bool grantedAtStart = rig.extensions().networkGrants().contains("test.fetcher");
    if (grantedAtStart) {
        rig.click("permission-switch");
        ASSERT_TRUE(railEventually([&] { return !rig.extensions().networkGrants().contains("test.fetcher"); }));
    }

    rig.allow = false;
    rig.asked.clear();
    rig.click("permission-switch");
    ASSERT_TRUE(railEventually([&] { return !rig.asked.empty(); }));
    EXPECT_EQ(rig.asked.front().kind, Consent::Kind::network("test.fetcher"));
    EXPECT_FALSE(rig.extensions().networkGrants().contains("test.fetcher"));
    EXPECT_TRUE(railEventually([&] { return !toggle->property("checked").toBool(); })) << "refused: the switch stays off";
    EXPECT_TRUE(rig.extensions().disabled().contains("test.fetcher"));

    rig.allow = true;
    rig.click("permission-switch");
    ASSERT_TRUE(railEventually([&] { return rig.extensions().networkGrants().contains("test.fetcher"); }));
    EXPECT_TRUE(railEventually([&] { return toggle->property("checked").toBool(); }));
    EXPECT_FALSE(rig.extensions().disabled().contains("test.fetcher"));

    rig.asked.clear();
    rig.click("permission-switch");
    ASSERT_TRUE(railEventually([&] { return !rig.extensions().networkGrants().contains("test.fetcher"); }));
    EXPECT_TRUE(rig.asked.empty()) << "withdrawing asks nothing";
    EXPECT_TRUE(railEventually([&] { return rig.extensions().disabled().contains("test.fetcher"); }));
    EXPECT_TRUE(railEventually([&] { return !toggle->property("checked").toBool(); }));
}

}  // namespace
}  // namespace moxel
