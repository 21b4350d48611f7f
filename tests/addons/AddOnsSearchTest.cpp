// The Add-ons search: its state (kinds, the setter rule, what counts as a search), and the
// results in the real main window over a real app model: built-in models matched on their name
// and tagline, library extensions as tiles with the link to the rest, installed phrasebooks as
// chips, the no-match lines per kind and the line of a library that cannot be reached; a broken
// extension's tile there unlearns it as on the Extensions page.
#include <gtest/gtest.h>

#include <QColor>
#include <QTest>
#include <filesystem>
#include <fstream>

#include "AddOns/AddOnsFind.h"
#include "AddOns/ModelSection.h"
#include "AppState/ExtensionPages.h"
#include "ExtensionStore/ExtensionStore.h"
#include "Inference/InferenceCenter.h"
#include "Library/LibraryCatalog.h"
#include "Kit/KitAppearance.h"
#include "addons/AddOnsRig.h"
#include "support/ImageDifference.h"
#include "support/SourceTree.h"
#include "App/AppModelOptions.h"

namespace moxel {
namespace {

using addonstest::eventually;
using addonstest::Rig;
using Kind = AddOnsFind::Kind;

TEST(AddOnsFindState, KindsAndTheSetterRule) {
    QObject owner;
    AddOnsFind& find = AddOnsFind::of(owner);
    EXPECT_EQ(&AddOnsFind::of(owner), &find) << "one search state per owner";
    for (Kind kind : {Kind::all, Kind::models, Kind::extensions, Kind::phrasebooks})
        EXPECT_EQ(AddOnsFind::kindNamed(AddOnsFind::rawValue(kind)), kind);
    for (const char* raw : {"models", "", "Model", "ALL"}) EXPECT_FALSE(AddOnsFind::kindNamed(raw)) << raw;

    int queries = 0;
    int kinds = 0;
    QObject::connect(&find, &AddOnsFind::queryChanged, [&] { ++queries; });
    QObject::connect(&find, &AddOnsFind::kindChanged, [&] { ++kinds; });
    find.setQuery(" \n\t ");
    EXPECT_FALSE(find.searching()) << "white space and line breaks are no search";
    find.setQuery(" \n\t ");
    find.setKind(Kind::all);
    find.setKindText("models");
    EXPECT_EQ(queries, 1);
    EXPECT_EQ(kinds, 0);
    find.setQuery("  law ");
    EXPECT_TRUE(find.searching());
    EXPECT_EQ(find.trimmed(), "law");
}

BuiltInModel writer(const std::string& id, const std::string& name, const std::string& summary,
                    BuiltInModel::Purpose purpose = BuiltInModel::Purpose::writing) {
    BuiltInModel model;
    model.id = id;
    model.name = name;
    model.summary = summary;
    model.file = id + ".gguf";
    model.bytes = 1000;
    model.memoryGB = 8;
    model.purpose = purpose;
    return model;
}

std::string book(const std::string& id, const std::string& name, std::vector<std::string> terms) {
    return nlohmann::json{{"schemaVersion", 3}, {"id", id}, {"name", name}, {"version", "1.0.0"}, {"author", "Ana"},
                          {"description", "Words of " + name + "."}, {"domain", name}, {"terms", terms}}
        .dump();
}

std::vector<std::string> ids(const QVariantList& rows) {
    std::vector<std::string> out;
    for (const QVariant& row : rows) out.push_back(row.toMap().value("id").toString().toStdString());
    return out;
}

// A catalogue of two writing models and a tool model, two phrasebooks on disk.
std::function<void(AppModelSeams&)> shelves() {
    return [](AppModelSeams& seams) {
        seams.catalogue = {writer(BuiltInModel::defaultWritingID, "Little", "Ignored summary"),
                           writer("wide-writer", "Wide", "Long letters"),
                           writer("quick-tool", "Quick Tool", "Translates", BuiltInModel::Purpose::tool)};
        std::filesystem::create_directories(seams.storageRoot / "Phrases");
        test::writeWhole(seams.storageRoot / "Phrases" / "cafe.json", book("test.cafe", "Caf\u00e9 cr\u00e8me", {"espresso"}));
        test::writeWhole(seams.storageRoot / "Phrases" / "law.json", book("test.law", "Law", {"tort"}));
    };
}

void startStore(Rig& rig) {
    rig.model->extensions().start();
    ASSERT_TRUE(eventually([&] { return rig.model->extensions().store().phrasebooks().size() == 2; }));
}

TEST(AddOnsSearchWindow, ModelsAndPhrasebooksMatchOnTheirTextsAndKindsNarrowTheGroups) {
    Rig rig({}, shelves());
    startStore(rig);
    AddOnsFind& find = AddOnsFind::of(*rig.model);
    const LibraryCatalog& catalog = rig.model->extensions().catalog();
    ASSERT_TRUE(eventually([&] { return catalog.failed(); }));
    EXPECT_FALSE(rig.shows("addons-results"));
    ASSERT_TRUE(rig.shows("addons-search-field"));
    // The box and the chips write the state.
    QMetaObject::invokeMethod(rig.item("addons-search-field"), "edited", Q_ARG(QString, "tort"));
    QMetaObject::invokeMethod(rig.item("kind-Phrasebooks"), "activated");
    EXPECT_EQ(find.query(), "tort");
    EXPECT_EQ(find.kind(), Kind::phrasebooks);
    ASSERT_TRUE(eventually([&] { return rig.shows("result-chip-test.law"); }));

    struct Case {
        const char* query;
        Kind kind;
        std::vector<std::string> models;
        std::vector<std::string> phrasebooks;
        const char* none;  // the no-match line, "" when some group shows
    };
    const std::string little = BuiltInModel::defaultWritingID;
    const Case cases[] = {
        // Through the tagline, the words in either order; the tool model never.
        {"small quick", Kind::all, {little}, {}, ""},
        {"QUICK", Kind::all, {little}, {}, ""},
        {"ignored", Kind::all, {}, {}, "Nothing in Add-ons matches \u201Cignored\u201D."},
        {"letters", Kind::all, {"wide-writer"}, {}, ""},
        // Capitals without accents find the accented name; a phrasebook matches on its words.
        {"CAFE CREME", Kind::all, {}, {"test.cafe"}, ""},
        {"tort", Kind::all, {}, {"test.law"}, ""},
        {"tort", Kind::models, {}, {}, "No models match \u201Ctort\u201D."},
        {"  letters\n", Kind::phrasebooks, {}, {}, "No phrasebooks match \u201Cletters\u201D."},
    };
    for (const Case& c : cases) {
        find.setQuery(c.query);
        find.setKind(c.kind);
        // A search that starts reads the library again: it fails again.
        ASSERT_TRUE(eventually([&] { return !catalog.loading() && catalog.failed(); })) << c.query;
        const QVariantMap results = rig.page().results();
        const bool models = !c.models.empty();
        const bool phrasebooks = !c.phrasebooks.empty();
        EXPECT_EQ(results.value("showsModels").toBool(), models) << c.query;
        if (models) EXPECT_EQ(ids(results.value("models").toList()), c.models) << c.query;
        EXPECT_EQ(results.value("showsPhrasebooks").toBool(), phrasebooks) << c.query;
        if (phrasebooks) EXPECT_EQ(ids(results.value("phrasebooks").toList()), c.phrasebooks) << c.query;
        EXPECT_EQ(results.value("noMatch").toString().toStdString(), c.none) << c.query;
        // Drawn: the groups present, the line, and the library line whatever matched.
        EXPECT_TRUE(rig.shows("addons-results")) << c.query;
        EXPECT_FALSE(rig.shows("addons-row")) << c.query;
        EXPECT_EQ(rig.shows("results-models"), models) << c.query;
        EXPECT_EQ(rig.shows("results-phrasebooks"), phrasebooks) << c.query;
        EXPECT_EQ(rig.shows("results-none"), std::string(c.none) != "") << c.query;
        EXPECT_TRUE(rig.shows("results-library")) << c.query;
    }

    // The heading counts the models; a model card is the overview's card.
    find.setKind(Kind::all);
    find.setQuery("writes");
    find.setQuery("l");
    kittest::settle(3);
    EXPECT_EQ(rig.page().results().value("modelCount").toInt(), 2);
    EXPECT_TRUE(rig.shows(QString("model-card-") + BuiltInModel::defaultWritingID));

    // A chip of the results switches its phrasebook.
    find.setQuery("tort");
    ASSERT_TRUE(eventually([&] { return rig.item("result-chip-test.law") != nullptr; }));
    QMetaObject::invokeMethod(rig.item("result-chip-test.law"), "flipped");
    ASSERT_TRUE(eventually([&] { return rig.model->extensions().store().disabled().count("test.law") == 1; }));
    ASSERT_TRUE(eventually([&] {
        return !rig.page().results().value("phrasebooks").toList().value(0).toMap().value("inUse").toBool();
    }));

    // Emptied, the sections are back and the state stays for the next visit.
    find.setQuery(" ");
    kittest::settle(3);
    EXPECT_FALSE(rig.shows("addons-results"));
    EXPECT_TRUE(rig.shows("addons-row"));
    EXPECT_EQ(find.kind(), Kind::all);
}

// Choosing a kind springs its chip's capsule over to the chosen colour while the old choice
// fades back; under Reduce Motion both change at once.
TEST(AddOnsSearchWindow, AChosenKindSpringsOverUnlessMotionIsReduced) {
    kittest::useLook(0, true);
    Rig rig({});
    AddOnsFind& find = AddOnsFind::of(*rig.model);
    auto fill = [&](const char* kind) {
        QQuickItem* chip = rig.item(QString("kind-") + kind);
        return chip ? kittest::Scene::find(chip, "kind-fill") : nullptr;
    };
    auto colour = [&](const char* kind) { return fill(kind)->property("color").value<QColor>(); };
    ASSERT_TRUE(fill("All") && fill("Models") && fill("Extensions"));
    const QColor chosen = colour("All"), other = colour("Models");
    ASSERT_NE(chosen, other);

    QMetaObject::invokeMethod(rig.item("kind-Models"), "activated");
    EXPECT_EQ(find.kind(), Kind::models);
    EXPECT_EQ(colour("Models"), chosen);
    EXPECT_EQ(colour("All"), other);

    kittest::useLook(0, false);
    QMetaObject::invokeMethod(rig.item("kind-Extensions"), "activated");
    EXPECT_EQ(find.kind(), Kind::extensions);
    // Read before the event loop runs: the animation has not moved yet.
    EXPECT_NE(colour("Extensions"), chosen) << "no motion";
    EXPECT_NE(colour("Models"), other) << "no motion";
    EXPECT_TRUE(eventually([&] { return colour("Extensions") == chosen && colour("Models") == other; }));
    kittest::useLook(0, true);
}

TEST(AddOnsSearchWindow, TwelveExtensionTilesThenALinkToTheRestAndTryAgainWhenTheLibraryFailed) {
    std::vector<std::string> listed;
    for (int i = 10; i < 22; ++i) listed.push_back("community.tool" + std::to_string(i));
    listed.push_back("someone.else");
    Rig rig(listed);
    ASSERT_TRUE(eventually([&] { return rig.libraryRead(); }));
    AddOnsFind& find = AddOnsFind::of(*rig.model);

    struct Case {
        const char* query;
        int count;
        bool link;
    };
    // Twelve tiles at most; the link only from 13 on.
    for (const Case& c : {Case{"name", 13, true}, Case{"community", 12, false}, Case{"tool1", 10, false},
                          Case{"COMMUNITY tool2", 2, false}}) {
        find.setQuery(c.query);
        kittest::settle(3);
        const QVariantMap results = rig.page().results();
        EXPECT_EQ(results.value("extensionCount").toInt(), c.count) << c.query;
        EXPECT_EQ(results.value("extensions").toList().size(), std::min(c.count, 12)) << c.query;
        EXPECT_TRUE(rig.shows("results-extensions")) << c.query;
        EXPECT_EQ(rig.shows("seeAllExtensions"), c.link) << c.query;
        EXPECT_FALSE(rig.shows("results-library")) << c.query;
    }
    // The link opens the Extensions page searching for the same text.
    find.setQuery("  name ");
    kittest::settle(3);
    EXPECT_EQ(rig.text("seeAllExtensions"), "See all 13 on the Extensions page");
    QMetaObject::invokeMethod(rig.item("seeAllExtensions"), "clicked");
    kittest::settle(3);
    EXPECT_EQ(ExtensionPages::of(*rig.model).query(), "name");
    EXPECT_EQ(rig.page().page(), "extensions");
    rig.page().back();

    // A tile opens its extension's page (once the results stand again after going back: on a
    // busy machine they come back over a few frames).
    ASSERT_TRUE(QTest::qWaitFor([&] { return rig.shows("result-community.tool10"); }, 5000));
    QMetaObject::invokeMethod(rig.item("result-community.tool10"), "open");
    QTest::qWaitFor([&] { return !ExtensionPages::of(*rig.model).pageShownText().isEmpty(); }, 5000);
    EXPECT_EQ(ExtensionPages::of(*rig.model).pageShownText(), "community.tool10");
    rig.page().closeExtension();

    // The library goes away: the line and Try Again, which reads it again once it is back.
    std::vector<nlohmann::json> packages;
    for (const auto& id : listed) packages.push_back(test::listed(id, "extensions/library/extensions/" + id + ".js"));
    const std::string index = test::envelopeSignedByOpenSSL(
        rig.libraryKey, rig.keys.path(), test::indexDocument("library", "extensions", "2026-10-26", packages).dump());
    rig.server.serve("/" + ExtensionRegistry::indexPath(addonstest::Shelf::extensions, addonstest::Source::library),
                     {.body = "gone", .status = 500});
    rig.model->extensions().catalog().refresh();
    ASSERT_TRUE(eventually([&] { return rig.model->extensions().catalog().failed(); }));
    ASSERT_TRUE(eventually([&] { return rig.shows("results-library"); }));
    EXPECT_TRUE(rig.shows("results-try-again"));
    rig.server.serve("/" + ExtensionRegistry::indexPath(addonstest::Shelf::extensions, addonstest::Source::library),
                     {.body = index});
    QMetaObject::invokeMethod(rig.item("results-try-again"), "clicked");
    ASSERT_TRUE(eventually([&] { return !rig.shows("results-library"); }));
    EXPECT_FALSE(rig.model->extensions().catalog().failed());
}

// The results with all three groups and narrowed to one kind, light and dark, against the reviewed
// pictures (MOXEL_UPDATE_REFERENCES=1 writes them afresh, to be looked at before they are kept).
TEST(AddOnsSearchLook, ResultsLookAsReviewed) {
    for (bool dark : {false, true}) {
        DesktopLook look;
        look.dark = dark;
        look.reduceMotion = true;
        KitAppearance::shared().setDesktop(look);
        Rig rig({"community.date", "community.money", "community.timer"}, shelves());
        startStore(rig);
        // Tall enough for the three groups.
        rig.quick->resize(1100, 1000);
        ASSERT_TRUE(eventually([&] { return rig.libraryRead(); }));
        AddOnsFind& find = AddOnsFind::of(*rig.model);
        const std::pair<Kind, const char*> kinds[] = {
            {Kind::all, "all"}, {Kind::models, "models"}, {Kind::extensions, "extensions"}, {Kind::phrasebooks, "phrasebooks"}};
        for (const auto& [kind, kindName] : kinds) {
            find.setQuery("o");
            find.setKind(kind);
            ASSERT_TRUE(eventually([&] { return !rig.model->extensions().catalog().loading() && rig.shows("addons-results"); }));
            kittest::settle(20);
            const QImage shot = rig.quick->grabWindow().convertToFormat(QImage::Format_RGB32);
            const QString name = QString("/results-%1-%2.png").arg(kindName, dark ? "dark" : "light");
            EXPECT_TRUE(testing::looksAsReviewed(shot, QString(MOXEL_ADDONS_REFERENCES) + name));
        }
    }
    KitAppearance::shared().setDesktop(DesktopLook{});
}

// The whole overview, tall enough for its three sections: the models beside the extensions and
// the phrasebooks below, one of them in use.
TEST(AddOnsLook, TheWholeOverviewWithItsThreeSectionsLooksAsReviewed) {
    for (bool dark : {false, true}) {
        DesktopLook look;
        look.dark = dark;
        look.reduceMotion = true;
        KitAppearance::shared().setDesktop(look);
        Rig rig({"community.date", "community.money", "community.timer"}, shelves(), [](MemoryPreferences& store) {
            store.set(PreferenceValue(std::vector<std::string>{"test.cafe"}), ExtensionStore::disabledKey);
        });
        startStore(rig);
        rig.quick->resize(1100, 950);
        ASSERT_TRUE(eventually([&] { return rig.libraryRead() && rig.shows("extensionCards"); }));
        ASSERT_TRUE(eventually([&] { return rig.shows("chip-test.law") && rig.shows("chip-test.cafe"); }));
        kittest::settle(20);
        const QImage shot = rig.quick->grabWindow().convertToFormat(QImage::Format_RGB32);
        EXPECT_TRUE(testing::looksAsReviewed(
            shot, QString(MOXEL_ADDONS_REFERENCES) + QString("/overview-whole-%1.png").arg(dark ? "dark" : "light")));
    }
    KitAppearance::shared().setDesktop(DesktopLook{});
}

// The search's tiles are the gallery's: a file that could not load, which the library cannot
// teach again, says it can't run and offers Unlearn, which deletes the file.
TEST(AddOnsSearchWindow, ABrokenExtensionsTileUnlearnsIt) {
    Rig rig({});
    auto& store = rig.model->extensions().store();
    store.setAllowThirdParty(true);
    std::filesystem::create_directories(store.directory());
    std::ofstream(store.directory() / "test.broken.js", std::ios::binary) << "not a script";
    bool loaded = false;
    store.load([&] { loaded = true; });
    ASSERT_TRUE(eventually([&] { return loaded; }));
    ASSERT_EQ(store.unloadable().size(), 1u);

    AddOnsFind::of(*rig.model).setQuery("broken");
    ASSERT_TRUE(eventually([&] { return rig.shows("result-test.broken"); }));
    QQuickItem* tile = rig.item("result-test.broken");
    QQuickItem* line = kittest::Scene::find(tile, "tileLine");
    QQuickItem* unlearn = kittest::Scene::find(tile, "tileUnlearn");
    ASSERT_TRUE(line && unlearn);
    EXPECT_EQ(line->property("text").toString(), "Can\u2019t run");
    ASSERT_TRUE(unlearn->isVisible());
    QMetaObject::invokeMethod(unlearn, "unlearn");
    ASSERT_TRUE(eventually([&] { return store.unloadable().empty(); }));
    EXPECT_FALSE(std::filesystem::exists(store.directory() / "test.broken.js"));
}

// The models group ends with the terms line of the models it lists that need one (and are not yet
// downloaded); the results stand 28 points under the search box, where the sections stand 36.
TEST(AddOnsSearchWindow, TheModelsGroupEndsWithTheTermsOfItsModelsAndTheResultsStandCloser) {
    Rig rig({}, [](AppModelSeams& seams) {
        BuiltInModel little = writer(BuiltInModel::defaultWritingID, "Little", "Ignored summary");
        little.license = "Gemma Terms of Use";
        seams.catalogue = {little, writer("wide-writer", "Wide", "Long letters")};
    });
    AddOnsFind& find = AddOnsFind::of(*rig.model);
    auto gap = [&](const char* below) {
        QQuickItem* search = rig.item("section-search");
        QQuickItem* under = rig.item(below);
        if (!search || !under) return -1.0;
        return under->mapToScene(QPointF(0, 0)).y() - search->mapToScene(QPointF(0, search->height())).y();
    };
    ASSERT_TRUE(rig.shows("addons-row"));
    EXPECT_TRUE(eventually([&] { return gap("addons-row") == 36; })) << gap("addons-row");
    struct Case {
        const char* query;
        bool terms;
    } cases[] = {{"little", true}, {"wide", false}, {"l", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        find.setQuery(c.query);
        ASSERT_TRUE(eventually([&] { return rig.shows("results-models"); }));
        EXPECT_EQ(rig.shows("results-model-legal"), c.terms);
        if (c.terms) {
            ASSERT_TRUE(rig.item("results-model-legal")) << "no terms line in the models group";
            EXPECT_TRUE(rig.text("results-model-legal").contains("Little is built on Gemma. Downloading it means you accept"))
                << rig.text("results-model-legal").toStdString();
            // Under the cards of the group, once the group is laid out.
            QQuickItem* card = rig.item(QString("model-card-") + BuiltInModel::defaultWritingID);
            ASSERT_TRUE(card);
            QQuickItem* legal = rig.item("results-model-legal");
            EXPECT_TRUE(eventually([&] {
                return legal->mapToScene(QPointF(0, 0)).y() >= card->mapToScene(QPointF(0, card->height())).y();
            })) << legal->mapToScene(QPointF(0, 0)).y() << " above the card's end";
        }
        EXPECT_TRUE(eventually([&] { return gap("addons-results") == 28; })) << gap("addons-results");
    }
}

}  // namespace
}  // namespace moxel
