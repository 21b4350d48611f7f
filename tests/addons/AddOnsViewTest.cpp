// The Add-ons tab in the main window over a real app model offscreen, its library on a loopback
// HTTPS stand-in: the overview with its title, lede and extensions section (the cards of the
// library's featured extensions, the note of how many Moxel knows, the link to the gallery);
// a card opens the extension's page and its back link returns; the section pages and their back
// links; a library that cannot be reached says so with Try Again. Its views load without a
// warning, pass qmllint and look as reviewed.
#include <gtest/gtest.h>

#include <QDirIterator>
#include <QPointer>
#include <QProcess>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "AddOns/AddOnsFind.h"
#include "AddOns/AddOnsModel.h"
#include "AddOns/ExtensionTeaching.h"
#include "addons/AddOnsRig.h"
#include "kit/SteppedTime.h"
#include "App/AppModel.h"
#include "AppState/ExtensionPages.h"
#include "Design/Palette.h"
#include "ExtensionStore/ExtensionServices.h"
#include "Kit/KitAppearance.h"
#include "Kit/KitMotion.h"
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

using addonstest::eventually;
using addonstest::Rig;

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
    EXPECT_EQ(kittest::Scene::find(rig.item("extensions-section"), "sectionNote")->property("text").toString(), "Moxel knows 0 of 3");
    EXPECT_EQ(rig.text("browseAll"), "Browse all 3");
    EXPECT_TRUE(rig.shows("teach")) << "a listed extension not yet known offers Teach";
    // The phrasebooks block sits below the extensions, over the Phrasebooks page's model.
    EXPECT_TRUE(rig.shows("section-phrasebooks"));
    EXPECT_TRUE(rig.shows("browse-phrasebooks"));
    EXPECT_TRUE(rig.shows("section-note"));
}

TEST(AddOnsView, ACardOpensItsPageAndBackReturns) {
    Rig rig({"community.date"});
    ASSERT_TRUE(eventually([&] { return rig.shows("extensionCards"); }));
    rig.page().openExtension("community.date");
    ASSERT_TRUE(eventually([&] { return rig.shows("extension-page"); }));
    EXPECT_TRUE(rig.item("extension-name")->property("heading").toString().startsWith("community.date name   by "));
    EXPECT_EQ(rig.item("extension-back")->property("title").toString(), "Add-ons");
    rig.click("extension-back");
    ASSERT_TRUE(eventually([&] { return rig.shows("addons-overview"); }));
    EXPECT_FALSE(ExtensionPages::of(*rig.model).pageShown().has_value());

    // From the gallery's section the page's back link names Extensions and returns there.
    rig.page().openSection("extensions");
    ASSERT_TRUE(eventually([&] { return rig.shows("gallery-title"); }));
    EXPECT_EQ(rig.text("gallery-title"), "Extensions");
    rig.page().openExtension("community.date");
    ASSERT_TRUE(eventually([&] { return rig.shows("extension-page"); }));
    EXPECT_EQ(rig.item("extension-back")->property("title").toString(), "Extensions");
    rig.click("extension-back");
    ASSERT_TRUE(eventually([&] { return rig.shows("gallery-title"); }));
    rig.click("gallery-back");
    ASSERT_TRUE(eventually([&] { return rig.shows("addons-overview"); }));
    EXPECT_FALSE(rig.model->addOnsSection.has_value());

    // An id nobody knows.
    rig.page().openExtension("nobody.knows");
    ASSERT_TRUE(eventually([&] { return rig.shows("extension-missing"); }));
    EXPECT_EQ(rig.item("extension-missing")->property("title").toString(), "The library has no extension by that name");
    EXPECT_EQ(rig.item("extension-missing")->property("symbol").toString(), "questionmark.circle");
    EXPECT_FALSE(rig.shows("extension-finding"));
}

