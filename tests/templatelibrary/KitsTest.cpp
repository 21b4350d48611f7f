// Kits over a real app model and the library stand-in's signed shelf: which phrasebook goes with a
// pack (the learned pack's own field first), the packs of a phrasebook in name order, opening a
// pack from its phrasebook, and the sentence of how a phrasebook helps.
#include <gtest/gtest.h>

#include "LibraryBrowser/KitLinks.h"
#include "LibraryBrowser/Kits.h"
#include "LibraryDesk.h"
#include "TemplateStore/TemplateStore.h"

namespace moxel {
namespace {

using librarytest::Desk;
using librarytest::ShelfPack;
using librarytest::Shelf;
using librarytest::Source;

struct KitDesk : Desk {
    KitDesk()
        : Desk({{"lib.both", {}, {"b1"}, "book.b"},
                {"lib.plain", {}, {"p1"}, "book.b"},
                {"lib.law10", {}, {"l10"}, "book.law"},
                {"lib.law9", {}, {"l9"}, "book.law"},
                {"lib.none", {}, {"n1"}, std::nullopt}}) {
        bool ended = false;
        model->extensions().catalog().refresh([&] { ended = true; });
        waitFor([&] { return ended; });
    }
    void learn(ShelfPack p, std::optional<std::string> name = std::nullopt) {
        TemplatePack pack = librarytest::packOf(p);
        pack.phrasebook = p.phrasebook;
        if (name) pack.name = *name;
        model->templates().install(pack.encoded(), TemplateSource::library, {});
    }
    std::vector<std::string> ids(const std::string& book) {
        std::vector<std::string> out;
        for (const auto& p : Kits::packs(book, *model)) out.push_back(p.id + (p.known ? "+" : ""));
        return out;
    }
};

TEST(Kits, TheLearnedPacksOwnPhrasebookWinsOverItsLibraryEntry) {
    KitDesk desk;
    ASSERT_EQ(desk.model->extensions().catalog().templates().size(), 5u);
    EXPECT_EQ(Kits::phrasebookID("lib.both", *desk.model), "book.b");
    desk.learn({"lib.both", {}, {"b1"}, "book.a"});  // its own file names A, its entry B
    desk.learn({"lib.plain", {}, {"p1"}, std::nullopt});  // names none: its entry's B
    EXPECT_EQ(Kits::phrasebookID("lib.both", *desk.model), "book.a");
    EXPECT_EQ(Kits::phrasebookID("lib.plain", *desk.model), "book.b");
    EXPECT_EQ(Kits::phrasebookID("lib.none", *desk.model), std::nullopt);
    EXPECT_EQ(desk.ids("book.a"), std::vector<std::string>{"lib.both+"});
    EXPECT_EQ(desk.ids("book.b"), std::vector<std::string>{"lib.plain+"});  // the learned pack's entry is never listed
    // A phrasebook neither installed nor listed gives the pack no phrasebook.
    EXPECT_EQ(Kits::phrasebookName("lib.both", *desk.model), std::nullopt);
}

TEST(Kits, PacksSortByNameWithNumbersByValueAndLearnedFirstAmongEquals) {
    KitDesk desk;
    auto packs = Kits::packs("book.law", *desk.model);
    ASSERT_EQ(packs.size(), 2u);
    EXPECT_EQ(packs[0].id, "lib.law9");  // "lib.law9 pack" before "lib.law10 pack"
    EXPECT_FALSE(packs[0].known);
    ASSERT_TRUE(packs[0].entry);
    EXPECT_EQ(packs[0].entry->id, "lib.law9");

    // A learned pack with the same name as a library pack comes first.
    desk.learn({"file.law", {}, {"x"}, "book.law"}, "lib.law9 pack");
    packs = Kits::packs("book.law", *desk.model);
    ASSERT_EQ(packs.size(), 3u);
    EXPECT_EQ(packs[0].id, "file.law");
    EXPECT_TRUE(packs[0].known);
    EXPECT_FALSE(packs[0].entry);  // the library does not list it
    EXPECT_EQ(packs[1].id, "lib.law9");
}

TEST(Kits, OpeningAPackGoesToItsPageOrHeadsTheLibraryWithThePhrasebook) {
    KitDesk desk;
    desk.learn({"lib.law10", {}, {"l10"}, "book.law"});
    desk.model->templates().setQuery("something");
    KitLinks links(*desk.model);
    links.open("lib.law10", "book.law", "Law");
    EXPECT_EQ(desk.model->templates().query(), "");
    EXPECT_EQ(desk.model->templatesRoute.scope, (TemplateScope{TemplateScope::Kind::pack, "lib.law10"}));

    links.open("lib.law9", "book.law", "Law");
    ASSERT_TRUE(desk.model->libraryLink);
    EXPECT_EQ(*desk.model->libraryLink, (LibraryLink{LibraryLink::Shelf::templatePacks, "lib.law9", std::nullopt}));
    EXPECT_EQ(desk.model->libraryLinkFrom, "the Law phrasebook");
    EXPECT_EQ(desk.model->templatesRoute.scope.kind, TemplateScope::Kind::library);

    // Before onboarding is done the link only waits.
    desk.model->setOnboardingComplete(false);
    desk.model->libraryLink.reset();
    desk.learn({"lib.law9", {}, {"l9"}, "book.law"});
    desk.model->templates().remove("lib.law9");
    desk.go(TemplateScope{TemplateScope::Kind::all, ""});
    links.open("lib.law9", "book.law", "Law");
    EXPECT_TRUE(desk.model->libraryLink);
    EXPECT_EQ(desk.model->templatesRoute.scope, (TemplateScope{TemplateScope::Kind::all, ""}));

    // A pack the library does not list is not taught from a kit.
    desk.learn({"file.law", {}, {"x"}, "book.law"});
    links.teach("file.law", "book.law");
    EXPECT_TRUE(desk.model->learningPacks.empty());
    links.teach("lib.law9", "book.law");
    EXPECT_EQ(desk.model->learningPacks, std::set<std::string>{"lib.law9"});
    ASSERT_TRUE(desk.waitFor([&] { return desk.learned("lib.law9") && desk.model->learningPacks.empty(); }));
    EXPECT_EQ(links.packs("book.law").size(), 3u);
    EXPECT_EQ(links.packs("book.law")[1].toMap().value("state").toString(), "knows");
}

// The pack card names the phrasebook the library lists for the pack until the pack is learned.
TEST(Kits, ThePackCardNamesItsPhrasebookUntilThePackIsLearned) {
    Desk desk({{"lib.law9", {}, {"l9"}, "book.law"}, {"lib.none", {}, {"n1"}, std::nullopt}});
    auto item = test::listed("book.law", ExtensionRegistry::packagePrefix(Shelf::phrases, Source::library) + "book.law.json");
    item["name"] = "Law";
    nlohmann::json document =
        test::indexDocument("library", ExtensionRegistry::rawValue(Shelf::phrases), "2026-10-26T12:00:00Z", {item});
    desk.server.serve("/" + ExtensionRegistry::indexPath(Shelf::phrases, Source::library),
                      {.body = test::envelopeSignedByOpenSSL(desk.libraryKey, desk.keys.path(), document.dump())});
    desk.openLibrary();
    ASSERT_TRUE(desk.waitFor([&] { return desk.cardCount() == 2 && !desk.model->extensions().catalog().phrases().empty(); }));
    auto card = [&](const std::string& id) {
        for (const auto& e : desk.model->extensions().catalog().templates())
            if (e.id == id) return desk.library().card(e, false);
        return QVariantMap{};
    };
    EXPECT_EQ(card("lib.law9").value("phrasebook").toString(), "Law");
    EXPECT_EQ(card("lib.none").value("phrasebook").toString(), "");
    ASSERT_TRUE(desk.waitFor([&] { QQuickItem* chip = desk.findIn("pack-lib.law9", "phrasebook-chip"); return chip && chip->isVisible(); }));
    EXPECT_FALSE(desk.findIn("pack-lib.none", "phrasebook-chip")->isVisible());

    desk.model->templates().install(librarytest::packOf({"lib.law9", {}, {"l9"}, std::nullopt}).encoded(), TemplateSource::library, {});
    EXPECT_EQ(card("lib.law9").value("phrasebook").toString(), "");  // learned: no chip
    EXPECT_EQ(card("lib.law9").value("state").toString(), "knows");
}

// The group and the card's link follow the phrasebook they are given, also after the kit has
// changed under them.
TEST(Kits, PackViewsFollowTheirPhrasebookAfterTheKitChanges) {
    kittest::Messages messages;
    KitDesk desk;
    KitLinks links(*desk.model);
    for (const char* view : {"KitPackGroup", "KitPackLink"}) {
        SCOPED_TRACE(view);
        kittest::Scene s(QByteArray("import \"qrc:/ambermoxel/LibraryBrowser/qml\"\n"
                                    "Item { width: 680; height: 300\n  ") +
                             view + " { objectName: \"view\"; phrasebookID: \"book.law\"; phrasebook: \"Law\" }\n}\n",
                         QSize(680, 300));
        ASSERT_TRUE(s.errors.isEmpty()) << s.errors.toStdString();
        QQuickItem* item = s.find("view");
        ASSERT_TRUE(item);
        item->setProperty("kit", QVariant::fromValue<QObject*>(&links));
        auto packs = [&] {
            QStringList ids;
            for (const QVariant& pack : item->property("packs").toList()) ids << pack.toMap().value("id").toString();
            return ids.join(",").toStdString();
        };
        EXPECT_EQ(packs(), "lib.law9,lib.law10");
        emit links.changed();  // the kit changes
        kittest::settle();
        EXPECT_EQ(packs(), "lib.law9,lib.law10");
        item->setProperty("phrasebookID", "book.b");
        EXPECT_EQ(packs(), "lib.both,lib.plain");
    }
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

TEST(Kits, HowAPhrasebookHelps) {
    EXPECT_EQ(Kits::helps(std::nullopt),
              "While it\u2019s in use, Moxel\u2019s suggestions use its words where they fit, in what you write between templates.");
    EXPECT_EQ(Kits::helps("Medicine"),
              "While it\u2019s in use, Moxel\u2019s suggestions use the words of medicine where they fit, in what you write between templates.");
    EXPECT_EQ(Kits::helps("HR law"),
              "While it\u2019s in use, Moxel\u2019s suggestions use the words of HR law where they fit, in what you write between templates.");
}

}  // namespace
}  // namespace moxel
