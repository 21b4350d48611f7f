// The phrasebook that goes with a template pack, over a real app model and the library stand-in's
// signed shelves: which phrasebook is found for a pack, the offer under the note of a pack just
// taught in the library place, and the "Goes with" group on a learned pack's page in the real
// main window (its words, its page in Add-ons, its switch); the two views offscreen, light and
// dark, against reviewed pictures.
#include <QDir>
#include <gtest/gtest.h>

#include "LibraryBrowser/KitLinks.h"
#include "LibraryBrowser/Kits.h"
#include "LibraryDesk.h"
#include "Phrasebooks/PhrasebooksPageModel.h"
#include "support/ImageDifference.h"
#include "support/SourceTree.h"
#include "TemplateStore/TemplateStore.h"

namespace moxel {
namespace {

using librarytest::Desk;
using librarytest::ShelfPack;
using librarytest::textOf;
using librarytest::Shelf;
using librarytest::Source;

struct BookDesk : Desk {
    BookDesk()
        : Desk({{"lib.law", {}, {"l1"}, "book.law"},
                {"lib.med", {}, {"m1"}, "book.med"},
                {"lib.hr", {}, {"h1"}, "book.hr"},
                {"lib.ghost", {}, {"g1"}, "book.ghost"},
                {"lib.none", {}, {"n1"}, std::nullopt}}) {
        serveBooks({{"book.law", "Law", "Law", {"tort", "estoppel"}}});
        bool ended = false;
        model->extensions().catalog().refresh([&] { ended = true; });
        waitFor([&] { return ended && !model->extensions().catalog().phrases().empty(); });
    }
    // Installs a phrasebook from a file, in use or switched off.
    void installBook(const std::string& id, const std::string& name, bool inUse) {
        const std::string bytes = nlohmann::json{{"schemaVersion", 3}, {"id", id}, {"name", name}, {"version", "1.0.0"},
                                                 {"author", "Ana"}, {"description", "Words of " + name + "."},
                                                 {"domain", name}, {"terms", {"stent"}}}
                                      .dump();
        ExtensionStore& store = model->extensions().store();
        store.install(bytes, ExtensionStore::Origin::file, {});
        ASSERT_TRUE(waitFor([&] {
            for (const auto& p : store.phrasebooks())
                if (p.id == id) return true;
            return false;
        }));
        if ((store.disabled().count(id) == 0) != inUse) store.toggle(id);
        ASSERT_TRUE(waitFor([&] { return (store.disabled().count(id) == 0) == inUse; }));
    }
    bool inUse(const std::string& id) {
        const ExtensionStore& store = model->extensions().store();
        for (const auto& p : store.phrasebooks())
            if (p.id == id) return store.disabled().count(id) == 0;
        return false;
    }
};

TEST(KitPhrasebook, APacksPhrasebookIsFoundInUseSwitchedOffOrInTheLibraryOnly) {
    BookDesk desk;
    desk.installBook("book.med", "Medicine", false);
    desk.installBook("book.hr", "HR", true);
    struct Case {
        const char* pack;
        std::optional<std::string> book;  // none: no phrasebook found
        bool inUse;
        bool entry;  // only the library has it
    };
    const Case cases[] = {
        {"lib.law", "book.law", false, true},
        {"lib.med", "book.med", false, false},  // installed, switched off
        {"lib.hr", "book.hr", true, false},
        {"lib.ghost", std::nullopt, false, false},  // names one nobody has
        {"lib.none", std::nullopt, false, false},
        {"lib.unknown", std::nullopt, false, false},
    };
    KitLinks links(*desk.model);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.pack);
        auto found = Kits::phrasebook(c.pack, *desk.model);
        ASSERT_EQ(found.has_value(), c.book.has_value());
        EXPECT_EQ(links.phrasebook(c.pack).isEmpty(), !c.book);
        if (!found) continue;
        EXPECT_EQ(found->id, *c.book);
        EXPECT_EQ(found->inUse, c.inUse);
        EXPECT_EQ(found->entry.has_value() && !found->local, c.entry);
    }
    const QVariantMap law = links.phrasebook("lib.law");
    EXPECT_EQ(law.value("title").toString(), "The Law phrasebook");
    EXPECT_EQ(law.value("offer").toString(), "The Law phrasebook goes with it. Switch it on while you write in its field.");
    EXPECT_EQ(law.value("wordsHelp").toString(), "Every word in Law, on its page in Add-ons");
    // Not read yet: no field of words.
    EXPECT_EQ(law.value("helps").toString(),
              "While it\u2019s in use, Moxel\u2019s suggestions use its words where they fit, in what you write between templates.");
}