// The page's header shows the whole description, however many sentences, in the note ink at
// 15 points with 4 points between its lines.
TEST(AddOnsView, ThePageHeaderShowsTheWholeDescription) {
    Rig rig({"community.date"});
    ASSERT_TRUE(eventually([&] { return rig.libraryRead(); }));
    const std::string description =
        "Writes today's date in the form you choose. Knows ten calendars. Dates typed as words become numbers.";
    nlohmann::json entry = test::listed("community.date", "extensions/library/extensions/community.date.js");
    entry["description"] = description;
    const auto document = test::indexDocument("library", "extensions", "2026-10-27", {entry});
    rig.server.serve("/" + ExtensionRegistry::indexPath(addonstest::Shelf::extensions, addonstest::Source::library),
                     {.body = test::envelopeSignedByOpenSSL(rig.libraryKey, rig.keys.path(), document.dump())});
    bool read = false;
    rig.model->extensions().catalog().refresh([&] { read = true; });
    ASSERT_TRUE(eventually([&] { return read; }));

    rig.page().openExtension("community.date");
    ASSERT_TRUE(eventually([&] { return rig.shows("extension-page"); }));
    QQuickItem* shown = rig.item("extension-description");
    ASSERT_TRUE(shown && shown->isVisible());
    EXPECT_EQ(shown->property("text").toString().toStdString(), description);
    const QFont font = shown->property("font").value<QFont>();
    EXPECT_DOUBLE_EQ(font.pointSizeF() * 4 / 3, 15.0) << "the kit's points are pixels at 96 dpi";
    EXPECT_DOUBLE_EQ(shown->property("spacing").toDouble(), 4.0);
    EXPECT_EQ(shown->property("color").value<QColor>().rgba(),
              Palette::colour(Palette::Name::inkNote).resolve(Palette::Look::light).rgba());
    EXPECT_GT(shown->property("lineCount").toInt(), 1) << "the description wraps rather than stopping at its width";
}

// The rail card comes in from the trailing edge when it appears, here once the library lists the
// extension the page was opened for; under Reduce Motion it stands in its place at once.
TEST(AddOnsView, ThePagesRailEntersFromTheTrailingEdge) {
    for (bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "Reduce Motion" : "motion");
        DesktopLook look;
        look.reduceMotion = reduced;
        KitAppearance::shared().setDesktop(look);
        Rig rig({"community.date"});
        ASSERT_TRUE(eventually([&] { return rig.libraryRead(); }));
        rig.page().openExtension("community.money");
        ASSERT_TRUE(eventually([&] { return rig.shows("extension-missing"); }));
        EXPECT_FALSE(rig.shows("extension-rail"));
        rig.item("extension-page")->setProperty("playsInTests", true);

        test::SteppedTime time;
        rig.list({"community.date", "community.money"});
        bool read = false;
        rig.model->extensions().catalog().refresh([&] { read = true; });
        ASSERT_TRUE(eventually([&] { return read; }));
        time.step(0);
        QQuickItem* rail = rig.item("extension-rail");
        ASSERT_TRUE(rail && rail->isVisible());
        QQuickItem* page = rig.item("extension-page");
        const auto left = [&] { return rail->mapToItem(page, QPointF(0, 0)).x(); };
        const double home = page->width() - 56 - 436;
        if (!reduced) {
            EXPECT_GT(left(), home + 200) << "it starts beyond its place, towards the trailing edge";
            time.step(120);
            EXPECT_GT(left(), home + 1) << "on its way";
            EXPECT_LT(left(), home + 259);
            time.step(400);
        }
        EXPECT_DOUBLE_EQ(left(), home) << (reduced ? "at once" : "in its place after the entrance");
    }
    KitAppearance::shared().setDesktop(DesktopLook{});
}

TEST(AddOnsView, TheModelSectionKeepsItsPageAndBackLeavesAnOpenExtension) {
    Rig rig({"community.date"});
    rig.model->show(Destination{MainTab::addOns, {}, AddOnsSection::model, {}});
    ASSERT_TRUE(eventually([&] { return rig.shows("model-page"); }));
    rig.model->show(Destination{MainTab::addOns, {}, AddOnsSection::extensions, {}});
    ASSERT_TRUE(eventually([&] { return rig.shows("gallery-title"); }));
    // The section's back clears the section only.
    ExtensionPages::of(*rig.model).setSpotlit(std::string("community.date"));
    rig.page().back();
    EXPECT_FALSE(rig.model->addOnsSection.has_value());
    rig.page().back();
    EXPECT_FALSE(rig.model->addOnsSection.has_value()) << "back on the overview changes nothing";
}

