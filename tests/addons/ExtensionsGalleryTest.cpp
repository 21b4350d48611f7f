// The Extensions gallery over a real app model offscreen, its library on a loopback HTTPS
// stand-in: the shelves and filter chips with their counts, a search narrowing them and one that
// matches nothing, a chosen filter falling back to all, the quiet line of an unreachable library,
// and Teach from File… through the file chooser: a script made by other people is installed only
// after the user allowed extensions from other people, and a file too large for a package is
// refused with the package rule's sentence.
#include <gtest/gtest.h>

#include <QAccessible>
#include <QKeyEvent>
#include <QTest>
#include <QPointer>
#include <arpa/inet.h>
#include <fstream>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "AddOns/ExtensionTeaching.h"
#include "AppState/ExtensionPages.h"
#include "Dialogs/AnsweringFileChooser.h"
#include "ExtensionStore/Consent.h"
#include "ExtensionStore/ExtensionStore.h"
#include "Kit/KitAppearance.h"
#include "Kit/KitMotion.h"
#include "addons/AddOnsRig.h"
#include "kit/SteppedTime.h"
#include "library/StoreFixtures.h"
#include "App/AppModelOptions.h"

namespace moxel {
namespace {

using addonstest::eventually;
using addonstest::Rig;

QStringList tileIds(const QVariantList& tiles) {
    QStringList out;
    for (const auto& tile : tiles) out << tile.toMap()["id"].toString();
    return out;
}

void openGallery(Rig& rig) {
    rig.model->show(Destination{MainTab::addOns, {}, AddOnsSection::extensions, {}});
    ASSERT_TRUE(eventually([&] { return rig.shows("extensions-gallery"); }));
}

TEST(ExtensionsGallery, ShelvesChipsAndSearch) {
    Rig rig({"community.money", "community.date", "someone.else"});
    openGallery(rig);
    ASSERT_TRUE(eventually([&] { return rig.gallery().own().size() == 3; }));
    EXPECT_TRUE(rig.shows("tile-community.date"));
    EXPECT_FALSE(rig.shows("quiet-line"));
    ASSERT_TRUE(rig.item("chips-gap"));
    EXPECT_EQ(rig.item("chips-gap")->height(), 20) << "the chips' gap over shown extensions";
    EXPECT_EQ(rig.text("community-line"), "Nothing from the community yet.");
    const QVariantList chips = rig.gallery().chips();
    ASSERT_GE(chips.size(), 3);
    EXPECT_EQ(chips[0].toMap()["title"].toString(), "All");
    EXPECT_EQ(chips[0].toMap()["count"].toInt(), 3);
    EXPECT_TRUE(chips[0].toMap()["chosen"].toBool());
    EXPECT_EQ(chips[1].toMap()["count"].toInt(), 0) << "Knows";
    EXPECT_EQ(chips[2].toMap()["count"].toInt(), 3) << "Can learn";

    // The search lives in the navigation state, so the overview's link can carry one over.
    rig.gallery().setQuery("money");
    EXPECT_EQ(ExtensionPages::of(*rig.model).query(), "money");
    EXPECT_EQ(tileIds(rig.gallery().own()), QStringList{"community.money"});
    rig.gallery().setQuery("zzz");
    ASSERT_TRUE(eventually([&] { return rig.shows("quiet-line"); }));
    EXPECT_EQ(rig.text("quiet-text"), "No extension matches \u201Czzz\u201D.");
    EXPECT_EQ(rig.text("community-line"), "No extension from the community matches \u201Czzz\u201D.");
    rig.gallery().setQuery("");

    // A chosen filter that would show nothing lists everything meanwhile, and nothing when the
    // shelf is empty too; a chip that would show nothing is disabled.
    rig.gallery().choose("knows");
    EXPECT_EQ(rig.gallery().effective(), ExtensionShelf::Filter::all());
    EXPECT_FALSE(rig.item("chip-knows")->property("usable").toBool());
    rig.gallery().choose("canLearn");
    EXPECT_EQ(rig.gallery().effective(), ExtensionShelf::Filter::learnable());
    rig.gallery().setQuery("date");
    EXPECT_EQ(tileIds(rig.gallery().own()), QStringList{"community.date"});
    rig.gallery().setQuery("");
    EXPECT_EQ(rig.gallery().effective(), ExtensionShelf::Filter::learnable());
    rig.gallery().choose("all");

    // A tile opens the extension's page; pointing at it puts it in the spotlight.
    rig.gallery().spotlight("community.money");
    EXPECT_EQ(ExtensionPages::of(*rig.model).spotlit(), std::optional<std::string>("community.money"));
    rig.gallery().open("community.money");
    ASSERT_TRUE(eventually([&] { return rig.shows("extension-page"); }));
    EXPECT_EQ(rig.item("extension-back")->property("title").toString(), "Extensions");
}

// A search that narrows the shelf keeps the tiles still shown (the same items, not rebuilt ones),
// and widening it again adds the new tiles in their places among the kept ones.
TEST(ExtensionsGallery, ASearchKeepsTheTilesThatStayShown) {
    Rig rig({"community.money", "community.date", "someone.else"});
    openGallery(rig);
    ASSERT_TRUE(eventually([&] { return rig.shows("tile-someone.else"); }));
    const QPointer<QQuickItem> money = rig.item("tile-community.money"), date = rig.item("tile-community.date");
    ASSERT_TRUE(money && date);

    rig.gallery().setQuery("community");
    ASSERT_TRUE(eventually([&] { return !rig.shows("tile-someone.else"); }));
    kittest::settle(5);
    EXPECT_TRUE(money && date) << "kept tiles were destroyed";
    EXPECT_EQ(rig.item("tile-community.money"), money.data());
    EXPECT_EQ(rig.item("tile-community.date"), date.data());

    // A hidden tile takes no place: the one left moves to the first column.
    rig.gallery().setQuery("money");
    ASSERT_TRUE(eventually([&] { return !rig.shows("tile-community.date"); }));
    rig.quick->grabWindow();
    EXPECT_EQ(rig.item("tile-community.money"), money.data());
    EXPECT_EQ(money->x(), 0);

    rig.gallery().setQuery("");
    ASSERT_TRUE(eventually([&] { return rig.shows("tile-someone.else"); }));
    EXPECT_EQ(rig.item("tile-community.money"), money.data());
    EXPECT_EQ(rig.item("tile-community.date"), date.data());
    rig.quick->grabWindow();
    const QStringList order{"tile-community.date", "tile-community.money", "tile-someone.else"};
    for (int i = 1; i < order.size(); ++i)
        EXPECT_LT(rig.item(order[i - 1])->x(), rig.item(order[i])->x()) << order[i].toStdString();
}

// The keyboard walks a shelf's shown tiles in the real main window: focus starts on the spotlit
// tile, the arrows move the spotlight (and its copper ring) with the focus ring, hidden tiles are
// skipped, nothing wraps, and Return opens the current tile's page.
TEST(ExtensionsGallery, TheKeyboardWalksTheShelfAndOpensAPage) {
    Rig rig({"community.money", "community.date", "someone.else"});
    openGallery(rig);
    ASSERT_TRUE(eventually([&] { return rig.gallery().ownIds().size() == 3; }));
    EXPECT_EQ(rig.gallery().ownIds(), (QStringList{"community.date", "community.money", "someone.else"}));
    auto& pages = ExtensionPages::of(*rig.model);
    QQuickItem* grid = rig.item("own-grid");
    ASSERT_TRUE(grid);
    const auto press = [&](int key) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(rig.quick, &down);
        QKeyEvent up(QEvent::KeyRelease, key, Qt::NoModifier);
        QCoreApplication::sendEvent(rig.quick, &up);
        kittest::settle(3);
    };
    const auto ringed = [&] {
        QStringList out;
        for (const char* id : {"community.date", "community.money", "someone.else"}) {
            QQuickItem* tile = rig.item(QString("tile-") + id);
            if (tile && kittest::Scene::find(tile, "ring")->isVisible()) out << id;
        }
        return out;
    };
    const auto lit = [&] {
        QStringList out;
        for (const char* id : {"community.date", "community.money", "someone.else"})
            if (rig.item(QString("tile-") + id)->property("lit").toBool()) out << id;
        return out;
    };
    // Before any pointing the first tile stands for the spotlight, and no tile wears the focus ring.
    EXPECT_EQ(lit(), QStringList{"community.date"});
    EXPECT_TRUE(ringed().isEmpty());


