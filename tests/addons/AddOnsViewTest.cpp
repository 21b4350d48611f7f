// The Add-ons tab in the main window over a real app model offscreen, its library on a loopback
// HTTPS stand-in: the overview with its title, lede and extensions section (the cards of the
// library's featured extensions, the note of how many Moxel knows, the link to the gallery);
// a card opens the extension's page and its back link returns; the section pages and their back
// links; a library that cannot be reached says so with Try Again. Its views load without a
// warning, pass qmllint and look as reviewed.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <chrono>
#include <thread>

#include "AddOns/AddOnsModel.h"
#include "App/AppModel.h"
#include "AppState/ExtensionPages.h"
#include "ExtensionStore/ExtensionServices.h"
#include "Kit/KitAppearance.h"
#include "Linux/CurlHTTPStreaming.h"
#include "Platform/MemoryPreferences.h"
#include "Platform/Platform.h"
#include "Shell/Composition/DesktopServices.h"
#include "Shell/MainWindow.h"
#include "kit/KitScene.h"
#include "library/LibraryFeeds.h"
#include "support/ImageDifference.h"
#include "support/LibraryStandIn.h"
#include "support/SourceTree.h"

namespace moxel {
namespace {

using Shelf = ExtensionRegistry::Shelf;
using Source = ExtensionRegistry::Source;

bool eventually(const std::function<bool()>& check) {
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

    // `listed`: the library's extensions (none: the library cannot be read).
    explicit Rig(const std::vector<std::string>& listed) {
        kittest::kitApp();
        Platform::setHttp(std::make_shared<CurlHTTPStreaming>());
        ExtensionRegistry::setBase(server.base());
        if (!listed.empty()) {
            std::vector<nlohmann::json> packages;
            for (const auto& id : listed) packages.push_back(test::listed(id, "extensions/library/extensions/" + id + ".js"));
            const auto document = test::indexDocument("library", "extensions", "2026-10-26", packages);
            server.serve("/" + ExtensionRegistry::indexPath(Shelf::extensions, Source::library),
                         {.body = test::envelopeSignedByOpenSSL(libraryKey, keys.path(), document.dump())});
        }
        store->set(PreferenceValue(true), "onboardingComplete");
        store->set(PreferenceValue(std::string("addOns")), "mainTab");
        AppModelOptions options;
        options.preferences = store;
        options.runningUnderTests = true;
        options.seams.storageRoot = storage.path();
        options.seams.shelfKeys = {{Source::library, libraryKey.publicKey}};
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
    bool libraryRead() const { return !model->extensions().catalog().loading() && page().libraryCount() > 0; }
    void click(const QString& name) {
        QQuickItem* i = item(name);
        ASSERT_TRUE(i) << name.toStdString();
        QMetaObject::invokeMethod(i, "activated");
        kittest::settle(5);
    }
};

TEST(AddOnsView, TheOverviewShowsTheFeaturedExtensionsOfTheLibrary) {
    Rig rig({"community.money", "someone.else", "community.date"});
    ASSERT_TRUE(rig.shows("addons-overview"));
    EXPECT_EQ(rig.text("addons-title"), "Teach Moxel new tricks");
    ASSERT_TRUE(rig.shows("addons-lede"));
    ASSERT_TRUE(rig.shows("ledeChip"));
    ASSERT_TRUE(eventually([&] { return rig.libraryRead(); })) << "the library was read when the tab appeared";
    ASSERT_TRUE(eventually([&] { return rig.shows("extensionCards"); }));
    EXPECT_FALSE(rig.shows("libraryNote"));

    // Two featured extensions in the featured order; the other library entry has no card.
    const QVariantList cards = rig.page().extensionCards();
    ASSERT_EQ(cards.size(), 2);
    EXPECT_EQ(cards[0].toMap()["id"].toString(), "community.date");
    EXPECT_EQ(cards[1].toMap()["id"].toString(), "community.money");
    EXPECT_EQ(cards[0].toMap()["summary"].toString(), "What community.date does");
    EXPECT_EQ(rig.text("sectionNote"), "Moxel knows 0 of 3");
    EXPECT_EQ(rig.text("browseAll"), "Browse all 3");
    EXPECT_TRUE(rig.shows("teach")) << "a listed extension not yet known offers Teach";
}

TEST(AddOnsView, ACardOpensItsPageAndBackReturns) {
    Rig rig({"community.date"});
    ASSERT_TRUE(eventually([&] { return rig.shows("extensionCards"); }));
    rig.page().openExtension("community.date");
    ASSERT_TRUE(eventually([&] { return rig.shows("extension-page"); }));
    EXPECT_EQ(rig.text("extension-name"), "community.date name");
    EXPECT_EQ(rig.item("extension-back")->property("title").toString(), "Add-ons");
    rig.click("extension-back");
    ASSERT_TRUE(eventually([&] { return rig.shows("addons-overview"); }));
    EXPECT_FALSE(ExtensionPages::of(*rig.model).pageShown().has_value());

    // From the gallery's section the page's back link names Extensions and returns there.
    rig.page().openSection("extensions");
    ASSERT_TRUE(eventually([&] { return rig.shows("section-title"); }));
    EXPECT_EQ(rig.text("section-title"), "Extensions");
    rig.page().openExtension("community.date");
    ASSERT_TRUE(eventually([&] { return rig.shows("extension-page"); }));
    EXPECT_EQ(rig.item("extension-back")->property("title").toString(), "Extensions");
    rig.click("extension-back");
    ASSERT_TRUE(eventually([&] { return rig.shows("section-title"); }));
    rig.click("section-back");
    ASSERT_TRUE(eventually([&] { return rig.shows("addons-overview"); }));
    EXPECT_FALSE(rig.model->addOnsSection.has_value());

    // An id nobody knows.
    rig.page().openExtension("nobody.knows");
    ASSERT_TRUE(eventually([&] { return rig.shows("extension-missing"); }));
    EXPECT_EQ(rig.text("extension-missing"), "The library has no extension by that name");
}

TEST(AddOnsView, TheModelSectionKeepsItsPageAndBackLeavesAnOpenExtension) {
    Rig rig({"community.date"});
    rig.model->show(Destination{MainTab::addOns, {}, AddOnsSection::model, {}});
    ASSERT_TRUE(eventually([&] { return rig.shows("model-page-host"); }));
    rig.model->show(Destination{MainTab::addOns, {}, AddOnsSection::extensions, {}});
    ASSERT_TRUE(eventually([&] { return rig.shows("section-title"); }));
    // The section's back clears the section only.
    ExtensionPages::of(*rig.model).setSpotlit(std::string("community.date"));
    rig.page().back();
    EXPECT_FALSE(rig.model->addOnsSection.has_value());
    rig.page().back();
    EXPECT_FALSE(rig.model->addOnsSection.has_value()) << "back on the overview changes nothing";
}

TEST(AddOnsView, ALibraryThatCannotBeReachedSaysSo) {
    Rig rig({});
    ASSERT_TRUE(eventually([&] { return rig.model->extensions().catalog().failed(); }));
    ASSERT_TRUE(eventually([&] { return rig.shows("libraryNote"); }));
    EXPECT_EQ(rig.text("libraryNoteText"), "Couldn\u2019t reach the library.");
    EXPECT_TRUE(rig.shows("tryAgain"));
    EXPECT_EQ(rig.text("browseAll"), "Browse the library");
    EXPECT_EQ(rig.text("sectionNote"), "");
}

TEST(AddOnsView, ItsViewsLoadWithoutAWarningAndPassQmlLint) {
    kittest::Messages messages;
    {
        Rig rig({"community.date", "community.money"});
        eventually([&] { return rig.shows("extensionCards"); });
        rig.page().openExtension("community.date");
        eventually([&] { return rig.shows("extension-page"); });
        rig.page().closeExtension();
        rig.page().openSection("extensions");
        eventually([&] { return rig.shows("section-title"); });
        rig.page().back();
        kittest::settle(10);
    }
    QStringList views;
    for (const QString& m : messages.all())
        if (m.contains("/AddOns/") || m.contains("/ExtensionPage/")) views << m;
    EXPECT_TRUE(views.isEmpty()) << views.join("\n").toStdString();

    QString lint = MOXEL_QMLLINT;
    if (!QFile::exists(lint)) GTEST_SKIP() << "qmllint is not installed";
    QStringList files;
    for (const char* folder : {"/AmberMoxel/AddOns/qml", "/AmberMoxel/ExtensionPage/qml"}) {
        QDirIterator it(QString::fromStdString(moxel::test::sourceDir()) + folder, {"*.qml"}, QDir::Files);
        while (it.hasNext()) files << it.next();
    }
    ASSERT_GE(files.size(), 6);
    QStringList args{"--import", "disable", "--type", "disable", "--unqualified", "disable",
                     "--property", "disable", "--compiler", "disable", "--alias", "disable"};
    QProcess process;
    process.start(lint, args + files);
    ASSERT_TRUE(process.waitForFinished(120000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardOutput().toStdString()
                                     << process.readAllStandardError().toStdString();
}

// The overview with the library's cards, light and dark, against the reviewed pictures
// (MOXEL_UPDATE_REFERENCES=1 writes them afresh, to be looked at before they are kept).
TEST(AddOnsLook, TheOverviewLooksAsReviewed) {
    for (bool dark : {false, true}) {
        DesktopLook look;
        look.dark = dark;
        look.reduceMotion = true;
        KitAppearance::shared().setDesktop(look);
        Rig rig({"community.date", "community.money", "community.timer"});
        ASSERT_TRUE(eventually([&] { return rig.shows("extensionCards"); }));
        kittest::settle(20);
        const QImage shot = rig.quick->grabWindow().convertToFormat(QImage::Format_RGB32);
        const QString path = QString(MOXEL_ADDONS_REFERENCES) + QString("/overview-%1.png").arg(dark ? "dark" : "light");
        EXPECT_TRUE(testing::looksAsReviewed(shot, path));
    }
    KitAppearance::shared().setDesktop(DesktopLook{});
}

}  // namespace
}  // namespace moxel