// The Model page is the model section's page, with the section page's back link to the overview,
// however it was opened ("More models" on the overview, any "Choose a model", the tab chosen
// again while it was open), through the real route table and app model; the overview's links
// then work again.
TEST(AddOnsView, TheModelPageGoesBackToTheOverview) {
    Rig rig({"community.date"});
    ASSERT_TRUE(eventually([&] { return rig.shows("addons-overview"); }));
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"More models", [&] { EXPECT_TRUE(rig.page().openSection("model")); }},
        {"Choose a model", [&] { rig.window->chooseModel(); }},
        {"the tab again", [&] {
             rig.window->chooseModel();
             ASSERT_TRUE(eventually([&] { return rig.shows("model-page"); }));
             ASSERT_TRUE(rig.window->showTab("home"));
             ASSERT_TRUE(eventually([&] { return rig.shows("home-page"); }));
             ASSERT_TRUE(rig.window->showTab("addOns"));
         }},
    };
    for (const auto& [way, open] : ways) {
        SCOPED_TRACE(way);
        open();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(eventually([&] { return rig.shows("model-page") && rig.shows("inference-source"); }));
        EXPECT_FALSE(rig.shows("addons-overview"));
        ASSERT_TRUE(rig.shows("section-back"));
        EXPECT_EQ(rig.item("section-back")->property("title").toString(), "Add-ons");
        EXPECT_EQ(rig.text("section-title"), "Model");
        rig.click("section-back");
        ASSERT_TRUE(eventually([&] { return rig.shows("addons-overview"); }));
        EXPECT_FALSE(rig.shows("model-page"));
        EXPECT_FALSE(rig.model->addOnsSection.has_value());
        // The tab shows its overview from now on, and the overview's links lead on.
        ASSERT_TRUE(rig.window->showTab("home"));
        ASSERT_TRUE(rig.window->showTab("addOns"));
        ASSERT_TRUE(eventually([&] { return rig.shows("addons-overview"); }));
    }
    rig.page().openSection("extensions");
    ASSERT_TRUE(eventually([&] { return rig.shows("gallery-title"); }));
    rig.click("gallery-back");
    rig.page().openSection("phrasebooks");
    ASSERT_TRUE(eventually([&] { return rig.shows("phrasebooks-page"); }));

    // The overview as it shows after the Model page, for the eye (MOXEL_ADDONS_SHOTS names a
    // folder).
    rig.page().back();
    ASSERT_TRUE(eventually([&] { return rig.shows("addons-overview"); }));
    if (const char* folder = std::getenv("MOXEL_ADDONS_SHOTS"); folder && *folder)
        rig.quick->grabWindow().save(QString::fromLocal8Bit(folder) + "/addons-overview-after-the-model-page.png");
}

// A page opened for an id nobody has while the library is read: the finding row with its turning
// ring, then, once the reading has ended (here it fails), the empty state of a missing extension.
TEST(AddOnsView, APageLooksForItsExtensionWhileTheLibraryIsRead) {
    Rig rig({"community.date"});
    ASSERT_TRUE(eventually([&] { return rig.libraryRead(); }));
    // A listener that never answers holds the next reading open until it is closed.
    const int silent = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(silent, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::listen(silent, 8), 0);
    ASSERT_EQ(::getsockname(silent, reinterpret_cast<sockaddr*>(&address), &length), 0);
    ExtensionRegistry::setBase("https://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/");
    rig.model->extensions().catalog().refresh();
    ASSERT_TRUE(rig.model->extensions().catalog().loading());

    rig.page().openExtension("nobody.knows");
    ASSERT_TRUE(eventually([&] { return rig.shows("extension-finding"); }));
    EXPECT_EQ(rig.item("extension-finding")->property("title").toString(), "Finding it in the library\u2026");
    EXPECT_TRUE(rig.shows("extension-finding-spinner"));
    EXPECT_FALSE(rig.shows("extension-missing"));

    ::close(silent);
    ASSERT_TRUE(eventually([&] { return !rig.model->extensions().catalog().loading(); }));
    ASSERT_TRUE(eventually([&] { return rig.shows("extension-missing"); }));
    EXPECT_FALSE(rig.shows("extension-finding"));
    EXPECT_EQ(rig.item("extension-missing")->property("message").toString(),
              "It may have been removed, or the link is from an older page.");
}