    rig.gallery().spotlight("community.money");
    kittest::settle(3);
    EXPECT_EQ(lit(), QStringList{"community.money"});
    rig.quick->requestActivate();
    grid->forceActiveFocus(Qt::TabFocusReason);
    kittest::settle(3);
    ASSERT_TRUE(grid->hasActiveFocus());
    EXPECT_EQ(ringed(), QStringList{"community.money"});

    press(Qt::Key_Right);
    EXPECT_EQ(pages.spotlit(), std::optional<std::string>("someone.else"));
    EXPECT_EQ(ringed(), QStringList{"someone.else"});
    EXPECT_EQ(lit(), QStringList{"someone.else"});
    press(Qt::Key_Right);  // the last tile: nothing wraps
    EXPECT_EQ(pages.spotlit(), std::optional<std::string>("someone.else"));
    press(Qt::Key_Home);
    EXPECT_EQ(pages.spotlit(), std::optional<std::string>("community.date"));

    // A search hides the current tile: focus goes back to the first shown one, and the arrows walk
    // only the shown tiles.
    rig.gallery().setQuery("on");  // "money" and "someone", not "date"
    ASSERT_TRUE(eventually([&] { return !rig.shows("tile-community.date"); }));
    ASSERT_EQ(rig.gallery().ownIds(), (QStringList{"community.money", "someone.else"}));
    EXPECT_EQ(lit(), QStringList{"community.money"});
    press(Qt::Key_Right);
    EXPECT_EQ(pages.spotlit(), std::optional<std::string>("someone.else"));
    press(Qt::Key_Left);
    press(Qt::Key_Left);
    EXPECT_EQ(pages.spotlit(), std::optional<std::string>("community.money"));
    press(Qt::Key_End);
    EXPECT_EQ(pages.spotlit(), std::optional<std::string>("someone.else"));
    EXPECT_TRUE(pages.pageShownText().isEmpty());