// Taught from the library place: the note offers the pack's phrasebook; switching it on there
// installs it without a note of its own and leaves it in use.
TEST(KitPhrasebook, TheNoteOfAPackJustTaughtOffersItsPhrasebook) {
    kittest::Messages messages;
    BookDesk desk;
    desk.openLibrary();
    ASSERT_TRUE(desk.waitFor([&] { return desk.findIn("pack-lib.law", "teach") && desk.findIn("pack-lib.none", "teach"); }));

    // A pack with no phrasebook: the note and its hint alone, the hint inside the note.
    ASSERT_TRUE(desk.click(desk.findIn("pack-lib.none", "teach")));
    ASSERT_TRUE(desk.waitFor([&] { return desk.visible("install-banner"); }));
    EXPECT_FALSE(desk.findIn("install-banner", "kit-offer")->isVisible());
    QQuickItem* hint = desk.findIn("install-banner", "install-hint");
    ASSERT_TRUE(hint && hint->isVisible());
    QQuickItem* banner = desk.find("install-banner");
    const double hintBottom = hint->mapToItem(banner, QPointF(0, hint->height())).y();
    EXPECT_GT(banner->height(), hintBottom);
    EXPECT_LT(banner->height(), hintBottom + 20);

    ASSERT_TRUE(desk.click(desk.findIn("pack-lib.law", "teach")));
    ASSERT_TRUE(desk.waitFor([&] { return desk.learned("lib.law") && desk.findIn("install-banner", "kit-offer")->isVisible(); }));
    QQuickItem* offer = desk.findIn("install-banner", "kit-offer");
    EXPECT_EQ(textOf(kittest::Scene::find(offer, "kit-offer-text")),
              "The Law phrasebook goes with it. Switch it on while you write in its field.");
    EXPECT_GT(desk.find("install-banner")->height(), 44 + offer->height());
    const auto notice = desk.model->installNotice;
    ASSERT_TRUE(notice);
    EXPECT_EQ(notice->id, "lib.law");

    ASSERT_TRUE(desk.click(kittest::Scene::find(offer, "use-switch")));
    EXPECT_TRUE(desk.model->installing.count("book.law"));
    EXPECT_EQ(textOf(kittest::Scene::find(offer, "use-label")), "Getting\u2026");
    ASSERT_TRUE(desk.waitFor([&] { return desk.inUse("book.law") && desk.model->installing.empty(); }));
    EXPECT_EQ(desk.model->installNotice, notice);  // no note of its own
    ASSERT_TRUE(desk.waitFor([&] { return textOf(kittest::Scene::find(offer, "use-label")) == "In use"; }));
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// A learned pack's page: "Goes with" its phrasebook, read for its field of words, "See its words"
// on its page in Add-ons, and the switch, whose install gets a note.
TEST(KitPhrasebook, ALearnedPacksPageShowsThePhrasebookThatGoesWithIt) {
    kittest::Messages messages;
    BookDesk desk;
    desk.model->templates().install(librarytest::packOf({"lib.law", {}, {"l1"}, std::nullopt}).encoded(), TemplateSource::library, {});
    desk.model->templates().install(librarytest::packOf({"lib.none", {}, {"n1"}, std::nullopt}).encoded(), TemplateSource::library, {});
    ASSERT_TRUE(desk.waitFor([&] { return desk.learned("lib.law") && desk.learned("lib.none"); }));

    // A pack with no phrasebook: no group.
    desk.openLibrary({TemplateScope::Kind::pack, "lib.none"});
    ASSERT_TRUE(desk.waitFor([&] { return desk.visible("pack-cards"); }));
    EXPECT_FALSE(desk.visible("pack-kit"));

    desk.go({TemplateScope::Kind::pack, "lib.law"});
    ASSERT_TRUE(desk.waitFor([&] { return desk.visible("pack-kit"); }));
    QQuickItem* row = desk.findIn("pack-kit", "kit-phrasebook");
    ASSERT_TRUE(row);
    EXPECT_EQ(row->property("title").toString(), "The Law phrasebook");
    // Its package is read for the field of words.
    ASSERT_TRUE(desk.waitFor([&] { return row->property("detail").toString().contains("the words of law"); }));
    EXPECT_EQ(desk.server.requestCount("/" + ExtensionRegistry::packagePrefix(Shelf::phrases, Source::library) + "book.law.json"), 1u);
    // Above the pack's cards.
    EXPECT_LT(desk.find("pack-kit")->mapToScene({0, 0}).y(), desk.find("own-grid")->mapToScene({0, 0}).y());

    // Switched on here: installed with a note of its own, then in use.
    ASSERT_TRUE(desk.click(kittest::Scene::find(row, "use-switch")));
    ASSERT_TRUE(desk.waitFor([&] { return desk.inUse("book.law") && desk.model->installing.empty(); }));
    ASSERT_TRUE(desk.model->installNotice);
    EXPECT_EQ(desk.model->installNotice->id, "book.law");

    // "See its words": the phrasebook's page in Add-ons.
    ASSERT_TRUE(desk.click(kittest::Scene::find(row, "kit-words")));
    EXPECT_EQ(desk.model->tab(), MainTab::addOns);
    auto* page = desk.window->routes()->model<PhrasebooksPageModel>("phrasebooksPage");
    ASSERT_TRUE(desk.waitFor([&] {
        page = desk.window->routes()->model<PhrasebooksPageModel>("phrasebooksPage");
        return page && page->openID() == "book.law";
    }));
    // Back to the lists: a page model made afresh shows the lists, not that phrasebook again.
    page->setOpenID("");
    EXPECT_EQ(PhrasebooksPageModel(*desk.model).openID(), "");
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

// A phrasebook's card on the Phrasebooks page links to the first pack that goes with it; one the
// library lists opens the library headed by the phrasebook.
TEST(KitPhrasebook, APhrasebooksCardLinksToItsPack) {
    kittest::Messages messages;
    BookDesk desk;
    desk.installBook("book.tax", "Tax", true);
    desk.window = std::make_unique<MainWindow>(*desk.model);
    desk.window->open();
    desk.quick = qobject_cast<QQuickWindow*>(desk.window->window());
    desk.quick->resize(1100, 1100);  // both sections in view
    desk.model->show(Destination{MainTab::addOns, {}, AddOnsSection::phrasebooks, {}});
    ASSERT_TRUE(desk.waitFor([&] { return desk.find("phrase-card-book.law") && desk.find("phrase-card-book.tax"); }));
    QQuickItem* link = desk.findIn("phrase-card-book.law", "kit-link");
    ASSERT_TRUE(desk.waitFor([&] { return link->isVisible(); }));
    EXPECT_EQ(textOf(kittest::Scene::find(link, "kit-link-name")), "lib.law pack");
    QQuickItem* seeAll = desk.findIn("phrase-card-book.law", "see-all");
    EXPECT_LE(link->mapToScene({link->width(), 0}).x(), seeAll->mapToScene({0, 0}).x());
    // A phrasebook no pack goes with: no link.
    ASSERT_TRUE(desk.findIn("phrase-card-book.tax", "kit-link"));
    EXPECT_FALSE(desk.findIn("phrase-card-book.tax", "kit-link")->isVisible());

    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();

    // Pressed as the keyboard and assistive tools press it.
    QMetaObject::invokeMethod(link, "activate");
    kittest::settle(5);
    ASSERT_TRUE(desk.model->libraryLink);
    EXPECT_EQ(*desk.model->libraryLink, (LibraryLink{LibraryLink::Shelf::templatePacks, "lib.law", std::nullopt}));
    EXPECT_EQ(desk.model->libraryLinkFrom, "the Law phrasebook");
    EXPECT_EQ(desk.model->tab(), MainTab::templates);
}

// The offer and the group on a page's backdrop, the phrasebook in use and not, light and dark
// (MOXEL_UPDATE_REFERENCES=1 writes them afresh, to be looked at).
TEST(KitPhrasebook, TheKitViewsLookAsReviewedLightAndDark) {
    kittest::Messages messages;
    BookDesk desk;
    desk.installBook("book.med", "Medicine", true);
    KitLinks links(*desk.model);
    kittest::useLook(0, true);  // switches at rest, not moving
    kittest::Scene s(QByteArray("import \"qrc:/ambermoxel/LibraryBrowser/qml\"\n"
                                "Rectangle { width: 680; height: 300; color: Colours.pageBehind\n"
                                "  Column { x: 20; y: 20; width: 640; spacing: 20\n"
                                "    KitPhrasebookGroup { objectName: \"group\"; packID: \"lib.law\" }\n"
                                "    Rectangle { width: 520; height: offer.implicitHeight + 12; radius: 12; color: Colours.successTint(0.1, Colours.look)\n"
                                "      KitOffer { id: offer; objectName: \"offer\"; x: 14; width: 492; packID: \"lib.med\" }\n"
                                "    }\n"
                                "  }\n"
                                "}\n"),
                     QSize(680, 300));
    ASSERT_TRUE(s.errors.isEmpty()) << s.errors.toStdString();
    QQuickItem* group = s.find("group");
    QQuickItem* offer = s.find("offer");
    ASSERT_TRUE(group && offer);
    group->setProperty("kit", QVariant::fromValue<QObject*>(&links));
    offer->setProperty("kit", QVariant::fromValue<QObject*>(&links));
    ASSERT_TRUE(desk.waitFor([&] {
        return kittest::Scene::find(group, "kit-phrasebook")->property("detail").toString().contains("the words of law");
    })) << kittest::Scene::find(group, "kit-phrasebook")->property("detail").toString().toStdString();
    kittest::settle(10);
    EXPECT_TRUE(group->isVisible());
    EXPECT_TRUE(offer->isVisible());
    for (bool dark : {false, true}) {
        kittest::useLook(dark ? 1 : 0, true);
        kittest::settle(20);
        const QString path = QString(MOXEL_TEMPLATELIBRARY_REFERENCES) + QString("/kit-phrasebook-%1.png").arg(dark ? "dark" : "light");
        QDir().mkpath(QString(MOXEL_TEMPLATELIBRARY_REFERENCES));
        EXPECT_TRUE(testing::looksAsReviewed(s.window->grabWindow(), path)) << path.toStdString();
    }
    kittest::useLook(0);
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

}  // namespace
}  // namespace moxel