TEST(AddOnsView, ALibraryThatCannotBeReachedSaysSo) {
    Rig rig({});
    ASSERT_TRUE(eventually([&] { return rig.model->extensions().catalog().failed(); }));
    ASSERT_TRUE(eventually([&] { return rig.shows("libraryNote"); }));
    EXPECT_EQ(rig.text("libraryNoteText"), "Couldn\u2019t reach the library.");
    EXPECT_FALSE(rig.shows("libraryNoteSpinner")) << "turns only while the library is read";
    EXPECT_TRUE(rig.shows("tryAgain"));
    EXPECT_EQ(rig.text("browseAll"), "Browse the library");
    EXPECT_EQ(kittest::Scene::find(rig.item("extensions-section"), "sectionNote")->property("text").toString(), "");
    // The phrasebooks block, with no chip, says the same and offers Refresh.
    ASSERT_TRUE(eventually([&] { return rig.shows("phrasebook-quiet"); }));
    EXPECT_EQ(rig.text("phrasebook-quiet-text"), "Couldn\u2019t reach the library. Check your connection, then choose Refresh.");
    EXPECT_TRUE(rig.shows("phrasebook-refresh"));
}

// The overview scrolls with its indicator: the bar measures the page against the window and
// follows the scroll.
TEST(AddOnsView, TheOverviewScrollsWithItsIndicator) {
    Rig rig({"community.date"});
    ASSERT_TRUE(eventually([&] { return rig.shows("extensionCards"); }));
    QQuickItem* overview = rig.item("addons-overview");
    QQuickItem* bar = rig.item("addons-scroll-bar");
    ASSERT_TRUE(overview && bar) << "no scroll indicator on the overview";
    ASSERT_TRUE(eventually([&] { return overview->property("contentHeight").toDouble() > overview->height(); }));
    EXPECT_LT(bar->property("size").toDouble(), 1);
    EXPECT_EQ(bar->property("position").toDouble(), 0);
    overview->setProperty("contentY", 200);
    ASSERT_TRUE(eventually([&] { return bar->property("position").toDouble() > 0; }));
}

// The page that goes fades out where it stood while the new one rises into place; under Reduce
// Motion it goes at once. The page itself is gone at once: what fades is its picture.
TEST(AddOnsView, APageThatGoesFadesOutWhereItStood) {
    for (bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduced motion" : "motion");
        DesktopLook look;
        look.reduceMotion = reduced;
        KitAppearance::shared().setDesktop(look);
        Rig rig({"community.date"});
        ASSERT_TRUE(eventually([&] { return rig.shows("extensionCards"); }));
        test::SteppedTime time;
        rig.page().openSection("model");
        ASSERT_TRUE(eventually([&] { return rig.shows("model-page"); }));
        EXPECT_FALSE(rig.shows("addons-overview")) << "the overview itself went";
        QQuickItem* picture = rig.item("addons-leaving-page");
        ASSERT_TRUE(picture);
        if (reduced) {
            EXPECT_FALSE(picture->isVisible());
            continue;
        }
        EXPECT_TRUE(picture->isVisible());
        EXPECT_EQ(picture->opacity(), 1);
        time.step(100);
        EXPECT_GT(picture->opacity(), 0);
        EXPECT_LT(picture->opacity(), 1);
        time.step(1000);
        EXPECT_FALSE(picture->isVisible());
    }
    KitAppearance::shared().setDesktop(DesktopLook{});
}

// A library link to an extension that comes while the tab already shows (another start handed
// it over) opens that extension's page at once, over the gallery it was routed to; a link to
// another shelf is left for its page.
TEST(AddOnsView, ALinkThatComesWhileTheTabShowsOpensItsExtension) {
    Rig rig({"community.date"});
    ASSERT_TRUE(eventually([&] { return rig.shows("extensionCards"); }));
    rig.model->libraryLink = LibraryLink{LibraryLink::Shelf::extensions, "community.date", {}};
    rig.model->show(Destination{MainTab::addOns, {}, AddOnsSection::extensions, {}});
    ASSERT_TRUE(eventually([&] { return rig.shows("extension-page"); }));
    EXPECT_EQ(ExtensionPages::of(*rig.model).pageShown(), std::optional<std::string>("community.date"));
    EXPECT_FALSE(rig.model->libraryLink.has_value()) << "opened once";
    EXPECT_EQ(rig.item("extension-back")->property("title").toString(), "Extensions");

    // Back in the gallery, a link to a phrasebook opens no extension.
    rig.click("extension-back");
    ASSERT_TRUE(eventually([&] { return rig.shows("gallery-title"); }));
    rig.model->libraryLink = LibraryLink{LibraryLink::Shelf::phrasebooks, "test.law", {}};
    emit rig.model->routeChanged();
    kittest::settle(5);
    EXPECT_FALSE(ExtensionPages::of(*rig.model).pageShown().has_value()) << "a phrasebook's link opens no extension";
}

