// The group at the head of a shelf's page while a library link waits, over a real app model and
// the library stand-in: its states in order (finding, found, missing, not reachable, already
// there), closing on "Done" and when the item is taught from it, a link of another shelf never
// shown; and the group in each state offscreen, light and dark, against reviewed pictures.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QDir>
#include <QQuickItem>
#include <QTest>
#include <gtest/gtest.h>

#include "Kit/SymbolIcon.h"
#include "LibraryBrowser/LinkedPackage.h"
#include "LibraryDesk.h"
#include "support/ImageDifference.h"
#include "templateswindow/Warnings.h"
#include "support/SourceTree.h"
#include "TemplateStore/TemplateStore.h"

namespace moxel {
namespace {

using librarytest::Desk;
using librarytest::Shelf;
using librarytest::ShelfPack;
using librarytest::Source;
using State = LinkedPackage::State;

// A loopback port that takes connections and never answers them, so a fetch from it stays under
// way; closed, the connections it holds are refused.
struct SilentLibrary {
    int socket = ::socket(AF_INET, SOCK_STREAM, 0);
    int port = 0;
    SilentLibrary() {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (socket < 0 || ::bind(socket, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(socket, 8) != 0 ||
            ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("the silent library cannot listen on loopback");
        port = ntohs(address.sin_port);
    }
    ~SilentLibrary() { close(); }
    std::string base() const { return "https://127.0.0.1:" + std::to_string(port) + "/"; }
    void close() {
        if (socket >= 0) ::close(socket);
        socket = -1;
    }
};

// Writes or compares the window's picture as <name>-light.png and <name>-dark.png.
void shootBothLooks(QQuickWindow* window, const QString& name) {
    for (bool dark : {false, true}) {
        kittest::useLook(dark ? 1 : 0, true);
        kittest::settle(20);
        const QString path = QString(MOXEL_TEMPLATELIBRARY_REFERENCES) + QString("/%1-%2.png").arg(name, dark ? "dark" : "light");
        QDir().mkpath(QString(MOXEL_TEMPLATELIBRARY_REFERENCES));
        EXPECT_TRUE(testing::looksAsReviewed(window->grabWindow(), path)) << path.toStdString();
    }
    kittest::useLook(0);
}

QString viewText(const LinkedPackage& group, const char* key) { return group.view().value(key).toString(); }

TEST(LinkedPackage, ATemplatePackLinkIsFoundAfterTheFirstFetchAndClosesOnceTaught) {
    Desk desk({{"lib.sales", {"sales"}, {"intro", "bye"}, std::nullopt}, {"lib.hr", {"hr"}, {"leave"}, std::nullopt}});
    LinkedPackage group(*desk.model, LibraryLink::Shelf::templatePacks);
    EXPECT_EQ(group.state(), State::hidden);
    EXPECT_FALSE(group.view().value("shown").toBool());

    // Opened before the library was ever fetched: finding, then the library is fetched.
    desk.model->libraryLink = LibraryLink{LibraryLink::Shelf::templatePacks, "lib.sales", std::nullopt};
    EXPECT_EQ(group.state(), State::finding);
    EXPECT_EQ(viewText(group, "title"), "Finding it in the library\u2026");
    group.appeared();
    ASSERT_TRUE(desk.waitFor([&] { return group.state() == State::found; }));
    EXPECT_EQ(viewText(group, "label"), "From ambermoxel.app");
    const QVariantMap row = group.view().value("row").toMap();
    EXPECT_EQ(row.value("name").toString(), "lib.sales pack");
    EXPECT_EQ(row.value("symbol").toString(), "character.book.closed");
    EXPECT_EQ(row.value("control").toString(), "teach");
    // The pack's templates are read for the row.
    ASSERT_TRUE(desk.waitFor([&] { return desk.model->extensions().catalog().templatePreviews().count("lib.sales") > 0; }));

    // Taught from the group's row: the link has been answered and the group goes.
    group.teach();
    ASSERT_TRUE(desk.waitFor([&] { return desk.learned("lib.sales") && !desk.model->libraryLink; }));
    EXPECT_EQ(group.state(), State::hidden);
}

TEST(LinkedPackage, StatesOfALinkTheShelfCannotAnswer) {
    Desk desk({{"lib.sales", {"sales"}, {"intro"}, std::nullopt}});
    LinkedPackage group(*desk.model, LibraryLink::Shelf::templatePacks);
    group.appeared();

    // An id the shelf does not have: missing, and the link stays until "Done".
    desk.model->libraryLink = LibraryLink{LibraryLink::Shelf::templatePacks, "lib.gone", std::nullopt};
    group.appeared();
    ASSERT_TRUE(desk.waitFor([&] { return group.state() == State::missing; }));
    EXPECT_EQ(viewText(group, "title"), "The library has none of its template packs by that name");
    EXPECT_EQ(viewText(group, "message"), "The link may be from an older page. Search the library below.");
    EXPECT_EQ(viewText(group, "symbol"), "questionmark.circle");
    EXPECT_TRUE(desk.model->libraryLink);

    // A learned pack: already there, and it stays so (not closed) until "Done".
    desk.model->templates().install(librarytest::packOf({"lib.sales", {}, {"intro"}, std::nullopt}).encoded(),
                                    TemplateSource::library, {});
    desk.model->libraryLink = LibraryLink{LibraryLink::Shelf::templatePacks, "lib.sales", std::nullopt};
    group.appeared();
    EXPECT_EQ(group.state(), State::alreadyThere);
    EXPECT_EQ(viewText(group, "title"), "Moxel knows lib.sales pack");
    EXPECT_EQ(viewText(group, "symbol"), "checkmark.circle");
    kittest::settle();
    EXPECT_TRUE(desk.model->libraryLink);
    group.done();
    EXPECT_FALSE(desk.model->libraryLink);
    EXPECT_EQ(group.state(), State::hidden);

    // A link of another shelf shows in no group but its own.
    desk.model->libraryLink = LibraryLink{LibraryLink::Shelf::extensions, "lib.sales", std::nullopt};
    EXPECT_EQ(group.state(), State::hidden);
    LinkedPackage books(*desk.model, LibraryLink::Shelf::phrasebooks);
    EXPECT_EQ(books.state(), State::hidden);
    LinkedPackage extensions(*desk.model, LibraryLink::Shelf::extensions);
    EXPECT_NE(extensions.state(), State::hidden);
}

TEST(LinkedPackage, AFailedFetchIsNotReachableBeforeItIsMissing) {
    Desk desk({{"lib.sales", {"sales"}, {"intro"}, std::nullopt}});
    desk.server.serve("/" + ExtensionRegistry::indexPath(Shelf::templates, Source::library), {.body = "", .status = 500});
    LinkedPackage group(*desk.model, LibraryLink::Shelf::templatePacks);
    desk.model->libraryLink = LibraryLink{LibraryLink::Shelf::templatePacks, "lib.sales", std::nullopt};
    group.appeared();
    ASSERT_TRUE(desk.waitFor([&] { return group.state() == State::notReachable; }));
    EXPECT_EQ(viewText(group, "title"), "Couldn\u2019t reach the library");
    EXPECT_EQ(viewText(group, "message"), "Check your connection, then choose Refresh in the library below.");
    EXPECT_EQ(viewText(group, "symbol"), "wifi.exclamationmark");

    // The link waits; a refresh that succeeds shows the found item.
    desk.serve({{"lib.sales", {"sales"}, {"intro"}, std::nullopt}});
    bool ended = false;
    desk.model->extensions().catalog().refresh([&] { ended = true; });
    ASSERT_TRUE(desk.waitFor([&] { return ended; }));
    EXPECT_EQ(group.state(), State::found);

    // A later fetch that fails keeps the shelf it had: an id not on it is not reachable, not missing.
    desk.model->libraryLink = LibraryLink{LibraryLink::Shelf::templatePacks, "lib.gone", std::nullopt};
    EXPECT_EQ(group.state(), State::missing);
    desk.server.serve("/" + ExtensionRegistry::indexPath(Shelf::templates, Source::library), {.body = "", .status = 500});
    ended = false;
    desk.model->extensions().catalog().refresh([&] { ended = true; });
    ASSERT_TRUE(desk.waitFor([&] { return ended; }));
    ASSERT_FALSE(desk.model->extensions().catalog().templates().empty());
    EXPECT_EQ(group.state(), State::notReachable);
}

TEST(LinkedPackage, APhrasebookLinkShowsThePhrasebookForTheHostsCard) {
    Desk desk({{"lib.sales", {"sales"}, {"intro"}, std::nullopt}});
    auto item = test::listed("book.law", ExtensionRegistry::packagePrefix(Shelf::phrases, Source::library) + "book.law.json");
    item["name"] = "Law";
    nlohmann::json document =
        test::indexDocument("library", ExtensionRegistry::rawValue(Shelf::phrases), "2026-10-26T12:00:00Z", {item});
    desk.server.serve("/" + ExtensionRegistry::indexPath(Shelf::phrases, Source::library),
                      {.body = test::envelopeSignedByOpenSSL(desk.libraryKey, desk.keys.path(), document.dump())});
    // The Phrasebooks page of the real main window offers the group for the phrasebook shelf.
    desk.model->libraryLink = LibraryLink{LibraryLink::Shelf::phrasebooks, "book.law", std::nullopt};
    desk.window = std::make_unique<MainWindow>(*desk.model);
    desk.window->open();
    desk.model->show(Destination{MainTab::addOns, {}, AddOnsSection::phrasebooks, {}});
    kittest::settle(10);
    LinkedPackage* shown = desk.window->routes()->model<LinkedPackage>("linkedPhrasebook");
    ASSERT_TRUE(shown);
    LinkedPackage& group = *shown;
    EXPECT_EQ(group.shelf(), LibraryLink::Shelf::phrasebooks);
    group.appeared();
    ASSERT_TRUE(desk.waitFor([&] { return group.state() == State::found; }));
    EXPECT_EQ(viewText(group, "phrasebook"), "book.law");
    EXPECT_FALSE(group.view().contains("row"));
    LinkedPackage packs(*desk.model, LibraryLink::Shelf::templatePacks);
    EXPECT_EQ(packs.state(), State::hidden);
}

// The Phrasebooks page of the real main window heads its lists with the linked phrasebook's card;
// switching it on from there installs it and closes the group, and "Done" closes one missing.
TEST(LinkedPackage, ThePhrasebooksPageHeadsItsListsWithTheLinkedPhrasebook) {
    kittest::Messages messages;
    Desk desk({{"lib.sales", {"sales"}, {"intro"}, std::nullopt}});
    desk.serveBooks({{"book.law", "Law", "Law", {"tort", "estoppel"}}});
    desk.model->libraryLink = LibraryLink{LibraryLink::Shelf::phrasebooks, "book.law", std::nullopt};
    desk.window = std::make_unique<MainWindow>(*desk.model);
    desk.window->open();
    desk.quick = qobject_cast<QQuickWindow*>(desk.window->window());
    desk.quick->resize(1100, 800);
    desk.model->show(Destination{MainTab::addOns, {}, AddOnsSection::phrasebooks, {}});
    ASSERT_TRUE(desk.waitFor([&] { return desk.visible("linked-phrasebook") && desk.findIn("linked-phrasebook", "phrase-card-book.law"); }));
    QQuickItem* group = desk.find("linked-phrasebook");
    EXPECT_EQ(group->property("label").toString(), "From ambermoxel.app");
    QQuickItem* card = desk.findIn("linked-phrasebook", "phrase-card-book.law");
    ASSERT_TRUE(desk.waitFor([&] { return card->isVisible() && card->property("item").toMap().value("read").toBool(); }));
    EXPECT_EQ(kittest::Scene::find(card, "card-name")->property("text").toString(), "Law");
    // Above the page's own lists, and no wider than a card.
    QQuickItem* inUse = desk.find("in-use");
    ASSERT_TRUE(inUse);
    EXPECT_LT(group->mapToScene({0, group->height()}).y(), inUse->mapToScene({0, 0}).y() + 1);
    EXPECT_LE(card->width(), 380);

    // Switched on from its card: installed, and the link has been answered.
    ASSERT_TRUE(desk.click(kittest::Scene::find(card, "use-switch")));
    ASSERT_TRUE(desk.waitFor([&] { return !desk.model->libraryLink; }));
    const auto& books = desk.model->extensions().store().phrasebooks();
    ASSERT_EQ(books.size(), 1u);
    EXPECT_EQ(books.front().id, "book.law");
    EXPECT_EQ(desk.model->extensions().store().disabled().count("book.law"), 0u);
    kittest::settle(5);
    EXPECT_FALSE(group->isVisible());

    // A phrasebook the library does not have: missing, until "Done".
    desk.model->libraryLink = LibraryLink{LibraryLink::Shelf::phrasebooks, "book.gone", std::nullopt};
    desk.model->show(Destination{MainTab::addOns, {}, AddOnsSection::phrasebooks, {}});
    ASSERT_TRUE(desk.waitFor([&] { return desk.visible("linked-phrasebook") && desk.findIn("linked-phrasebook", "linkEmpty")->isVisible(); }));
    EXPECT_EQ(desk.findIn("linked-phrasebook", "linkEmpty")->property("title").toString(),
              "The library has none of its phrasebooks by that name");
    ASSERT_TRUE(desk.click(desk.findIn("linked-phrasebook", "linkDone")));
    EXPECT_FALSE(desk.model->libraryLink);
    EXPECT_FALSE(group->isVisible());
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

TEST(LinkedPackage, AnInstalledPhrasebookReadsInUseOrOnThisComputerAndStaysUntilDone) {
    Desk desk({{"lib.sales", {"sales"}, {"intro"}, std::nullopt}});
    const std::string bytes = nlohmann::json{{"schemaVersion", 3}, {"id", "test.law"}, {"name", "Law"},
                                             {"version", "1.0.0"}, {"author", "Ana"}, {"description", "Words of law."},
                                             {"domain", "Law"}, {"terms", {"tort"}}}
                                  .dump();
    bool installed = false;
    desk.model->extensions().store().install(bytes, ExtensionStore::Origin::file, [&](auto) { installed = true; });
    ASSERT_TRUE(desk.waitFor([&] { return installed && !desk.model->extensions().store().phrasebooks().empty(); }));
    LinkedPackage group(*desk.model, LibraryLink::Shelf::phrasebooks);
    desk.model->libraryLink = LibraryLink{LibraryLink::Shelf::phrasebooks, "test.law", std::nullopt};
    group.appeared();
    EXPECT_EQ(group.state(), State::alreadyThere);
    const bool off = desk.model->extensions().store().disabled().count("test.law") > 0;
    EXPECT_EQ(viewText(group, "title"), off ? "Law is on this computer" : "Using Law");
    desk.model->extensions().store().toggle("test.law");
    ASSERT_TRUE(desk.waitFor([&] { return (desk.model->extensions().store().disabled().count("test.law") > 0) != off; }));
    EXPECT_EQ(viewText(group, "title"), off ? "Using Law" : "Law is on this computer");
    // Installed when it came into view: the link waits for "Done".
    kittest::settle();
    EXPECT_TRUE(desk.model->libraryLink);
}

// The group on a page's backdrop: the found row with its teach control and page chevron, then the
// missing state, light and dark (MOXEL_UPDATE_REFERENCES=1 writes them afresh, to be looked at).
TEST(LinkedPackage, TheGroupLooksAsReviewedLightAndDark) {
    kittest::Messages messages;
    Desk desk({{"lib.sales", {"sales"}, {"intro", "bye"}, std::nullopt}});
    LinkedPackage group(*desk.model, LibraryLink::Shelf::templatePacks);
    desk.model->libraryLink = LibraryLink{LibraryLink::Shelf::templatePacks, "lib.sales", std::nullopt};
    kittest::Scene s(QByteArray("import \"qrc:/ambermoxel/LibraryBrowser/qml\"\n"
                                "Rectangle { width: 560; height: 240; color: Colours.pageBehind\n"
                                "  LinkedPackage { objectName: \"group\"; x: 20; y: 20; width: 520 }\n"
                                "}\n"),
                     QSize(560, 240));
    ASSERT_TRUE(s.errors.isEmpty()) << s.errors.toStdString();
    QQuickItem* view = s.find("group");
    ASSERT_TRUE(view);
    EXPECT_FALSE(view->isVisible());
    view->setProperty("group", QVariant::fromValue<QObject*>(&group));
    ASSERT_TRUE(desk.waitFor([&] { return group.state() == State::found; }));
    kittest::settle(10);
    EXPECT_TRUE(view->isVisible());
    QQuickItem* row = kittest::Scene::find(view, "linkRow");
    ASSERT_TRUE(row && row->isVisible());
    EXPECT_EQ(kittest::Scene::find(row, "name")->property("text").toString(), "lib.sales pack");
    EXPECT_TRUE(kittest::Scene::find(row, "chevron")->isVisible());
    EXPECT_FALSE(kittest::Scene::find(view, "linkEmpty")->isVisible());

    auto shoot = [&](const QString& name) { shootBothLooks(s.window.get(), name); };
    shoot("linked-found");

    desk.model->libraryLink = LibraryLink{LibraryLink::Shelf::templatePacks, "lib.gone", std::nullopt};
    emit group.changed();
    kittest::settle(10);
    QQuickItem* empty = kittest::Scene::find(view, "linkEmpty");
    ASSERT_TRUE(empty && empty->isVisible());
    EXPECT_EQ(empty->property("title").toString(), "The library has none of its template packs by that name");
    EXPECT_FALSE(row->isVisible());
    shoot("linked-missing");

    // "Done" clears the link and hides the group.
    QQuickItem* done = kittest::Scene::find(view, "linkDone");
    ASSERT_TRUE(done);
    QPointF middle = done->mapToScene(QPointF(done->width() / 2, done->height() / 2));
    QTest::mouseClick(s.window.get(), Qt::LeftButton, Qt::NoModifier, middle.toPoint());
    kittest::settle(10);
    EXPECT_FALSE(desk.model->libraryLink);
    EXPECT_FALSE(view->isVisible());
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// The other states on a page's backdrop, each reached as the program reaches it: finding while
// the library's reading is held open, not reachable once the library refuses, and already there
// for a pack Moxel has learned; light and dark. Each state's symbol has a drawing in the kit's set
// (a name without one is drawn as a blank tile).
TEST(LinkedPackage, TheWaitingAndAnsweredStatesLookAsReviewedLightAndDark) {
    kittest::Messages messages;
    Desk desk({{"lib.sales", {"sales"}, {"intro", "bye"}, std::nullopt}});
    SilentLibrary silent;
    ExtensionRegistry::setBase(silent.base());
    LinkedPackage group(*desk.model, LibraryLink::Shelf::templatePacks);
    desk.model->libraryLink = LibraryLink{LibraryLink::Shelf::templatePacks, "lib.sales", std::nullopt};
    kittest::Scene s(QByteArray("import \"qrc:/ambermoxel/LibraryBrowser/qml\"\n"
                                "Rectangle { width: 560; height: 240; color: Colours.pageBehind\n"
                                "  LinkedPackage { objectName: \"group\"; x: 20; y: 20; width: 520 }\n"
                                "}\n"),
                     QSize(560, 240));
    ASSERT_TRUE(s.errors.isEmpty()) << s.errors.toStdString();
    QQuickItem* view = s.find("group");
    ASSERT_TRUE(view);
    view->setProperty("group", QVariant::fromValue<QObject*>(&group));
    kittest::settle(10);
    ASSERT_TRUE(desk.model->extensions().catalog().loading());
    ASSERT_EQ(group.state(), State::finding);
    QQuickItem* finding = kittest::Scene::find(view, "linkFinding");
    ASSERT_TRUE(finding && finding->isVisible());
    EXPECT_EQ(finding->property("title").toString(), "Finding it in the library\u2026");
    EXPECT_FALSE(kittest::Scene::find(view, "linkEmpty")->isVisible());
    EXPECT_FALSE(kittest::Scene::find(view, "linkRow")->isVisible());
    shootBothLooks(s.window.get(), "linked-finding");

    // The library refuses: the reading ends and the group says so.
    silent.close();
    ASSERT_TRUE(desk.waitFor([&] { return group.state() == State::notReachable; }));
    kittest::settle(10);
    QQuickItem* empty = kittest::Scene::find(view, "linkEmpty");
    ASSERT_TRUE(empty && empty->isVisible());
    EXPECT_FALSE(finding->isVisible());
    EXPECT_EQ(empty->property("title").toString(), "Couldn\u2019t reach the library");
    EXPECT_TRUE(SymbolIcon::svg(empty->property("symbol").toString())) << empty->property("symbol").toString().toStdString();
    shootBothLooks(s.window.get(), "linked-unreachable");

    // A later link to a pack Moxel has learned meanwhile.
    group.done();
    desk.model->templates().install(librarytest::packOf({"lib.sales", {}, {"intro"}, std::nullopt}).encoded(),
                                    TemplateSource::library, {});
    ASSERT_TRUE(desk.waitFor([&] { return desk.learned("lib.sales"); }));
    desk.model->libraryLink = LibraryLink{LibraryLink::Shelf::templatePacks, "lib.sales", std::nullopt};
    group.appeared();
    ASSERT_EQ(group.state(), State::alreadyThere);
    kittest::settle(10);
    EXPECT_TRUE(empty->isVisible());
    EXPECT_EQ(empty->property("title").toString(), "Moxel knows lib.sales pack");
    EXPECT_TRUE(SymbolIcon::svg(empty->property("symbol").toString())) << empty->property("symbol").toString().toStdString();
    shootBothLooks(s.window.get(), "linked-known");
    EXPECT_TRUE(desk.model->libraryLink);
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

}  // namespace
}  // namespace moxel
