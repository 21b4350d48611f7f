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