// An extension the app model is installing (taught from its page) shows the learning label on
// its overview card and its gallery tile, and its Teach starts no second install meanwhile.
TEST(AddOnsView, AnInstallStartedElsewhereShowsAsLearningAndIsNotStartedTwice) {
    Rig rig({"community.date"});
    ASSERT_TRUE(eventually([&] { return rig.shows("card community.date"); }));
    QQuickItem* card = rig.item("card community.date");
    auto shown = [&](const char* name) {
        QQuickItem* found = kittest::Scene::find(card, name);
        return found && found->isVisible();
    };
    ASSERT_TRUE(shown("teach"));
    rig.model->installing.insert("community.date");
    emit rig.model->installingChanged();
    ASSERT_TRUE(eventually([&] { return shown("learning") && !shown("teach"); }));
    auto& teaching = ExtensionTeaching::of(*rig.model);
    EXPECT_TRUE(teaching.installing().count("community.date"));
    for (const auto& item : ExtensionTeaching::shelf(*rig.model, "").items())
        if (item.id == "community.date")
            EXPECT_EQ(ExtensionsGallery::control(*rig.model, item), "learning") << "the gallery's tile";

    teaching.teach("community.date");
    rig.model->installing.erase("community.date");
    emit rig.model->installingChanged();
    EXPECT_TRUE(teaching.installing().empty()) << "a second install was started";
    ASSERT_TRUE(eventually([&] { return shown("teach") && !shown("learning"); }));

    // And the other way: taught from its card, the extension's page shows it being learned until
    // the install ends (here the library has no package to give, so it ends at once, unlearned).
    rig.page().openExtension("community.date");
    ASSERT_TRUE(eventually([&] { return rig.shows("extension-page"); }));
    QObject* rail = rig.window->routes()->model<QObject>("extensionRail");
    ASSERT_TRUE(rail);
    auto form = [&] { return rail->property("state").toMap().value("form").toString(); };
    ASSERT_EQ(form(), "teach");
    teaching.teach("community.date");
    EXPECT_TRUE(rig.model->installing.count("community.date")) << "the app model knows nothing of the install";
    EXPECT_EQ(form(), "learning") << "the page does not show it being learned";
    ASSERT_TRUE(eventually([&] { return teaching.installing().empty() && form() == "teach"; })) << form().toStdString();
}

// With nothing searched, a kind chip brings its section into view; "All" goes back to the top.
TEST(AddOnsView, WithNothingSearchedAKindChipScrollsToItsSection) {
    Rig rig({});
    rig.quick->resize(1100, 420);
    kittest::settle(10);
    QQuickItem* overview = rig.item("addons-overview");
    ASSERT_TRUE(overview);
    ASSERT_TRUE(eventually([&] { return rig.item("section-phrasebooks") && rig.item("kind-Phrasebooks"); }));
    auto top = [&](const char* name) { return rig.item(name)->mapToItem(overview, QPointF(0, 0)).y(); };
    ASSERT_GT(top("section-phrasebooks"), overview->height()) << "the section is in view already";
    QMetaObject::invokeMethod(rig.item("kind-Phrasebooks"), "activated");
    EXPECT_TRUE(eventually([&] {
        const double y = top("section-phrasebooks");
        return y >= 0 && y < overview->height() - 40;
    })) << top("section-phrasebooks");
    QMetaObject::invokeMethod(rig.item("kind-All"), "activated");
    EXPECT_TRUE(eventually([&] { return overview->property("contentY").toDouble() == 0; }));
}

// An alert from Add-ons (a file that is no package) takes the clicks and the keys while it
// shows: a click on another tab reaches nothing, a typed key goes nowhere, Return closes it.
TEST(AddOnsView, AnAlertTakesItsClicksAndKeysAndReturnClosesIt) {
    Rig rig({});
    const std::filesystem::path file = rig.storage.path() / "notes.txt";
    std::ofstream(file, std::ios::binary) << "hello\n";
    ExtensionTeaching::of(*rig.model).installFile(file.string());
    ASSERT_TRUE(rig.model->errorMessage().has_value());
    ASSERT_TRUE(eventually([&] { return rig.shows("error-alert"); }));
    QQuickItem* home = rig.item("tab-Home");
    ASSERT_TRUE(home);
    const QPointF middle = home->mapToScene(QPointF(home->width() / 2, home->height() / 2));
    QTest::mouseClick(rig.quick, Qt::LeftButton, Qt::NoModifier, middle.toPoint());
    kittest::settle(5);
    EXPECT_EQ(rig.model->tab(), MainTab::addOns) << "a click reached the tab behind the alert";
    EXPECT_TRUE(rig.shows("error-alert"));
    QTest::keyClick(rig.quick, Qt::Key_A);
    kittest::settle(3);
    EXPECT_TRUE(rig.model->errorMessage().has_value());
    QTest::keyClick(rig.quick, Qt::Key_Return);
    kittest::settle(5);
    EXPECT_FALSE(rig.model->errorMessage().has_value()) << "Return left the alert up";
    EXPECT_FALSE(rig.shows("error-alert"));
}