    press(Qt::Key_Return);
    EXPECT_EQ(pages.pageShownText(), "someone.else");
    ASSERT_TRUE(eventually([&] { return rig.shows("extension-page"); }));

    // Back on the gallery (made anew), a click on a tile opens its page.
    pages.setPageShown(std::nullopt);
    ASSERT_TRUE(eventually([&] { return rig.shows("tile-community.money"); }));
    rig.quick->grabWindow();
    QQuickItem* tile = rig.item("tile-community.money");
    const QPointF near = tile->mapToScene(QPointF(40, tile->height() / 2));
    QTest::mouseClick(rig.quick, Qt::LeftButton, Qt::NoModifier, near.toPoint());
    kittest::settle(5);
    EXPECT_EQ(pages.pageShownText(), "community.money");
}

// A filter chip takes clicks on its capsule only: just outside a rounded end, in the corner of
// its box, a click chooses nothing.
TEST(ExtensionsGallery, AFilterChipTakesClicksOnItsCapsuleOnly) {
    Rig rig({"community.money", "community.date", "someone.else"});
    openGallery(rig);
    ASSERT_TRUE(eventually([&] { return rig.shows("chip-canLearn"); }));
    rig.quick->grabWindow();
    // The chips are made anew with every change of the gallery: each click finds its chip again.
    const qreal w = rig.item("chip-canLearn")->width(), h = rig.item("chip-canLearn")->height();
    const struct {
        QPointF at;
        bool chooses;
        const char* where;
    } cases[] = {
        {{w / 2, h / 2}, true, "the middle"},
        {{3, h / 2}, true, "the left end's middle"},
        {{w - 3, h / 2}, true, "the right end's middle"},
        {{1.5, 1.5}, false, "the top left corner"},
        {{w - 1.5, h - 1.5}, false, "the bottom right corner"},
    };
    for (const auto& c : cases) {
        rig.gallery().choose("all");
        kittest::settle(3);
        QQuickItem* chip = rig.item("chip-canLearn");
        ASSERT_NE(chip, nullptr);
        QTest::mouseClick(rig.quick, Qt::LeftButton, Qt::NoModifier, chip->mapToScene(c.at).toPoint());
        kittest::settle(3);
        EXPECT_EQ(rig.gallery().effective() == ExtensionShelf::Filter::learnable(), c.chooses) << c.where;
    }
}

// A chip chosen moves the shelves with the spring, a search never does, and under Reduce Motion
// the chip switches them at once: no tile is left faded or displaced.
TEST(ExtensionsGallery, AChipMovesTheShelvesUnlessMotionIsReduced) {
    Rig rig({"community.money", "community.date", "someone.else"});
    openGallery(rig);
    ASSERT_TRUE(eventually([&] { return rig.shows("chip-canLearn"); }));
    QQuickItem* page = rig.item("extensions-gallery");
    ASSERT_TRUE(page);
    EXPECT_FALSE(page->property("chipMotion").toBool());

    QMetaObject::invokeMethod(rig.item("chip-canLearn"), "clicked");
    EXPECT_TRUE(page->property("chipMotion").toBool());
    EXPECT_EQ(rig.gallery().effective(), ExtensionShelf::Filter::learnable());
    ASSERT_TRUE(eventually([&] { return !page->property("chipMotion").toBool(); }));
    rig.gallery().setQuery("money");
    EXPECT_FALSE(page->property("chipMotion").toBool());
    rig.gallery().setQuery("");

    kittest::useLook(0, true);
    QMetaObject::invokeMethod(rig.item("chip-all"), "clicked");
    EXPECT_FALSE(page->property("chipMotion").toBool());
    EXPECT_EQ(rig.gallery().effective(), ExtensionShelf::Filter::all());
    kittest::settle(5);
    for (const char* id : {"community.date", "community.money", "someone.else"})
        EXPECT_EQ(rig.item(QString("tile-") + id)->opacity(), 1.0) << id;
    kittest::useLook(0, false);
}

// The header, the spotlight and the chips stand still while the shelves scroll under them, 14
// points under the chips; the keyboard grids scroll that area, not the page.
TEST(ExtensionsGallery, TheShelvesScrollUnderTheHeaderSpotlightAndChips) {
    // Places are measured with the entrances done at once (under Reduce Motion): a tile or a
    // heading still rising would stand a few points off.
    kittest::useLook(0, true);
    struct Restore {
        ~Restore() { kittest::useLook(0, false); }
    } restore;
    Rig rig({"community.money", "community.date", "someone.else"});
    rig.quick->resize(1100, 640);
    openGallery(rig);
    ASSERT_TRUE(eventually([&] { return rig.shows("tile-someone.else") && rig.shows("spotlight"); }));
    rig.quick->grabWindow();
    QQuickItem* grid = rig.item("own-grid");
    ASSERT_TRUE(grid);
    QQuickItem* scroll = grid->parentItem();
    while (scroll && !scroll->inherits("QQuickFlickable")) scroll = scroll->parentItem();
    ASSERT_TRUE(scroll);
    EXPECT_EQ(grid->property("scroller").value<QObject*>(), scroll) << "the grids scroll the shelves";
    const auto sceneY = [&](const char* name) { return rig.item(name)->mapToScene(QPointF(0, 0)).y(); };
    QQuickItem* chip = rig.item("chip-all");
    EXPECT_NEAR(sceneY("own-heading") - (chip->mapToScene(QPointF(0, 0)).y() + chip->height()), 14, 0.01);

    const double title = sceneY("gallery-title"), chips = sceneY("chip-all"), spotlight = sceneY("spotlight"),
                 heading = sceneY("own-heading");
    const double content = scroll->property("contentHeight").toDouble();
    ASSERT_GT(content, scroll->height()) << "the shelves are taller than their room";
    scroll->setProperty("contentY", content - scroll->height());
    kittest::settle(3);
    EXPECT_EQ(sceneY("gallery-title"), title);
    EXPECT_EQ(sceneY("spotlight"), spotlight);
    EXPECT_EQ(sceneY("chip-all"), chips);
    EXPECT_LT(sceneY("own-heading"), heading);
    // What scrolls is clipped at the chips' edge.
    EXPECT_TRUE(scroll->clip() || scroll->parentItem()->clip());
}

TEST(ExtensionsGallery, AnUnreachableLibraryWithNothingInstalledOffersRefresh) {
    Rig rig({});
    openGallery(rig);
    ASSERT_TRUE(eventually([&] { return rig.model->extensions().catalog().failed() && rig.shows("gallery-refresh"); }));
    EXPECT_EQ(rig.text("quiet-text"), "Couldn\u2019t reach the library. Check your connection, then choose Refresh.");
    EXPECT_EQ(rig.text("community-line"), "Nothing from the community yet.");
    // Both lines reach a screen reader as the texts they show.
    for (const char* name : {"quiet-text", "community-line"}) {
        QAccessibleInterface* line = QAccessible::queryAccessibleInterface(rig.item(name));
        ASSERT_TRUE(line) << name;
        EXPECT_EQ(line->role(), QAccessible::StaticText) << name;
        EXPECT_EQ(line->text(QAccessible::Name), rig.text(name)) << name;
        EXPECT_FALSE(line->state().invisible) << name;
    }
}

TEST(ExtensionsGallery, TeachFromFileAsksBeforeAScriptByOtherPeopleIsInstalled) {
    auto chooser = std::make_shared<AnsweringFileChooser>();
    std::vector<std::string> asked;
    bool allow = false;
    Rig rig({"community.date"}, [&](AppModelSeams& seams) {
        seams.fileChooser = chooser;
        seams.askConsent = [&](const Consent& consent, std::function<void(bool)> answer) {
            asked.push_back(consent.title);
            answer(allow);
        };
    });
    test::TemporaryFolder files;
    const auto script = files.path() / "mine.js";
    std::ofstream(script, std::ios::binary) << test::script("me.mine");
    auto& store = rig.model->extensions().store();
    ASSERT_FALSE(store.othersAllowed());

    chooser->willAnswer(QString::fromStdString(script.string()));
    rig.gallery().teachFromFile();
    ASSERT_TRUE(eventually([&] { return !asked.empty(); }));
    kittest::settle(10);
    EXPECT_TRUE(std::none_of(store.installed().begin(), store.installed().end(), [](const auto& p) { return p.id == "me.mine"; }))
        << "declined: nothing learned";
    EXPECT_FALSE(std::filesystem::exists(store.directory() / "me.mine.js"));

    allow = true;
    asked.clear();
    chooser->willAnswer(QString::fromStdString(script.string()));
    rig.gallery().teachFromFile();
    ASSERT_TRUE(eventually([&] { return rig.model->installNotice.has_value(); }));
    EXPECT_FALSE(asked.empty());
    EXPECT_EQ(rig.model->installNotice->id, "me.mine");
    EXPECT_TRUE(store.isByOthers("me.mine"));
    ASSERT_EQ(chooser->asked().size(), 2u);
    EXPECT_EQ(chooser->asked().front().title, "Teach from File");

    // The banner confirms it over the shelves; its button opens the page, its cross dismisses it.
    openGallery(rig);
    ASSERT_TRUE(eventually([&] { return rig.shows("install-banner"); }));
    EXPECT_EQ(rig.text("banner-title"), "Moxel knows me.mine name now");
    QMetaObject::invokeMethod(rig.item("banner-dismiss"), "clicked");
    ASSERT_TRUE(eventually([&] { return !rig.shows("install-banner"); }));
    EXPECT_FALSE(rig.model->installNotice.has_value());

    // Shown again, it ends when its page closes, so it does not come back.
    rig.model->installNotice = InstallNotice{"me.mine", "me.mine name"};
    emit ExtensionTeaching::of(*rig.model).noticeChanged();
    ASSERT_TRUE(eventually([&] { return rig.shows("install-banner"); }));
    rig.model->show(Destination{MainTab::addOns, {}, AddOnsSection::phrasebooks, {}});
    ASSERT_TRUE(eventually([&] { return !rig.shows("extensions-gallery"); }));
    EXPECT_FALSE(rig.model->installNotice.has_value());
}

// The install banner over the shelves fades in as a notice comes and, dismissed, fades out still
// saying what it said, taking no clicks meanwhile; under Reduce Motion it comes and goes at once.
// A gallery opened with the notice already there shows it at once.
TEST(ExtensionsGallery, TheBannerFadesInAndOutUnlessMotionIsReduced) {
    for (bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduce motion" : "motion");
        kittest::useLook(0, reduced);
        Rig rig({}, [&](AppModelSeams& seams) {
            seams.askConsent = [](const Consent&, std::function<void(bool)> answer) { answer(true); };
        });
        test::TemporaryFolder files;
        const auto script = files.path() / "mine.js";
        std::ofstream(script, std::ios::binary) << test::script("me.mine");
        ExtensionTeaching::of(*rig.model).installFile(script.string());
        ASSERT_TRUE(eventually([&] { return rig.model->installNotice.has_value(); }));
        openGallery(rig);
        ASSERT_TRUE(eventually([&] { return rig.shows("install-banner"); }));
        QQuickItem* banner = rig.item("install-banner");
        EXPECT_EQ(banner->opacity(), 1) << "it came with the page";
        const int half = int(KitMotion().seconds(KitMotion::Appear) * 1000 * KitAppearance::shared().motionPace() / 2);
        ASSERT_GT(half, 0);
        test::SteppedTime time;

        QMetaObject::invokeMethod(rig.item("banner-dismiss"), "clicked");
        kittest::settle(2);
        EXPECT_FALSE(rig.model->installNotice.has_value());
        EXPECT_EQ(rig.shows("install-banner"), !reduced);
        if (!reduced) {
            EXPECT_EQ(rig.text("banner-title"), "Moxel knows me.mine name now") << "it fades out as it was";
            EXPECT_FALSE(banner->isEnabled());
            time.step(half);
            EXPECT_GT(banner->opacity(), 0);
            EXPECT_LT(banner->opacity(), 1);
            EXPECT_TRUE(rig.shows("install-banner"));
            time.step(half * 4);
        }
        EXPECT_FALSE(rig.shows("install-banner"));

        // A new notice: it fades in.
        rig.model->installNotice = InstallNotice{"me.mine", "me.mine name", true};
        emit ExtensionTeaching::of(*rig.model).noticeChanged();
        kittest::settle(2);
        ASSERT_TRUE(rig.shows("install-banner"));
        EXPECT_EQ(rig.text("banner-title"), "Moxel learned what\u2019s new in me.mine name");
        EXPECT_TRUE(banner->isEnabled());
        if (!reduced) {
            time.step(half);
            EXPECT_GT(banner->opacity(), 0);
            EXPECT_LT(banner->opacity(), 1);
            time.step(half * 4);
        }
        EXPECT_EQ(banner->opacity(), 1);
    }
    kittest::useLook(0);
}

// The header's Teach from File… says what it does when pointed at and to a screen reader; while
// the library is still being found, and nothing else shows, the quiet line turns a ring before
// its sentence, and the chips stand 16 points under the spotlight's place instead of 20.
TEST(ExtensionsGallery, TeachFromFileSaysWhatItDoesAndFindingTheLibraryTurnsARing) {
    Rig rig({});
    openGallery(rig);
    QQuickItem* teach = rig.item("teach-from-file");
    ASSERT_TRUE(teach);
    QAccessibleInterface* button = QAccessible::queryAccessibleInterface(teach);
    ASSERT_TRUE(button);
    EXPECT_EQ(button->text(QAccessible::Name), "Teach from File\u2026");
    EXPECT_EQ(button->text(QAccessible::Description), "Teach Moxel an extension from a file");
    QQuickItem* help = rig.item("teach-from-file-help");
    ASSERT_TRUE(help);
    EXPECT_EQ(help->property("text").toString(), "Teach Moxel an extension from a file");
    EXPECT_FALSE(help->property("shown").toBool());
    QTest::mouseMove(rig.quick, teach->mapToScene(QPointF(teach->width() / 2, teach->height() / 2)).toPoint());
    ASSERT_TRUE(eventually([&] { return help->property("shown").toBool(); }));

    ASSERT_TRUE(eventually([&] { return rig.model->extensions().catalog().failed() && rig.shows("gallery-refresh"); }));
    EXPECT_FALSE(rig.shows("quiet-spinner"));
    ASSERT_TRUE(rig.item("chips-gap"));
    EXPECT_EQ(rig.item("chips-gap")->height(), 16);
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
    rig.gallery().refresh();
    ASSERT_TRUE(eventually([&] { return rig.shows("quiet-spinner"); }));
    EXPECT_EQ(rig.text("quiet-text"), "Finding the library\u2019s extensions\u2026");
    EXPECT_FALSE(rig.shows("gallery-refresh"));
    EXPECT_EQ(rig.item("quiet-line")->property("spacing").toDouble(), 8);
    ::close(silent);
    ASSERT_TRUE(eventually([&] { return !rig.model->extensions().catalog().loading() && !rig.shows("quiet-spinner"); }));
    EXPECT_TRUE(rig.shows("gallery-refresh"));
    EXPECT_EQ(rig.item("quiet-line")->property("spacing").toDouble(), 10);
}

// A file of the user's extension folder that could not be loaded has a tile of its own, on the
// shelf where a package of its maker would be, saying it can't run. Made by other people, it asks
// for their permission first while theirs are not allowed; once they are, the library cannot
// teach it again, so the tile offers Unlearn, which deletes the file.
TEST(ExtensionsGallery, AFileThatCouldNotLoadIsListedAndCanBeUnlearned) {
    Rig rig({});
    auto& store = rig.model->extensions().store();
    std::filesystem::create_directories(store.directory());
    std::ofstream(store.directory() / "test.broken.js", std::ios::binary) << "not a script";
    bool loaded = false;
    store.load([&] { loaded = true; });
    ASSERT_TRUE(eventually([&] { return loaded; }));
    ASSERT_EQ(store.unloadable().size(), 1u);
    const QString reason = QString::fromStdString(store.unloadable().front().reason);
    EXPECT_EQ(reason, "It isn\u2019t an extension this version of Amber Moxel can read.");

    openGallery(rig);
    ASSERT_TRUE(eventually([&] { return rig.shows("tile-test.broken"); }));
    QQuickItem* tile = rig.item("tile-test.broken");
    QQuickItem* line = kittest::Scene::find(tile, "tileLine");
    ASSERT_TRUE(line);
    EXPECT_EQ(line->property("text").toString(), "Can\u2019t run");
    QQuickItem* teach = kittest::Scene::find(tile, "tileTeach");
    QQuickItem* allowFirst = kittest::Scene::find(tile, "tileAllowFirst");
    QQuickItem* unlearn = kittest::Scene::find(tile, "tileUnlearn");
    ASSERT_TRUE(teach && allowFirst && unlearn);
    EXPECT_TRUE(allowFirst->isVisible());
    EXPECT_FALSE(unlearn->isVisible());
    store.setAllowThirdParty(true);
    ASSERT_TRUE(eventually([&] { return unlearn->isVisible(); }));
    EXPECT_FALSE(allowFirst->isVisible());
    EXPECT_FALSE(teach->isVisible());
    EXPECT_EQ(unlearn->property("place").toString(), "its page");
    QMetaObject::invokeMethod(unlearn, "unlearn");
    ASSERT_TRUE(eventually([&] { return store.unloadable().empty() && !rig.shows("tile-test.broken"); }));
    EXPECT_FALSE(std::filesystem::exists(store.directory() / "test.broken.js"));
}

TEST(ExtensionsGallery, AFileTooLargeForAPackageIsRefused) {
    Rig rig({});
    test::TemporaryFolder files;
    const auto big = files.path() / "big.js";
    std::ofstream(big, std::ios::binary) << std::string(ExtensionPackage::byteLimit + 1, ' ');
    const auto before = rig.model->extensions().store().installed().size();
    ExtensionTeaching::of(*rig.model).installFile(big.string());
    EXPECT_EQ(rig.model->errorMessage(), std::optional<std::string>("Package exceeds 256 KB."));
    EXPECT_EQ(rig.model->extensions().store().installed().size(), before);
}

}  // namespace
}  // namespace moxel

