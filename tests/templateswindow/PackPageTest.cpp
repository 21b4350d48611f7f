// A learned pack's page in the real main window over a real app model that reads a signed shelf
// from the library stand-in: the library's newer version offered by the what's-new pill, learned
// from it (the same templates of a pack learned in part, the whole of a pack learned whole), and
// the install banner that tells of it on the pack's page.
#include <gtest/gtest.h>

#include "templatelibrary/LibraryDesk.h"
#include "TemplateStore/TemplateStore.h"

namespace moxel {
namespace {

using librarytest::Desk;
using librarytest::ShelfPack;
using librarytest::textOf;

// The pack at `version`, its texts marked with that version.
TemplatePack packAt(const ShelfPack& p, const std::string& version) {
    TemplatePack pack = librarytest::packOf(p);
    pack.version = version;
    for (auto& t : pack.templates) t.text = t.text + " (" + version + ")";
    return pack;
}

// The shelf's signed index and packs, every pack at `version`.
void serveAt(Desk& desk, const std::vector<ShelfPack>& shelf, const std::string& version) {
    using namespace librarytest;
    std::vector<nlohmann::json> listed;
    for (const auto& p : shelf) {
        const std::string bytes = packAt(p, version).encoded();
        const std::string path = ExtensionRegistry::packagePrefix(Shelf::templates, Source::library) + p.id + ".json";
        auto item = test::listed(p.id, path, ExtensionRegistry::sha256(bytes), version);
        item["name"] = p.id + " pack";
        item["tags"] = p.tags;
        listed.push_back(item);
        desk.server.serve("/" + path, {.body = bytes});
    }
    nlohmann::json document = test::indexDocument("library", ExtensionRegistry::rawValue(Shelf::templates),
                                                  "2026-10-26T12:00:00Z", listed);
    desk.server.serve("/" + ExtensionRegistry::indexPath(Shelf::templates, Source::library),
                      {.body = test::envelopeSignedByOpenSSL(desk.libraryKey, desk.keys.path(), document.dump())});
}

const TemplatePack* packOf(Desk& desk, const std::string& id) {
    for (const auto& p : desk.model->templates().packs())
        if (p.id == id) return &p;
    return nullptr;
}

TEST(TemplatesPackPage, TheLibrarysNewerVersionIsLearnedFromItsPillAndTheBannerTellsOfIt) {
    kittest::Messages messages;
    const ShelfPack sales{"lib.sales", {"sales"}, {"intro", "thx", "bye", "later"}, std::nullopt};
    const ShelfPack hr{"lib.hr", {"hr"}, {"leave", "sick"}, std::nullopt};
    const ShelfPack hrNewer{"lib.hr", {"hr"}, {"leave", "sick", "remote"}, std::nullopt};
    Desk desk({});
    serveAt(desk, {sales, hrNewer}, "1.1.0");
    // Version 1.0.0 learned: two of the sales pack's four templates, the whole of the hr pack.
    TemplateStore& store = desk.model->templates();
    store.install(packAt(sales, "1.0.0").encoded(), TemplateSource::library,
                  {TemplateStore::PartKind::templates, {librarytest::templateID("lib.sales", 0), librarytest::templateID("lib.sales", 2)}});
    store.install(packAt(hr, "1.0.0").encoded(), TemplateSource::library, {});

    desk.openLibrary({TemplateScope::Kind::pack, "lib.sales"});
    ASSERT_TRUE(desk.visible("pack-cards"));
    EXPECT_EQ(textOf(desk.find("page-count")), QString::fromUtf8("2 of 4 templates \u00B7 version 1.0.0"));
    // The library not read yet: no pill, and no banner without a notice.
    ASSERT_TRUE(desk.model->extensions().catalog().templates().empty());
    EXPECT_FALSE(desk.visible("pack-whats-new"));
    EXPECT_FALSE(desk.visible("install-banner"));

    // Read: the pill offers the newer version, and the sidebar marks both packs with news.
    auto news = [&](const char* pack) {
        QQuickItem* tag = desk.findIn(QString("place pack ") + pack, "row-news");
        return tag && tag->isVisible();
    };
    ASSERT_TRUE(desk.find("place pack lib.hr"));
    EXPECT_FALSE(news("lib.hr"));
    desk.model->extensions().catalog().refresh([] {});
    ASSERT_TRUE(desk.waitFor([&] { return desk.visible("pack-whats-new"); }));
    EXPECT_TRUE(news("lib.sales"));
    EXPECT_TRUE(news("lib.hr"));
    EXPECT_EQ(textOf(desk.findIn("pack-whats-new", "whats-new-text")), QString::fromUtf8("Learn what\u2019s new \u00B7 1.1.0"));
    // While that version is being learned the pill stays, disabled.
    desk.model->learningPacks.insert("lib.sales");
    emit desk.library().changed();
    EXPECT_TRUE(desk.visible("pack-whats-new"));
    EXPECT_FALSE(desk.find("pack-whats-new")->isEnabled());
    desk.model->learningPacks.clear();
    emit desk.library().changed();
    ASSERT_TRUE(desk.find("pack-whats-new")->isEnabled());

    // Learned in part: the same two templates in their new words, still a part of four.
    ASSERT_TRUE(desk.click("pack-whats-new"));
    ASSERT_TRUE(desk.waitFor([&] { return packOf(desk, "lib.sales")->version == "1.1.0" && desk.model->learningPacks.empty(); }))
        << desk.model->errorMessage().value_or("");
    const TemplatePack* learned = packOf(desk, "lib.sales");
    ASSERT_EQ(learned->templates.size(), 2u);
    EXPECT_EQ(learned->templates[0].trigger, "intro");
    EXPECT_EQ(learned->templates[1].trigger, "bye");
    EXPECT_EQ(learned->templates[1].text, "Text of bye (1.1.0)");
    EXPECT_EQ(store.partial().at("lib.sales"), 4);
    ASSERT_TRUE(desk.waitFor([&] { return !desk.visible("pack-whats-new"); }));
    EXPECT_EQ(textOf(desk.find("page-count")), QString::fromUtf8("2 of 4 templates \u00B7 version 1.1.0"));
    // The banner tells of it on the pack's page; its dismiss button ends the notice.
    ASSERT_TRUE(desk.waitFor([&] { return desk.visible("install-banner"); }));
    EXPECT_EQ(textOf(desk.findIn("install-banner", "banner-title")), QString::fromUtf8("Moxel learned what\u2019s new in lib.sales pack"));
    EXPECT_FALSE(desk.findIn("install-banner", "banner-open")->isVisible());
    ASSERT_TRUE(desk.click(desk.findIn("install-banner", "banner-dismiss")));
    EXPECT_FALSE(desk.model->installNotice.has_value());
    EXPECT_FALSE(desk.visible("install-banner"));

    // Learned whole: the whole of the newer version.
    desk.openLibrary({TemplateScope::Kind::pack, "lib.hr"});
    ASSERT_TRUE(desk.waitFor([&] { return desk.visible("pack-whats-new"); }));
    EXPECT_EQ(textOf(desk.find("page-count")), QString::fromUtf8("2 templates \u00B7 version 1.0.0"));
    ASSERT_TRUE(desk.click("pack-whats-new"));
    ASSERT_TRUE(desk.waitFor([&] { return packOf(desk, "lib.hr")->version == "1.1.0" && desk.model->learningPacks.empty(); }));
    EXPECT_EQ(packOf(desk, "lib.hr")->templates.size(), 3u);
    EXPECT_FALSE(store.partial().count("lib.hr"));
    ASSERT_TRUE(desk.waitFor([&] { return desk.visible("install-banner") && !desk.visible("pack-whats-new"); }));
    EXPECT_EQ(textOf(desk.find("page-count")), QString::fromUtf8("3 templates \u00B7 version 1.1.0"));
    EXPECT_EQ(textOf(desk.findIn("install-banner", "banner-title")), QString::fromUtf8("Moxel learned what\u2019s new in lib.hr pack"));

    // Another pack's page shows no banner for it, and turning away from the page ends the notice.
    desk.openLibrary({TemplateScope::Kind::pack, "lib.sales"});
    EXPECT_FALSE(desk.visible("install-banner"));
    EXPECT_FALSE(desk.model->installNotice.has_value());
    // So does closing the page for another place.
    InstallNotice notice{"lib.sales", "lib.sales pack", true};
    notice.shelf = LibraryLink::Shelf::templatePacks;
    desk.model->installNotice = notice;
    emit desk.library().changed();
    ASSERT_TRUE(desk.waitFor([&] { return desk.visible("install-banner"); }));
    desk.openLibrary({TemplateScope::Kind::all, ""});
    EXPECT_FALSE(desk.model->installNotice.has_value());
    EXPECT_TRUE(kittest::warnings(messages).isEmpty()) << kittest::warnings(messages).join("\n").toStdString();
}

}  // namespace
}  // namespace moxel
