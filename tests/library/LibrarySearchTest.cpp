// Searching the library's template packs: search lines ranked by the narrowest text holding every
// word, the template search across packs and the pack search in shelf order; and the packs read
// for preview and search by the catalogue the real app model owns, from an HTTPS stand-in.
#include <gtest/gtest.h>

#include "App/AppModel.h"
#include "ExtensionStore/ExtensionServices.h"
#include "Library/LibraryCatalog.h"
#include "Library/LibrarySearch.h"
#include "Linux/CurlHTTPStreaming.h"
#include "Platform/Platform.h"
#include "Shell/Composition/DesktopServices.h"
#include "Text/SearchText.h"
#include "appmodel/AppModelFakes.h"
#include "library/LibraryFeeds.h"
#include "support/LibraryStandIn.h"

namespace moxel {
namespace {

using Shelf = ExtensionRegistry::Shelf;
using FeedSource = ExtensionRegistry::Source;

// Leaving out the category keeps it unset, so such a template can match by its trigger, title or
// text only.
Template packTemplate(const std::string& id, const std::string& trigger, const std::string& title, const std::string& text,
               std::optional<std::string> category = std::nullopt) {
    Template t;
    t.id = id;
    t.trigger = trigger;
    t.title = title;
    t.text = text;
    t.category = std::move(category);
    return t;
}

// The default description holds none of the words searched for below, so a pack made with it is
// found through its templates alone.
ExtensionRegistry::Entry packEntry(const std::string& id, const std::string& description = "Replies.") {
    ExtensionRegistry::Entry e;
    e.id = id;
    e.name = id + " name";
    e.description = description;
    return e;
}

// The order matters: in the team pack the weaker match for "late", c, stands before the better
// one, d, so a search that only kept this order would be noticed.
std::vector<SearchLine> lines() {
    return {
        SearchLine::of({"sales", "Sales", packTemplate("a", "invoice", "Late payment", "Your invoice is overdue.")}),
        SearchLine::of({"sales", "Sales", packTemplate("b", "remind", "Reminder", "About the bill.", "Late payment")}),
        SearchLine::of({"team", "Team", packTemplate("c", "thanks", "Thanks", "A late payment came in. Café?")}),
        SearchLine::of({"team", "Team", packTemplate("d", "late", "Late payment", "Sorry.")}),
    };
}

std::vector<std::string> templateIds(const std::vector<Template>& templates) {
    std::vector<std::string> out;
    for (const auto& t : templates) out.push_back(t.id);
    return out;
}

TEST(LibrarySearch, LinesRankByTheNarrowestTextHoldingEveryWord) {
    struct Case {
        std::string query;
        // Lower is better, and no value means that some word is missing, which is different from
        // rank 0.
        std::vector<std::optional<int>> ranks;  // of the four lines
    };
    const std::vector<Case> cases = {
        {"late payment", {0, 1, 2, 0}},           // called, named (category), full, called
        {"inv", {0, std::nullopt, std::nullopt, std::nullopt}},  // inside a longer word
        {"reminder about", {std::nullopt, 2, std::nullopt, std::nullopt}},  // title and text: only full holds both
        {"cafe", {std::nullopt, std::nullopt, 2, std::nullopt}},  // diacritics folded
        {"", {0, 0, 0, 0}},
    };
    auto all = lines();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        // The query is split into words once, and every line is ranked against the same words.
        auto words = SearchText::words(c.query, false);
        for (std::size_t i = 0; i < all.size(); ++i) EXPECT_EQ(all[i].rank(words), c.ranks[i]) << i;
    }
    // Words given directly, in capitals and with an accent, still match "Café", so matching does
    // not depend on the query having been folded beforehand.
    EXPECT_TRUE(all[2].item.matches({"CAFÉ", "late"}));
    EXPECT_FALSE(all[2].item.matches({"invoice"}));
    // The pack's id is part of the item's id, which keeps equal template ids in two packs apart.
    EXPECT_EQ(all[0].item.id(), "sales/a");
    EXPECT_EQ(libraryAccess(all[0].item, true), LibraryAccess::packTaken);
    EXPECT_EQ(libraryAccess(all[0].item, false), LibraryAccess::teach);
}

TEST(LibrarySearch, PacksKeepTheShelfOrderWithTheirTemplatesBestFirst) {
    auto all = lines();
    std::vector<ExtensionRegistry::Entry> shelf = {packEntry("sales"), packEntry("team"), packEntry("legal", "Late notices.")};
    // Every pack for no words.
    auto found = LibraryFind::packs("  ", shelf, all);
    // A query of blanks has no words and therefore filters nothing; even legal, which has no
    // search lines, is kept.
    ASSERT_EQ(found.size(), 3u);
    EXPECT_TRUE(found[2].templates.empty());
    // Sales comes first although team has a better template; legal by its description alone.
    found = LibraryFind::packs("late", shelf, all);
    ASSERT_EQ(found.size(), 3u);
    EXPECT_EQ(found[0].entry.id, "sales");
    EXPECT_EQ(templateIds(found[0].templates), (std::vector<std::string>{"a", "b"}));
    // Within a pack the rank decides: d has "late" in its trigger and title, rank 0, and c only in
    // its text, rank 2, so d moves ahead.
    EXPECT_EQ(templateIds(found[1].templates), (std::vector<std::string>{"d", "c"}));
    EXPECT_EQ(found[2].entry.id, "legal");
    EXPECT_TRUE(found[2].templates.empty());
    // A pack matching neither way is left out.
    found = LibraryFind::packs("invoice", shelf, all);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].entry.id, "sales");
}

