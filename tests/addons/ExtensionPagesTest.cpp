// Where the user is among the add-on pages: equal values tell no observer, a new phrasebook page
// empties its search, and showing the Add-ons tab at a named section closes the open pages
// while showing it without one keeps them.
#include <gtest/gtest.h>


#include "App/AppModel.h"
#include "AppState/ExtensionPages.h"
#include "Platform/MemoryPreferences.h"
#include "Shell/Composition/DesktopServices.h"
#include "kit/KitScene.h"
#include "Inference/InferenceCenter.h"
#include "App/AppModelOptions.h"

namespace moxel {
namespace {

TEST(ExtensionPages, EqualValuesTellNoObserver) {
    ExtensionPages pages;
    int shown = 0, query = 0;
    QObject::connect(&pages, &ExtensionPages::pageShownChanged, [&] { ++shown; });
    QObject::connect(&pages, &ExtensionPages::queryChanged, [&] { ++query; });
    pages.setPageShown(std::string("community.date"));
    pages.setPageShown(std::string("community.date"));
    EXPECT_EQ(shown, 1);
    pages.setPageShown(std::nullopt);
    pages.setPageShown(std::nullopt);
    EXPECT_EQ(shown, 2);
    // An empty id is an open page.
    pages.setPageShown(std::string());
    EXPECT_TRUE(pages.pageOpen());
    EXPECT_EQ(shown, 3);

    const std::string longText(5000, 'x');
    pages.setQuery(longText);
    pages.setQuery(longText);
    EXPECT_EQ(query, 1);
}

// Texts that differ in bytes but are canonically the same (a composed and a decomposed accent,
// combining marks in another order) are equal values: the new bytes are kept, no observer is told.
// Only canonical forms match: a ligature and its letters are different texts.
TEST(ExtensionPages, CanonicallyEqualTextsTellNoObserver) {
    const std::string composed = "caf\xC3\xA9";       // café, é as one code point
    const std::string decomposed = "cafe\xCC\x81";    // café, e + combining acute
    const std::string dotsAboveBelow = "q\xCC\x87\xCC\xA3";
    const std::string dotsBelowAbove = "q\xCC\xA3\xCC\x87";
    const std::string ligature = "\xEF\xAC\x81le";   // ﬁle
    const std::string letters = "file";
    const std::string longComposed = std::string(4000, 'x') + composed;
    const std::string longDecomposed = std::string(4000, 'x') + decomposed;

    using Set = void (*)(ExtensionPages&, const std::string&);
    using Get = std::string (*)(const ExtensionPages&);
    struct Field {
        const char* name;
        Set set;
        Get get;
        void (ExtensionPages::*changed)();
    };
    const Field fields[] = {
        {"pageShown", [](ExtensionPages& p, const std::string& v) { p.setPageShown(v); },
         [](const ExtensionPages& p) { return p.pageShown().value_or("<absent>"); },
         &ExtensionPages::pageShownChanged},
        {"spotlit", [](ExtensionPages& p, const std::string& v) { p.setSpotlit(v); },
         [](const ExtensionPages& p) { return p.spotlit().value_or("<absent>"); },
         &ExtensionPages::spotlitChanged},
        {"phrasePage", [](ExtensionPages& p, const std::string& v) { p.setPhrasePage(v); },
         [](const ExtensionPages& p) { return p.phrasePage().value_or("<absent>"); },
         &ExtensionPages::phrasePageChanged},
        {"phraseFind", [](ExtensionPages& p, const std::string& v) { p.setPhraseFind(v); },
         [](const ExtensionPages& p) { return p.phraseFind(); }, &ExtensionPages::phraseFindChanged},
        {"query", [](ExtensionPages& p, const std::string& v) { p.setQuery(v); },
         [](const ExtensionPages& p) { return p.query(); }, &ExtensionPages::queryChanged},
        {"phraseQuery", [](ExtensionPages& p, const std::string& v) { p.setPhraseQuery(v); },
         [](const ExtensionPages& p) { return p.phraseQuery(); }, &ExtensionPages::phraseQueryChanged},
    };
    struct Row {
        const char* what;
        const std::string& stored;
        const std::string& next;
        bool tells;
    };
    const Row rows[] = {
        {"composed, then decomposed", composed, decomposed, false},
        {"decomposed, then composed", decomposed, composed, false},
        {"combining marks reordered", dotsAboveBelow, dotsBelowAbove, false},
        {"long text, decomposed at its end", longComposed, longDecomposed, false},
        {"a ligature and its letters", ligature, letters, true},
        {"another word", composed, letters, true},
    };
    for (const auto& field : fields) {
        for (const auto& row : rows) {
            SCOPED_TRACE(std::string(field.name) + ": " + row.what);
            ExtensionPages pages;
            const bool phrasebook = std::string(field.name) == "phrasePage";
            field.set(pages, row.stored);
            if (phrasebook) pages.setPhraseFind("tort");
            int told = 0;
            QObject::connect(&pages, field.changed, [&] { ++told; });
            field.set(pages, row.next);
            EXPECT_EQ(told, row.tells ? 1 : 0);
            EXPECT_EQ(field.get(pages), row.next) << "the new value is stored either way";
            if (phrasebook) {
                EXPECT_EQ(pages.phraseFind(), row.tells ? "" : "tort")
                    << "the same phrasebook keeps its search";
            }
        }
    }
}

TEST(ExtensionPages, ANewPhrasebookPageEmptiesItsSearch) {
    ExtensionPages pages;
    int find = 0;
    QObject::connect(&pages, &ExtensionPages::phraseFindChanged, [&] { ++find; });
    pages.setPhrasePage(std::nullopt);
    EXPECT_EQ(find, 0);
    pages.setPhrasePage(std::string("law"));
    pages.setPhraseFind("tort");
    pages.setPhrasePage(std::string("law"));
    EXPECT_EQ(pages.phraseFind(), "tort") << "the open phrasebook keeps its search";
    pages.setPhrasePage(std::string("medicine"));
    EXPECT_EQ(pages.phraseFind(), "");
    pages.setPhraseFind("dose");
    pages.setPhrasePage(std::nullopt);
    EXPECT_EQ(pages.phraseFind(), "");
}

TEST(ExtensionPages, TheAppModelsRoutesOpenAndClosePages) {
    kittest::kitApp();
    AppModelOptions options;
    options.preferences = std::make_shared<MemoryPreferences>();
    options.runningUnderTests = true;
    addDesktopServices(options);
    AppModel model(std::move(options));
    auto& pages = ExtensionPages::of(model);

    // Home's finder: the tab without a section, then the page.
    model.show(Destination{MainTab::addOns, {}, {}, {}});
    emit model.extensionPageWanted("community.date");
    EXPECT_EQ(pages.pageShown(), std::optional<std::string>("community.date"));
    pages.setPhrasePage(std::string("law"));
    model.show(Destination{MainTab::addOns, {}, {}, {}});
    EXPECT_TRUE(pages.pageShown().has_value()) << "no section named: the pages stay";
    EXPECT_TRUE(pages.phrasePage().has_value());

    model.show(Destination{MainTab::addOns, {}, AddOnsSection::extensions, {}});
    EXPECT_FALSE(pages.pageShown().has_value());
    EXPECT_FALSE(pages.phrasePage().has_value());

    // A pending library link to an extension opens its page.
    model.libraryLink = LibraryLink{LibraryLink::Shelf::extensions, "community.money"};
    EXPECT_TRUE(model.openLinkedPage());
    EXPECT_EQ(pages.pageShown(), std::optional<std::string>("community.money"));
    model.inference().stop();
}

}  // namespace
}  // namespace moxel
