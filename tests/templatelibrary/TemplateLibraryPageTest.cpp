// The library place of the Templates tab in the real main window over a real app model that reads
// a signed shelf from the library stand-in: browsing by topic and search, the page of 24 and
// "Show more", previews, teaching a pack from its card, a link that picks templates, teaching a
// pack from a file, a download that fails; every view loads without a warning and passes qmllint.
#include <QDir>
#include <QFileInfo>
#include <QAccessible>
#include <gtest/gtest.h>

#include <QPointer>

#include <cmath>
#include <map>

#include "Kit/KitAppearance.h"
#include "Kit/KitMotion.h"
#include "LibraryDesk.h"
#include "kit/SteppedTime.h"
#include "LibraryBrowser/LibraryTeaching.h"
#include "support/ImageDifference.h"
#include "support/QmlLint.h"
#include "support/SourceTree.h"

namespace moxel {
namespace {

using librarytest::Desk;
using librarytest::ShelfPack;
using librarytest::textOf;

TEST(TemplateLibraryPage, BrowsesByTopicAndSearchAndShowsMoreByTwentyFour) {
    kittest::Messages messages;
    Desk desk(librarytest::numberedShelf(60));
    desk.openLibrary();
    ASSERT_TRUE(desk.visible("template-library"));
    ASSERT_TRUE(desk.waitFor([&] { return desk.cardCount() == 24; })) << desk.cardCount();
    EXPECT_EQ(textOf(desk.find("page-count")), "Moxel knows 0 of 60");
    EXPECT_EQ(textOf(desk.find("show-more")), "Show 24 more \u00b7 36 left");
    ASSERT_TRUE(desk.visible("show-more"));
    desk.library().showMore();  // below the window's fold
    ASSERT_TRUE(desk.waitFor([&] { return desk.cardCount() == 48; }));
    EXPECT_EQ(textOf(desk.find("show-more")), "Show 12 more \u00b7 12 left");

    // Topics: "All" and one chip per tag with its count; choosing one narrows and resets the page.
    ASSERT_TRUE(desk.visible("topic-all"));
    ASSERT_TRUE(desk.click("topic-support"));
    ASSERT_TRUE(desk.waitFor([&] { return desk.cardCount() == 20; })) << desk.cardCount();
    EXPECT_FALSE(desk.visible("show-more"));

    // A search names templates by trigger across the packs, read for search.
    ASSERT_TRUE(desk.click("topic-all"));
    desk.model->templates().setQuery("p7b");
    ASSERT_TRUE(desk.waitFor([&] { return desk.cardCount() == 1; })) << desk.cardCount();
    EXPECT_TRUE(desk.visible("pack-lib.p7"));
    EXPECT_FALSE(desk.visible("show-a-few"));  // matches stand in for the preview

    // Nothing matches: the sentence, no cards.
    desk.model->templates().setQuery("nothing like it");
    ASSERT_TRUE(desk.waitFor([&] { return textOf(desk.find("status-text")) == "No template pack in the library matches."; }));
    EXPECT_EQ(desk.cardCount(), 0);
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// Every pack already read: the read for search ends at once, and the search still shows its match.
// The first cards come with the page; cards of packs not shown before arrive with motion (none
// under Reduce Motion), and cards shown before come back at once.
TEST(TemplateLibraryPage, CardsNotShownBeforeArrive) {
    Desk desk(librarytest::numberedShelf(60));
    desk.openLibrary();
    ASSERT_TRUE(desk.waitFor([&] { return desk.cardCount() == 24; }));
    QQuickItem* page = desk.find("template-library");
    ASSERT_TRUE(page);
    kittest::settle(5);
    EXPECT_EQ(page->property("arrivals").toInt(), 0);
    desk.library().showMore();
    ASSERT_TRUE(desk.waitFor([&] { return desk.cardCount() == 48; }));
    EXPECT_EQ(page->property("arrivals").toInt(), 24);
    desk.model->templates().setQuery("p7b");
    ASSERT_TRUE(desk.waitFor([&] { return desk.cardCount() == 1; }));
    desk.model->templates().setQuery("");
    ASSERT_TRUE(desk.waitFor([&] { return desk.cardCount() == 24; }));
    EXPECT_EQ(page->property("arrivals").toInt(), 24);

    kittest::useLook(0, true);
    desk.library().showMore();
    desk.library().showMore();
    ASSERT_TRUE(desk.waitFor([&] { return desk.cardCount() == 60; }));
    EXPECT_EQ(page->property("arrivals").toInt(), 24);
    kittest::useLook(0);
}

// Reading every pack for a search changes each card's face in turn: the cards stay the views
// they were, their faces follow (remaking the whole grid at each pack made a first search of a
// large shelf take most of a minute).
TEST(TemplateLibraryPage, PacksReadForASearchKeepEveryCardsView) {
    Desk desk(librarytest::numberedShelf(30));
    desk.openLibrary();
    ASSERT_TRUE(desk.waitFor([&] { return desk.cardCount() == 24; }));
    QPointer<QQuickItem> first = desk.find("pack-lib.p0");
    QPointer<QQuickItem> last = desk.find("pack-lib.p23");
    ASSERT_TRUE(first && last);
    ASSERT_TRUE(desk.findIn("pack-lib.p23", "show-a-few")->isVisible());
    bool read = false;
    desk.model->extensions().catalog().previewAllTemplates([&] { read = true; });
    ASSERT_TRUE(desk.waitFor([&] { return read; }));
    ASSERT_TRUE(desk.waitFor([&] { return !desk.findIn("pack-lib.p23", "show-a-few")->isVisible(); }));
    EXPECT_EQ(desk.find("pack-lib.p0"), first.data());
    EXPECT_EQ(desk.find("pack-lib.p23"), last.data());
}

TEST(TemplateLibraryPage, SearchingAShelfReadBeforeShowsItsMatches) {
    Desk desk(librarytest::numberedShelf(5));
    desk.openLibrary();
    ASSERT_TRUE(desk.waitFor([&] { return desk.cardCount() == 5; }));
    bool read = false;
    desk.model->extensions().catalog().previewAllTemplates([&] { read = true; });
    ASSERT_TRUE(desk.waitFor([&] { return read; }));
    desk.model->templates().setQuery("p3c");
    ASSERT_TRUE(desk.waitFor([&] { return desk.cardCount() == 1; })) << desk.cardCount();
    EXPECT_TRUE(desk.visible("pack-lib.p3"));
    EXPECT_FALSE(desk.findIn("pack-lib.p3", "show-a-few")->isVisible());  // the match stands in for the preview
}

TEST(TemplateLibraryPage, TeachingAPackFromItsCardLearnsItAndItLeavesTheGrid) {
    kittest::Messages messages;
    Desk desk(librarytest::numberedShelf(3));
    desk.openLibrary();
    ASSERT_TRUE(desk.waitFor([&] { return desk.cardCount() == 3; }));

    // A preview first: the first three templates, no count line for three.
    QQuickItem* preview = desk.findIn("pack-lib.p1", "show-a-few");
    ASSERT_TRUE(desk.click(preview));
    ASSERT_TRUE(desk.waitFor([&] { return desk.model->extensions().catalog().templatePreviews().count("lib.p1") == 1; }));
    ASSERT_TRUE(desk.waitFor([&] { return !desk.findIn("pack-lib.p1", "show-a-few")->isVisible(); }));
    EXPECT_FALSE(desk.findIn("pack-lib.p1", "pack-more")->isVisible());

    ASSERT_TRUE(desk.click(desk.findIn("pack-lib.p0", "teach")));
    // Learning while it downloads: the label in the button's place, and a second press starts nothing.
    EXPECT_TRUE(desk.model->learningPacks.count("lib.p0"));
    EXPECT_TRUE(desk.findIn("pack-lib.p0", "learning")->isVisible());
    EXPECT_FALSE(desk.findIn("pack-lib.p0", "teach")->isVisible());
    desk.library().teach("lib.p0");
    ASSERT_TRUE(desk.waitFor([&] { return desk.learned("lib.p0"); }));
    ASSERT_TRUE(desk.waitFor([&] { return desk.cardCount() == 2; }));
    EXPECT_TRUE(desk.model->learningPacks.empty());
    EXPECT_TRUE(desk.model->templates().fromLibrary().count("lib.p0"));
    EXPECT_TRUE(desk.visible("install-banner"));
    // The banner says how to use the pack first, in the user's keys.
    ASSERT_TRUE(desk.visible("install-hint"));
    EXPECT_EQ(textOf(desk.find("install-hint")), QString::fromStdString("3 templates. Type " + desk.model->templatePrefix() +
                                                                        "p0a, then press Tab."));
    EXPECT_EQ(textOf(desk.find("page-count")), "Moxel knows 1 of 3");
    EXPECT_EQ(desk.server.requestCount("/" + ExtensionRegistry::packagePrefix(ExtensionRegistry::Shelf::templates,
                                                                              ExtensionRegistry::Source::library) + "lib.p0.json"),
              1u);
    // The store expands the learned templates.
    EXPECT_TRUE(desk.model->templates().expanding("p0a").has_value());
    // The banner's headline is the install banner's own; closing the page ends its notice.
    ASSERT_TRUE(desk.model->installNotice.has_value());
    EXPECT_EQ(textOf(desk.findIn("install-banner", "banner-title")),
              QString::fromStdString("Moxel knows " + desk.model->installNotice->name + " now"));
    // (The page that goes is taken down after the tab has moved on: its notice ends then.)
    desk.openLibrary({TemplateScope::Kind::all, ""});
    EXPECT_TRUE(desk.waitFor([&] { return !desk.model->installNotice.has_value(); }));
    desk.openLibrary();
    EXPECT_FALSE(desk.visible("install-banner"));
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// A pack learned from its card leaves the grid with the move spring: its card fades out where it
// stood while the cards after it glide to their new places, and the banner for it fades in; a
// search that narrows the grid afterwards moves nothing. Under Reduce Motion the cards stand in
// their places and the banner shows at once.
TEST(TemplateLibraryPage, APackLearnedFromItsCardFadesOutWhileTheOthersMoveUp) {
    kittest::Messages messages;
    const auto rounded = [](QPointF at) { return QPointF(std::round(at.x() * 100) / 100, std::round(at.y() * 100) / 100); };
    const auto between = [](QPointF at, QPointF from, QPointF to) {
        const auto inside = [](double v, double a, double b) { return a == b ? v == a : (v > std::min(a, b) && v < std::max(a, b)); };
        return inside(at.x(), from.x(), to.x()) && inside(at.y(), from.y(), to.y());
    };
    for (bool reduced : {false, true}) {
        SCOPED_TRACE(reduced ? "reduce motion" : "motion");
        kittest::useLook(0, reduced);
        Desk desk(librarytest::numberedShelf(4));
        desk.openLibrary();
        ASSERT_TRUE(desk.waitFor([&] { return desk.cardCount() == 4; }));
        QQuickItem* grid = desk.find("pack-grid");
        ASSERT_TRUE(grid);
        const auto laidOut = [&] {
            kittest::settle(2);
            desk.quick->grabWindow();
        };
        const auto placeOf = [&](QQuickItem* card) { return rounded(card->position()); };
        const auto drawnAt = [&](QQuickItem* card) { return rounded(card->mapToItem(grid, QPointF(0, 0))); };
        laidOut();
        QPointer<QQuickItem> p0 = desk.find("pack-lib.p0"), p1 = desk.find("pack-lib.p1"), p2 = desk.find("pack-lib.p2"),
                             p3 = desk.find("pack-lib.p3");
        ASSERT_TRUE(p0 && p1 && p2 && p3);
        const QPointF first = placeOf(p0), second = placeOf(p1), third = placeOf(p2), fourth = placeOf(p3);
        const int half = int(KitMotion().seconds(KitMotion::Move) * 1000 * KitAppearance::shared().motionPace() / 2);
        ASSERT_GT(half, 0);
        test::SteppedTime time;

        desk.library().teach("lib.p0");
        ASSERT_TRUE(desk.waitFor([&] { return desk.learned("lib.p0") && desk.cardCount() == 3; }));
        laidOut();
        EXPECT_EQ(desk.find("pack-lib.p1"), p1.data()) << "a card that stays keeps its view";
        EXPECT_EQ(placeOf(p1), first);
        EXPECT_EQ(placeOf(p3), third);
        QQuickItem* banner = desk.find("install-banner");
        ASSERT_TRUE(banner && banner->isVisible());
        QQuickItem* ghost = desk.find("leaving pack-lib.p0");
        EXPECT_EQ(ghost != nullptr, !reduced);
        if (!reduced && ghost) {
            EXPECT_EQ(placeOf(ghost), first) << "it fades where it stood";
            EXPECT_FALSE(ghost->isEnabled()) << "a card that leaves takes no clicks";
            EXPECT_EQ(drawnAt(p1), second) << "it glides from where it stood";
            time.step(half);
            EXPECT_GT(ghost->opacity(), 0);
            EXPECT_LT(ghost->opacity(), 1);
            EXPECT_TRUE(between(drawnAt(p1), second, first)) << "on its way";
            EXPECT_TRUE(between(drawnAt(p3), fourth, third)) << "on its way";
            EXPECT_LT(banner->opacity(), 1) << "the banner fades in";
            time.step(half * 4);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            kittest::settle(2);
            EXPECT_EQ(desk.find("leaving pack-lib.p0"), nullptr) << "gone once faded";
        }
        EXPECT_EQ(banner->opacity(), 1);
        EXPECT_EQ(drawnAt(p1), first);
        EXPECT_EQ(drawnAt(p2), second);
        EXPECT_EQ(drawnAt(p3), third);

        // A search moves nothing: the card left stands in the first place at once.
        desk.model->templates().setQuery("lib.p3");
        ASSERT_TRUE(desk.waitFor([&] { return desk.cardCount() == 1; }));
        laidOut();
        EXPECT_EQ(desk.find("pack-lib.p3"), p3.data());
        EXPECT_EQ(drawnAt(p3), first);
        EXPECT_EQ(desk.find("leaving pack-lib.p1"), nullptr);
        desk.model->templates().setQuery("");
    }
    kittest::useLook(0);
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// A pack taught from the community's shelf is a community pack (the company policy's community
// templates decide whether it is used); one from the maker's shelf is a library pack.
TEST(TemplateLibraryPage, APackFromTheCommunitysShelfIsLearnedAsACommunityPack) {
    Desk desk(librarytest::numberedShelf(1), true);
    desk.serve({{"lib.c0", {"sales"}, {"c0a"}, std::nullopt}}, librarytest::Source::community);
    desk.openLibrary();
    desk.library().refresh();
    ASSERT_TRUE(desk.waitFor([&] { return desk.cardCount() == 2; })) << desk.cardCount();
    for (const char* id : {"lib.c0", "lib.p0"}) {
        ASSERT_TRUE(desk.click(desk.findIn(QString("pack-") + id, "teach"))) << id;
        ASSERT_TRUE(desk.waitFor([&] { return desk.learned(id); })) << id;
    }
    std::map<std::string, TemplateSource> sources;
    for (const auto& pack : desk.model->templates().packs()) sources[pack.id] = desk.model->templates().source(pack);
    EXPECT_EQ(sources, (std::map<std::string, TemplateSource>{{"lib.c0", TemplateSource::community}, {"lib.p0", TemplateSource::library}}));
    EXPECT_TRUE(desk.model->templates().fromLibrary().count("lib.c0"));
}

TEST(TemplateLibraryPage, APackWhoseDownloadDoesNotVerifyIsNotLearnedAndCanBeTaughtAgain) {
    Desk desk(librarytest::numberedShelf(2));
    // Bytes other than those the signed index names.
    desk.server.serve("/" + ExtensionRegistry::packagePrefix(ExtensionRegistry::Shelf::templates, ExtensionRegistry::Source::library) +
                          "lib.p0.json",
                      {.body = librarytest::packOf({"lib.p0", {}, {"evil"}, std::nullopt}).encoded()});
    desk.openLibrary();
    ASSERT_TRUE(desk.waitFor([&] { return desk.cardCount() == 2; }));
    ASSERT_TRUE(desk.click(desk.findIn("pack-lib.p0", "teach")));
    ASSERT_TRUE(desk.waitFor([&] { return desk.model->learningPacks.empty(); }));
    EXPECT_FALSE(desk.learned("lib.p0"));
    EXPECT_FALSE(desk.model->templates().expanding("evil").has_value());
    EXPECT_TRUE(desk.model->errorMessage().has_value());
    desk.waitFor([&] { return desk.findIn("pack-lib.p0", "teach")->isVisible(); });
    EXPECT_TRUE(desk.findIn("pack-lib.p0", "teach")->isVisible());
}

TEST(TemplateLibraryPage, ALinkThatPicksTemplatesShowsAndTeachesOnlyThem) {
    kittest::Messages messages;
    std::vector<ShelfPack> shelf{{"lib.sales", {"sales"}, {"intro", "thx", "bye", "later"}, std::nullopt},
                                 {"lib.hr", {"hr"}, {"leave"}, std::nullopt}};
    Desk desk(shelf);
    desk.openLibrary();
    ASSERT_TRUE(desk.waitFor([&] { return desk.cardCount() == 2; }));
    desk.arrive(LibraryLink{LibraryLink::Shelf::templatePacks, "lib.sales", std::vector<std::string>{"bye", "intro", "gone"}});
    ASSERT_TRUE(desk.waitFor([&] { return desk.visible("linked-pick") && textOf(desk.find("pick-left-out")) != ""; }));
    EXPECT_EQ(textOf(desk.find("link-heading")), "From ambermoxel.app");
    EXPECT_EQ(textOf(desk.find("pick-byline")), "by Amber Moxel \u00b7 2 of its 4 templates");
    EXPECT_EQ(textOf(desk.find("pick-left-out")),
              "The link also picked a template lib.sales pack doesn\u2019t have, so Moxel leaves it out.");
    // The linked pack heads the page and is left out of the grid.
    EXPECT_EQ(desk.cardCount(), 1);
    EXPECT_FALSE(desk.visible("pack-lib.sales"));

    ASSERT_TRUE(desk.click(desk.findIn("linked-pick", "teach")));
    ASSERT_TRUE(desk.waitFor([&] { return desk.learned("lib.sales") && desk.model->learningPacks.empty(); }));
    const auto& packs = desk.model->templates().packs();
    auto sales = std::find_if(packs.begin(), packs.end(), [](const TemplatePack& p) { return p.id == "lib.sales"; });
    ASSERT_NE(sales, packs.end());
    std::vector<std::string> triggers;
    for (const auto& t : sales->templates) triggers.push_back(t.trigger);
    EXPECT_EQ(triggers, (std::vector<std::string>{"intro", "bye"}));
    EXPECT_EQ(desk.model->templates().partial().at("lib.sales"), 4);
    ASSERT_TRUE(desk.waitFor([&] { return desk.findIn("linked-pick", "knows")->isVisible(); }));
    EXPECT_EQ(desk.findIn("linked-pick", "knows")->property("title").toString(), "Knows these");

    // "Done" clears the link; the pack, learned in part, stays out of the grid.
    ASSERT_TRUE(desk.click("link-done"));
    EXPECT_FALSE(desk.model->libraryLink.has_value());
    EXPECT_FALSE(desk.visible("link-section"));
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// A pack learned in part says how many more its page teaches; the rest is taught from the
// library's entry by the page's "Teach the rest" (the shelf read first when it was never read),
// and a pack the library lacks says so.
TEST(TemplateLibraryPage, TheRestOfAPackLearnedInPartIsTaughtFromItsLibraryEntry) {
    std::vector<ShelfPack> shelf{{"lib.sales", {"sales"}, {"intro", "thx", "bye", "later"}, std::nullopt}};
    const auto countOf = [](Desk& desk, const std::string& id) {
        for (const auto& p : desk.model->templates().packs())
            if (p.id == id) return p.templates.size();
        return std::size_t(0);
    };
    {
        Desk desk(shelf);
        ASSERT_TRUE(desk.model->extensions().catalog().templates().empty());
        LibraryTeaching::teachRest(*desk.model, "lib.sales", "Sales", {});
        ASSERT_TRUE(desk.waitFor([&] { return desk.learned("lib.sales") && desk.model->learningPacks.empty(); }))
            << desk.model->errorMessage().value_or("");
        EXPECT_EQ(countOf(desk, "lib.sales"), 4u);
    }

    Desk desk(shelf);
    // The accept key in this desktop's words: the default ⇥ reads "Tab".
    const std::string prefix = desk.model->templatePrefix(), accept = "Tab";
    desk.openLibrary();
    ASSERT_TRUE(desk.waitFor([&] { return desk.cardCount() == 1; }));
    // "intro" and "bye" picked, as a library link picks them.
    const auto& entries = desk.model->extensions().catalog().templates();
    ASSERT_EQ(entries.size(), 1u);
    ASSERT_TRUE(LibraryTeaching::teach(*desk.model, entries.front(),
                                       std::set<std::string>{librarytest::templateID("lib.sales", 0),
                                                             librarytest::templateID("lib.sales", 2)},
                                       true, {}));
    ASSERT_TRUE(desk.waitFor([&] { return desk.learned("lib.sales") && desk.model->learningPacks.empty(); }));
    ASSERT_TRUE(desk.model->installNotice.has_value());
    EXPECT_EQ(desk.model->installNotice->hint, "Type " + prefix + "intro, then press " + accept + ". Teach the other 2 from its page.");
    EXPECT_EQ(desk.model->installNotice->picked, 2);

    // The pack's page in the Templates tab offers the rest, learning while it downloads.
    desk.openLibrary({TemplateScope::Kind::pack, "lib.sales"});
    ASSERT_TRUE(desk.waitFor([&] { return desk.visible("teach-rest"); }));
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(desk.find("teach-rest"));
    ASSERT_TRUE(spoken);
    EXPECT_EQ(spoken->text(QAccessible::Name).toStdString(), "Teach Moxel the other 2 templates in lib.sales pack");
    // While the pack is learned, the learning label stands in the button's place.
    desk.model->learningPacks.insert("lib.sales");
    emit desk.library().changed();
    EXPECT_TRUE(desk.visible("teach-rest-learning"));
    EXPECT_FALSE(desk.visible("teach-rest"));
    desk.model->learningPacks.clear();
    emit desk.library().changed();
    ASSERT_TRUE(desk.click("teach-rest"));
    ASSERT_TRUE(desk.waitFor([&] { return countOf(desk, "lib.sales") == 4 && desk.model->learningPacks.empty(); }));
    EXPECT_FALSE(desk.model->templates().partial().count("lib.sales"));
    // Learned whole: nothing left to teach.
    ASSERT_TRUE(desk.waitFor([&] { return !desk.visible("pack-rest"); }));
    EXPECT_EQ(desk.model->installNotice->hint, "4 templates. Type " + prefix + "intro, then press " + accept + ".");
    EXPECT_FALSE(desk.model->installNotice->picked.has_value());

    LibraryTeaching::teachRest(*desk.model, "lib.gone", "Gone", {});
    ASSERT_TRUE(desk.waitFor([&] { return desk.model->errorMessage().has_value(); }));
    EXPECT_EQ(*desk.model->errorMessage(), "Couldn\u2019t find Gone in the library. Check your connection, then try again.");
}

TEST(TemplateLibraryPage, ALinkToAPackTheShelfLacksSaysSo) {
    Desk desk(librarytest::numberedShelf(2));
    desk.openLibrary();
    ASSERT_TRUE(desk.waitFor([&] { return desk.cardCount() == 2; }));
    desk.arrive(LibraryLink{LibraryLink::Shelf::templatePacks, "lib.nowhere", std::nullopt}, "the Law phrasebook");
    EXPECT_EQ(textOf(desk.find("link-heading")), "Goes with the Law phrasebook");
    QQuickItem* status = desk.find("link-status");
    ASSERT_TRUE(status && status->isVisible());
    EXPECT_EQ(desk.library().link().value("text").toString().toStdString(),
              "The library has no template pack by that name. The link may be from an older page.");
}

TEST(TemplateLibraryPage, TeachFromFileLearnsAGoodPackAndRefusesAnythingElse) {
    Desk desk(librarytest::numberedShelf(1));
    desk.openLibrary();
    const auto good = desk.storage.path() / "good.json";
    const auto huge = desk.storage.path() / "huge.json";
    const auto notPack = desk.storage.path() / "notes.json";
    test::writeText(good, librarytest::packOf({"file.pack", {}, {"fa", "fb"}, std::nullopt}).encoded());
    test::writeText(huge, std::string(TemplatePack::maximumBytes + 1, ' '));
    test::writeText(notPack, "{\"hello\": 1}");

    struct Case {
        std::filesystem::path file;
        bool learns;
    };
    for (const Case& c : {Case{huge, false}, Case{notPack, false}, Case{good, true}}) {
        desk.model->setErrorMessage(std::nullopt);
        desk.chooser->willAnswer(QString::fromStdString(c.file.string()));
        ASSERT_TRUE(desk.visible("teach-from-file"));
        desk.library().teachFromFile();
        EXPECT_EQ(desk.chooser->asked().back().title.toStdString(), "Teach Moxel a Template Pack");
        EXPECT_EQ(desk.chooser->asked().back().message.toStdString(),
                  "Choose a pack file: one you made, or one exported or shared from Amber Moxel.");
        EXPECT_EQ(desk.chooser->asked().back().acceptLabel.toStdString(), "Teach");
        EXPECT_EQ(desk.model->errorMessage().has_value(), !c.learns) << c.file;
        EXPECT_EQ(desk.learned("file.pack"), c.learns) << c.file;
    }
    // The learned pack's page in the Templates tab; it came from a file, not the library.
    EXPECT_EQ(desk.model->templatesRoute.scope, (TemplateScope{TemplateScope::Kind::pack, "file.pack"}));
    EXPECT_FALSE(desk.model->templates().fromLibrary().count("file.pack"));
}

// The Templates search lists the library's matching templates after the user's own; one is taught
// alone from its pack and leaves the results.
TEST(TemplateLibraryPage, TheTemplatesSearchTeachesLibraryTemplatesOneByOne) {
    kittest::Messages messages;
    Desk desk({{"lib.sales", {"sales"}, {"intro", "thx", "bye"}, std::nullopt}, {"lib.hr", {"hr"}, {"byebye"}, std::nullopt}});
    desk.openLibrary({TemplateScope::Kind::all, ""});
    desk.model->templates().setQuery("bye");
    ASSERT_TRUE(desk.waitFor([&] { return desk.visible("library-template-bye") && desk.visible("library-template-byebye"); }));
    kittest::settle(20);  // the grid places its cards
    QQuickItem* card = desk.find("library-template-bye");
    EXPECT_EQ(textOf(kittest::Scene::find(card, "library-card-pack")), "lib.sales pack");
    QAccessibleInterface* spoken = QAccessible::queryAccessibleInterface(card);
    ASSERT_TRUE(spoken);
    EXPECT_EQ(spoken->text(QAccessible::Name).toStdString(), "Shortcut semicolon bye, Text of bye, Text of bye, in lib.sales pack");


    QQuickItem* teach = kittest::Scene::find(card, "teach");
    ASSERT_TRUE(teach && teach->isVisible());
    QMetaObject::invokeMethod(teach, "clicked");
    ASSERT_TRUE(desk.waitFor([&] { return desk.learned("lib.sales") && desk.model->learningPacks.empty(); })) << desk.model->errorMessage().value_or("");
    EXPECT_TRUE(desk.model->templates().expanding("bye").has_value());
    EXPECT_FALSE(desk.model->templates().expanding("intro").has_value());
    ASSERT_EQ(desk.library().libraryFound().size(), 1);
    EXPECT_EQ(desk.library().libraryFound()[0].toMap().value("trigger").toString(), "byebye");
    EXPECT_TRUE(desk.visible("library-template-byebye"));
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// A library template's card reads its text as the own cards do: the start of it with its blanks,
// choices and fields as chips, and its label by their words, never the template language as
// written.
TEST(TemplateLibraryPage, ALibraryTemplatesCardReadsItsBlanksByTheirWords) {
    kittest::Messages messages;
    Desk desk({{"lib.sales", {"sales"}, {"bye"}, std::nullopt, {"Bye ${1:Sam}, take ${2|care,it easy|}"}}});
    desk.openLibrary({TemplateScope::Kind::all, ""});
    desk.model->templates().setQuery("bye");
    ASSERT_TRUE(desk.waitFor([&] { return desk.visible("library-template-bye"); }));
    kittest::settle(20);
    QQuickItem* preview = kittest::Scene::find(desk.find("library-template-bye"), "library-card-preview");
    ASSERT_TRUE(preview);
    QStringList shown, chips;
    std::function<void(QQuickItem*)> walk = [&](QQuickItem* item) {
        if (!item->isVisible() || item->x() < -1000) return;
        const QString text = item->property("text").toString();
        if (item->property("aside").isValid()) {  // a chip
            chips << text;
            return;
        }
        if (!text.isEmpty()) shown << text;
        for (QQuickItem* child : item->childItems()) walk(child);
    };
    walk(preview);
    EXPECT_EQ(chips.join(" | ").toStdString(), "Sam | care");
    EXPECT_FALSE(shown.join(" ").contains("${")) << shown.join(" | ").toStdString();
    EXPECT_LE(preview->height(), 69);
    // Without a title the card reads its first line, blanks by their words.
    QQuickItem* card = desk.find("library-template-bye");
    EXPECT_EQ(textOf(kittest::Scene::find(card, "library-card-label")).toStdString(), "Bye Sam, take care");
    QAccessibleInterface* teach = QAccessible::queryAccessibleInterface(kittest::Scene::find(card, "teach"));
    ASSERT_TRUE(teach);
    EXPECT_EQ(teach->text(QAccessible::Name).toStdString(), "Teach Moxel Bye Sam, take care");
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

TEST(TemplateLibraryPage, ViewsPassQmlLint) {
    if (!test::qmlLintInstalled()) GTEST_SKIP() << "qmllint is not installed";
    QStringList files;
    for (const QFileInfo& file : QDir(QString::fromStdString(test::sourceDir()) + "/AmberMoxel/LibraryBrowser/qml")
                                     .entryInfoList({"*.qml"}, QDir::Files))
        files << file.absoluteFilePath();
    ASSERT_FALSE(files.isEmpty());
    EXPECT_EQ(test::qmlLintFindings(files), "");
}

}  // namespace
}  // namespace moxel

namespace moxel {
namespace {

// The page with a link's picks at its head, the topics and the cards (one previewed, one
// learning), light and dark, against reviewed pictures (MOXEL_UPDATE_REFERENCES=1 writes them
// afresh, to be looked at before they are kept).
TEST(TemplateLibraryPage, LooksAsReviewedLightAndDark) {
    kittest::Messages messages;
    std::vector<ShelfPack> shelf{{"lib.sales", {"sales"}, {"intro", "thx", "bye", "later"}, std::nullopt},
                                 {"lib.hr", {"hr"}, {"leave", "onboard", "review", "exit"}, std::nullopt},
                                 {"lib.support", {"support"}, {"sorry", "refund"}, std::nullopt},
                                 {"lib.legal", {"hr"}, {"nda"}, std::nullopt}};
    Desk desk(shelf);
    desk.quickSize = QSize(980, 900);
    desk.openLibrary();
    ASSERT_TRUE(desk.waitFor([&] { return desk.cardCount() == 4; }));
    desk.arrive(LibraryLink{LibraryLink::Shelf::templatePacks, "lib.sales", std::vector<std::string>{"bye", "intro", "gone"}});
    ASSERT_TRUE(desk.waitFor([&] { return desk.cardCount() == 3 && textOf(desk.find("pick-left-out")) != ""; }));
    desk.library().preview("lib.hr");
    ASSERT_TRUE(desk.waitFor([&] { return !desk.findIn("pack-lib.hr", "show-a-few")->isVisible(); }));
    desk.model->learningPacks.insert("lib.support");  // drawn as learning
    emit desk.library().changed();
    for (bool dark : {false, true}) {
        kittest::useLook(dark ? 1 : 0, true);
        kittest::settle(20);
        const QString path = QString(MOXEL_TEMPLATELIBRARY_REFERENCES) + QString("/browser-%1.png").arg(dark ? "dark" : "light");
        QDir().mkpath(QString(MOXEL_TEMPLATELIBRARY_REFERENCES));
        EXPECT_TRUE(testing::looksAsReviewed(desk.quick->grabWindow(), path)) << path.toStdString();
    }
    kittest::useLook(0);
    desk.model->learningPacks.clear();
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

}  // namespace
}  // namespace moxel