namespace moxel {
namespace {

TEST(CommunityGate, AllowAsksOnceAndTurnOffTakesEffectAtOnce) {
    std::vector<std::function<void(bool)>> questions;
    addonstest::Rig rig({"community.date"}, [&](AppModelSeams& seams) {
        seams.askConsent = [&](const Consent&, std::function<void(bool)> answer) { questions.push_back(std::move(answer)); };
    });
    rig.model->show(Destination{MainTab::addOns, {}, AddOnsSection::extensions, {}});
    ASSERT_TRUE(addonstest::eventually([&] { return rig.shows("gate-ask"); }));
    EXPECT_EQ(rig.gallery().gate(), "ask");
    rig.gallery().allowOthers();
    rig.gallery().allowOthers();
    kittest::settle(5);
    ASSERT_EQ(questions.size(), 1u) << "one question at a time";
    EXPECT_TRUE(rig.shows("gate-ask")) << "unchanged while the question is open";
    questions.front()(true);
    ASSERT_TRUE(addonstest::eventually([&] { return rig.shows("gate-line"); }));
    EXPECT_EQ(rig.text("gate-line"), "Extensions from other people are allowed");
    EXPECT_TRUE(rig.model->extensions().store().othersAllowed());

    QMetaObject::invokeMethod(rig.item("gate-turn-off"), "clicked");
    ASSERT_TRUE(addonstest::eventually([&] { return rig.shows("gate-ask"); }));
    EXPECT_FALSE(rig.model->extensions().store().allowThirdParty());
    EXPECT_EQ(questions.size(), 1u) << "no question to turn them off";
}

// "Allow first" on a tile of the Add-ons search asks the same question as the gallery's.
TEST(CommunityGate, TheSearchTilesAllowFirstAsksToo) {
    std::vector<std::function<void(bool)>> questions;
    addonstest::Rig rig({"community.date"}, [&](AppModelSeams& seams) {
        seams.askConsent = [&](const Consent&, std::function<void(bool)> answer) { questions.push_back(std::move(answer)); };
    });
    QMetaObject::invokeMethod(&rig.page(), "allowOthers");
    kittest::settle(5);
    ASSERT_EQ(questions.size(), 1u);
    questions.front()(true);
    ASSERT_TRUE(addonstest::eventually([&] { return rig.model->extensions().store().othersAllowed(); }));
}

}  // namespace
}  // namespace moxel