// The catalogue of the real app model reads the template-pack shelf and its packs for search.
TEST(LibrarySearch, TheModelsCatalogueReadsPacksForSearch) {
    moxel::testing::DesktopFakes fakes;
    test::TemporaryFolder keys;
    test::FeedKey libraryKey = test::FeedKey::make(keys.path(), "library");
    test::LibraryStandIn server;
    // The transport and the base are shared by the whole process, so the old values are kept and
    // put back at the end for the tests that follow.
    auto previousHttp = Platform::http();
    const std::string previousBase = ExtensionRegistry::base();
    Platform::setHttp(std::make_shared<CurlHTTPStreaming>());
    ExtensionRegistry::setBase(server.base());

    // The pack is turned into text once, and that same string is both hashed for the index and
    // served. Serialising it twice would risk a checksum that does not fit the body.
    auto pack = [](const std::string& id, const std::string& version, nlohmann::json templates) {
        return nlohmann::json{{"schemaVersion", 2}, {"id", id},       {"name", id},          {"version", version},
                              {"author", "A"},      {"description", "d"}, {"templates", templates}}
            .dump();
    };
    const std::string sales =
        pack("sales.replies", "1.2.0",
             {{{"id", "00000000-0000-4000-8000-000000000001"}, {"trigger", "invoice"}, {"title", "Late payment"},
               {"text", "Your invoice is overdue."}},
              {{"id", "00000000-0000-4000-8000-000000000002"}, {"trigger", "thanks"}, {"text", "Thanks, the late payment came."}}});
    const std::string team =
        pack("team.notes", "1.0.0",
             {{{"id", "00000000-0000-4000-8000-000000000003"}, {"trigger", "late"}, {"title", "Late"}, {"text", "Sorry."}}});
    const std::string prefix = ExtensionRegistry::packagePrefix(Shelf::templates, FeedSource::library);
    // The checksum listed for broken.pack is that of the very body served, so the download matches
    // the index and it is the empty object's content that cannot be read as a pack.
    std::vector<nlohmann::json> listed = {
        test::listed("sales.replies", prefix + "sales.replies.json", ExtensionRegistry::sha256(sales), "1.2.0"),
        test::listed("team.notes", prefix + "team.notes.json", ExtensionRegistry::sha256(team), "1.0.0"),
        test::listed("broken.pack", prefix + "broken.pack.json", ExtensionRegistry::sha256("{}"), "1.0.0"),
    };
    server.serve("/" + prefix + "sales.replies.json", {.body = sales});
    server.serve("/" + prefix + "team.notes.json", {.body = team});
    server.serve("/" + prefix + "broken.pack.json", {.body = "{}"});
    nlohmann::json document = test::indexDocument("library", "templates", "2026-10-26", listed);
    server.serve("/" + ExtensionRegistry::indexPath(Shelf::templates, FeedSource::library),
                 {.body = test::envelopeSignedByOpenSSL(libraryKey, keys.path(), document.dump())});

    {
        // The model lives in this inner block so that it is gone before the shared transport and
        // base are put back. The storage folder is declared before the model and so outlives it.
        AppModelOptions options;
        options.preferences = std::make_shared<MemoryPreferences>();
        options.runningUnderTests = true;
        fakes.fill(options);
        test::TemporaryFolder storage;
        options.seams.storageRoot = storage.path();
        // The catalogue gets the public half of the key that signed the index above; with another
        // key the signature would not verify.
        options.seams.shelfKeys = {{FeedSource::library, libraryKey.publicKey}};
        addDesktopServices(options);
        AppModel model(std::move(options));
        LibraryCatalog& catalog = model.extensions().catalog();
        catalog.setSession(server.session());

        // The shelf is empty: the read refreshes it first, then reads every pack.
        bool ended = false;
        // The callback only sets a flag, and the loop below runs queued work by hand until it is
        // set.
        catalog.readForSearch([&] { ended = true; });
        while (!ended) fakes.queue->runNext();
        // The shelf lists three packs, the broken one included, while only the two that could be
        // read have previews.
        ASSERT_EQ(catalog.templates().size(), 3u);
        EXPECT_EQ(catalog.templatePreviews().size(), 2u);
        EXPECT_EQ(catalog.previewFailed(), (std::set<std::string>{"broken.pack"}));
        EXPECT_EQ(catalog.unreadPacks(), 1);
        EXPECT_FALSE(catalog.previewingAll());
        EXPECT_TRUE(catalog.templatePreviewLoading().empty());

        std::vector<std::string> found;
        for (const auto& item : catalog.templates(SearchText::words("late", false))) found.push_back(item.id());
        // Both first hits have "late" in the title, rank 0, and keep the shelf order, sales before
        // team. The last has it only in its text, rank 2, so it follows although its pack comes
        // first.
        EXPECT_EQ(found, (std::vector<std::string>{"sales.replies/00000000-0000-4000-8000-000000000001",
                                                   "team.notes/00000000-0000-4000-8000-000000000003",
                                                   "sales.replies/00000000-0000-4000-8000-000000000002"}));
        // No words give no templates here, unlike the pack search, which then keeps every pack.
        EXPECT_TRUE(catalog.templates({}).empty());
        EXPECT_EQ(catalog.searchableTemplates().size(), 3u);
        // The name comes from the signed index, "sales.replies name"; the pack file itself says
        // just "sales.replies".
        EXPECT_EQ(catalog.searchableTemplates()[0].packName, "sales.replies name");

        // Read again: only the failed pack, and a second read-all meanwhile starts nothing.
        server.clearRequests();
        int ends = 0;
        catalog.previewAllTemplates([&] { ++ends; });
        EXPECT_TRUE(catalog.previewingAll());
        // The call that starts nothing must still report its end: the loop below waits for two
        // callbacks.
        catalog.previewAllTemplates([&] { ++ends; });
        while (ends < 2) fakes.queue->runNext();
        // A single request also shows that the index and the two packs already read were not
        // fetched again.
        EXPECT_EQ(server.requests().size(), 1u);  // the failed one, whose bytes never verified
        EXPECT_EQ(catalog.unreadPacks(), 1);

        TemplatePack installed;
        installed.id = "sales.replies";
        installed.version = "1.1.0";
        // The installed pack is looked up on the shelf by its id: 1.1.0 is behind the listed
        // 1.2.0, while an equal version offers nothing.
        ASSERT_TRUE(catalog.newer(installed));
        EXPECT_EQ(catalog.newer(installed)->version, "1.2.0");
        installed.version = "1.2.0";
        EXPECT_FALSE(catalog.newer(installed));
    }
    Platform::setHttp(previousHttp);
    ExtensionRegistry::setBase(previousBase);
}

}  // namespace
}  // namespace moxel