// The overview's cards move together when the list changes: a card that goes fades out where it
// stood while those after it glide to their new places, and a card that comes grows and fades in
// while the others make room, all in step on the move spring; the cards that stay keep their
// views. Under Reduce Motion every card stands in its place at once and nothing is left behind.
TEST(AddOnsView, CardsThatComeGoOrMovePlaceAnimateTogether) {
    kittest::Messages messages;
    // Strictly between two places on each axis along which they differ.
    const auto between = [](QPointF at, QPointF from, QPointF to) {
        const auto inside = [](double v, double a, double b) { return a == b ? v == a : (v > std::min(a, b) && v < std::max(a, b)); };
        return inside(at.x(), from.x(), to.x()) && inside(at.y(), from.y(), to.y());
    };
    // The share of the way from one place to another that a point has come, along the axis on
    // which they differ most.
    const auto come = [](QPointF at, QPointF from, QPointF to) {
        const QPointF way = to - from;
        return std::abs(way.x()) >= std::abs(way.y()) ? (at.x() - from.x()) / way.x() : (at.y() - from.y()) / way.y();
    };
    for (bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduce motion" : "motion");
        kittest::useLook(0, reduced);
        Rig rig({"community.date", "community.money", "community.timer"});
        ASSERT_TRUE(eventually([&] { return rig.page().extensionCards().size() == 3 && rig.shows("extensionCards"); }));
        QQuickItem* grid = rig.item("extensionCards");
        const auto laidOut = [&] {
            kittest::settle(2);
            rig.quick->grabWindow();
        };
        // A card's place, and where it is drawn in the grid: its place, shifted while it glides
        // (to a hundredth of a point).
        const auto rounded = [](QPointF at) { return QPointF(std::round(at.x() * 100) / 100, std::round(at.y() * 100) / 100); };
        const auto placeOf = [&](QQuickItem* card) { return rounded(card->position()); };
        const auto drawnAt = [&](QQuickItem* card) { return rounded(card->mapToItem(grid, QPointF(0, 0))); };
        laidOut();
        QPointer<QQuickItem> date = rig.item("card community.date"), money = rig.item("card community.money"),
                             timer = rig.item("card community.timer");
        ASSERT_TRUE(date && money && timer);
        const QPointF first = placeOf(date), second = placeOf(money), third = placeOf(timer);
        ASSERT_NE(first, second);
        ASSERT_NE(second, third);
        // A quarter of the move's time: well on the way. (The spring first reaches its end at
        // about 55 % of its time and only quivers within 0.6 % of it after, so half-way is
        // nearly there.) Every motion of the change has come the spring's share by then.
        const double moveTime = KitMotion().seconds(KitMotion::Move) * 1000 * KitAppearance::shared().motionPace();
        const int quarter = int(moveTime / 4);
        ASSERT_GT(quarter, 0);
        const double share = KitMotion().easing(KitMotion::Move).valueForProgress(quarter / moveTime);
        ASSERT_GT(share, 0.5);
        ASSERT_LT(share, 0.9);
        test::SteppedTime time;

        // The library no longer lists the first: it goes, the two after it move up.
        rig.list({"community.money", "community.timer"});
        rig.model->extensions().catalog().refresh();
        ASSERT_TRUE(eventually([&] { return rig.page().extensionCards().size() == 2; }));
        laidOut();
        EXPECT_EQ(rig.item("card community.money"), money.data()) << "a card that stays keeps its view";
        EXPECT_EQ(placeOf(money), first);
        EXPECT_EQ(placeOf(timer), second);
        QQuickItem* ghost = rig.item("leaving community.date");
        EXPECT_EQ(ghost != nullptr, !reduced);
        if (!reduced && ghost) {
            EXPECT_EQ(placeOf(ghost), first) << "it fades where it stood";
            EXPECT_FALSE(ghost->isEnabled()) << "a card that goes takes no clicks";
            EXPECT_EQ(drawnAt(money), second) << "it glides from where it stood";
            time.step(quarter);
            EXPECT_GT(ghost->opacity(), 0);
            EXPECT_LT(ghost->opacity(), 1);
            EXPECT_TRUE(between(drawnAt(money), second, first)) << "on its way";
            EXPECT_TRUE(between(drawnAt(timer), third, second)) << "on its way";
            EXPECT_NEAR(1 - ghost->opacity(), share, 0.02) << "it fades on the move spring";
            EXPECT_NEAR(come(drawnAt(money), second, first), share, 0.02) << "in step with the card that goes";
            EXPECT_NEAR(come(drawnAt(timer), third, second), share, 0.02) << "in step with the card that goes";
            time.step(quarter * 4);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            kittest::settle(2);
            EXPECT_EQ(rig.item("leaving community.date"), nullptr) << "gone once faded";
        }
        EXPECT_EQ(drawnAt(money), first);
        EXPECT_EQ(drawnAt(timer), second);

        // Listed again, it comes back first: it grows and fades in, the others make room.
        rig.list({"community.date", "community.money", "community.timer"});
        rig.model->extensions().catalog().refresh();
        ASSERT_TRUE(eventually([&] { return rig.page().extensionCards().size() == 3; }));
        laidOut();
        QQuickItem* back = rig.item("card community.date");
        ASSERT_TRUE(back);
        EXPECT_EQ(rig.item("card community.money"), money.data());
        EXPECT_EQ(placeOf(money), second);
        if (!reduced) {
            time.step(quarter);
            EXPECT_LT(back->opacity(), 1);
            EXPECT_LT(back->scale(), 1);
            EXPECT_TRUE(between(drawnAt(money), first, second)) << "on its way";
            EXPECT_NEAR(back->opacity(), share, 0.02) << "it fades in on the move spring";
            EXPECT_NEAR((back->scale() - 0.95) / 0.05, share, 0.02) << "and grows with it";
            EXPECT_NEAR(come(drawnAt(money), first, second), share, 0.02) << "in step with the card that comes";
            time.step(quarter * 4);
        }
        EXPECT_EQ(back->opacity(), 1);
        EXPECT_EQ(back->scale(), 1);
        EXPECT_EQ(drawnAt(back), first);
        EXPECT_EQ(drawnAt(money), second);
        EXPECT_EQ(drawnAt(timer), third);
    }
    kittest::useLook(0);
    QStringList views;
    for (const QString& m : messages.all())
        if (m.contains("/AddOns/") || m.contains("/Kit/")) views << m;
    EXPECT_TRUE(views.isEmpty()) << views.join("\n").toStdString();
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
        eventually([&] { return rig.shows("gallery-title"); });
        rig.gallery().setQuery("zzz");
        kittest::settle(5);
        rig.gallery().setQuery("");
        rig.page().back();
        kittest::settle(10);
        // The search box's results of every kind, and back to the sections.
        for (const char* kind : {"Models", "Extensions", "Phrasebooks", "All"}) {
            AddOnsFind::of(*rig.model).setKindText(kind);
            AddOnsFind::of(*rig.model).setQuery("community");
            kittest::settle(5);
        }
        AddOnsFind::of(*rig.model).setQuery("");
        kittest::settle(5);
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

// The overview with the library's cards and the gallery, light and dark, against the reviewed pictures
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

        // The gallery of the same library.
        ExtensionPages::of(*rig.model).setSpotlit(std::nullopt);
        rig.model->show(Destination{MainTab::addOns, {}, AddOnsSection::extensions, {}});
        ASSERT_TRUE(eventually([&] { return rig.shows("tile-community.timer"); }));
        kittest::settle(20);
        const QImage gallery = rig.quick->grabWindow().convertToFormat(QImage::Format_RGB32);
        EXPECT_TRUE(testing::looksAsReviewed(
            gallery, QString(MOXEL_ADDONS_REFERENCES) + QString("/gallery-%1.png").arg(dark ? "dark" : "light")));
    }
    KitAppearance::shared().setDesktop(DesktopLook{});
}

}  // namespace
}  // namespace moxel
