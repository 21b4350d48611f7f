// The extension store and the library catalogue as the real app model owns them: the store is
// loaded off the main thread when the model starts, packages run with the application's tones,
// and the catalogue reads the library with the keys the model was given.
#include <gtest/gtest.h>

#include "App/AppModel.h"
#include "ExtensionStore/ExtensionServices.h"
#include "Linux/CurlHTTPStreaming.h"
#include "Platform/Platform.h"
#include "Shell/Composition/DesktopServices.h"
#include "appmodel/AppModelFakes.h"
#include "library/LibraryFeeds.h"
#include "library/StoreFixtures.h"
#include "support/LibraryStandIn.h"

namespace moxel {
namespace {

using Shelf = ExtensionRegistry::Shelf;
using FeedSource = ExtensionRegistry::Source;

struct ModelRig {
    moxel::testing::DesktopFakes fakes;
    test::TemporaryFolder storage;
    test::TemporaryFolder keys;
    test::FeedKey libraryKey = test::FeedKey::make(keys.path(), "library");
    std::shared_ptr<MemoryPreferences> store = std::make_shared<MemoryPreferences>();
    std::unique_ptr<AppModel> model;
    std::function<void(const Consent&, std::function<void(bool)>)> askConsent;

    void make() {
        AppModelOptions options;
        options.preferences = store;
        options.runningUnderTests = true;
        fakes.fill(options);
        options.seams.askConsent = askConsent;
        options.seams.storageRoot = storage.path();
        options.seams.shelfKeys = {{FeedSource::library, libraryKey.publicKey}};
        addDesktopServices(options);
        model = std::make_unique<AppModel>(std::move(options));
    }
    void write(const std::filesystem::path& relative, const std::string& bytes) {
        std::filesystem::create_directories((storage.path() / relative).parent_path());
        std::ofstream(storage.path() / relative, std::ios::binary) << bytes;
    }
};

// An installed script whose declaration nests 20,000 levels deep: the model starts, the others
// load, and the store lists it as not loaded with its reason.
TEST(ExtensionsInTheAppModel, AnInstalledScriptThatCannotLoadIsSetAsideAtStart) {
    ModelRig rig;
    rig.write("Extensions/test.deep.js",
              test::script("test.deep", "1.0.0", "settings: [deep]", {},
                           "var deep = {}; for (var i = 0; i < 20000; i++) deep = { a: deep };\n"));
    rig.write("Extensions/test.shout.js", test::script("test.shout"));
    rig.make();
    rig.model->start();
    ExtensionStore& store = rig.model->extensions().store();
    while (!store.loadedFromDisk()) rig.fakes.queue->runNext();
    // The test's own, beside the program's built-in ones.
    ASSERT_EQ(store.installed().size(), 1u + store.builtIn().size());
    EXPECT_EQ(store.installed().back().id, "test.shout");
    EXPECT_EQ(store.unloadable(), (std::vector<UnloadableFile>{
                                      {"test.deep", "test.deep name",
                                       "The extension declares something that is not plain data."}}));
}

TEST(ExtensionsInTheAppModel, StartLoadsTheStoreOffTheMainThreadWithTheApplicationsTones) {
    ModelRig rig;
    rig.write("Extensions/test.shout.js", test::script("test.shout"));
    rig.write("Phrases/test.law.json", test::phrasebook("test.law"));
    rig.make();
    ExtensionStore& store = rig.model->extensions().store();
    EXPECT_FALSE(store.loadedFromDisk());  // constructing reads nothing

    rig.model->start();
    EXPECT_FALSE(store.loadedFromDisk());  // the load runs on a worker; its result comes through the queue
    while (!store.loadedFromDisk()) rig.fakes.queue->runNext();
    // The test's own, beside the program's built-in ones.
    ASSERT_EQ(store.installed().size(), 1u + store.builtIn().size());
    EXPECT_EQ(store.installed().back().id, "test.shout");
    ASSERT_EQ(store.phrasebooks().size(), 1u);

    ExtensionPackage::Values values = store.values(store.installed().back());
    EXPECT_EQ(values.at("app.tone"), SettingValue::text(rig.model->tone()));
    EXPECT_EQ(values.at("app.voice"), SettingValue::text(""));  // the standard tone has no voice
    auto tones = values.at("app.tones").choicesValue();
    ASSERT_TRUE(tones);
    EXPECT_NE(std::find(tones->begin(), tones->end(), "Formal"), tones->end());
    rig.model->setTone("Formal");
    values = store.values(store.installed().back());
    EXPECT_EQ(values.at("app.tone"), SettingValue::text("Formal"));
    EXPECT_EQ(values.at("app.voice").textValue().value_or("").rfind("Use a formal tone", 0), 0u);

    // What typing reads, on any thread: the switched-on packages with their running scripts and
    // values, renewed as the tone or the switches change.
    std::vector<EnabledPackage> enabled = store.source()->enabled();
    ASSERT_EQ(enabled.size(), 1u + store.builtIn().size());
    std::erase_if(enabled, [&](const EnabledPackage& e) { return store.isBuiltIn(e.package.id); });
    ASSERT_EQ(enabled.size(), 1u);
    EXPECT_TRUE(enabled[0].script);
    EXPECT_EQ(enabled[0].values.at("app.tone"), SettingValue::text("Formal"));
    ExtensionCommands commands(store.source());
    EXPECT_EQ(commands.slashRows().size(), 1u);
    store.toggle("test.shout");
    EXPECT_EQ(store.source()->enabled().size(), store.builtIn().size());

    rig.model->stop();
}

TEST(ExtensionsInTheAppModel, TheStoresQuestionsGoToTheApplicationsAlert) {
    const std::string fetcher =
        test::script("test.fetcher", "1.0.0", "network: true, commands: { go: { title: 'Go', run: () => 'done' } }");
    struct Case {
        const char* name;
        bool withAlert;
        bool answer;
        size_t asked;  // questions put: extensions by other people, then the network
        std::string outcome;
        bool granted;
    };
    const std::vector<Case> cases = {
        {"allowed", true, true, 2, "installed", true},
        {"refused", true, false, 1, "declined", false},
        {"no alert", false, true, 0, "declined", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ModelRig rig;
        std::vector<Consent> asked;
        if (c.withAlert) {
            rig.askConsent = [&](const Consent& consent, std::function<void(bool)> answer) {
                asked.push_back(consent);
                answer(c.answer);
            };
        }
        rig.make();
        rig.model->start();
        ExtensionStore& store = rig.model->extensions().store();
        while (!store.loadedFromDisk()) rig.fakes.queue->runNext();

        std::optional<ExtensionStore::InstallResult> result;
        store.install(fetcher, ExtensionStore::Origin::file, [&](ExtensionStore::InstallResult r) { result = r; });
        while (!result) rig.fakes.queue->runNext();
        EXPECT_EQ(test::outcome(*result), c.outcome);
        ASSERT_EQ(asked.size(), c.asked);
        if (c.asked > 0) {
            EXPECT_EQ(asked[0], Consent::otherPeople());
        }
        if (c.asked > 1) {
            EXPECT_EQ(asked[1].kind, Consent::Kind::network("test.fetcher"));
            EXPECT_EQ(asked[1].title, "Allow test.fetcher name to use the network?");
        }
        EXPECT_EQ(store.networkGrants().count("test.fetcher") > 0, c.granted);
        EXPECT_EQ(store.disabled().count("test.fetcher") > 0, c.outcome == "installed" && !c.granted);
        rig.model->stop();
    }
}

TEST(ExtensionsInTheAppModel, TheCatalogueReadsTheLibraryWithTheModelsKeys) {
    ModelRig rig;
    rig.make();
    test::LibraryStandIn server;
    auto previousHttp = Platform::http();
    const std::string previousBase = ExtensionRegistry::base();
    Platform::setHttp(std::make_shared<CurlHTTPStreaming>());
    ExtensionRegistry::setBase(server.base());
    nlohmann::json document = test::indexDocument(
        "library", "extensions", "2026-10-26",
        {test::listed("test.shout", "extensions/library/extensions/test.shout.js")});
    server.serve("/" + ExtensionRegistry::indexPath(Shelf::extensions, FeedSource::library),
                 {.body = test::envelopeSignedByOpenSSL(rig.libraryKey, rig.keys.path(), document.dump())});

    LibraryCatalog& catalog = rig.model->extensions().catalog();
    catalog.setSession(server.session());
    bool ended = false;
    catalog.refresh([&] { ended = true; });
    while (!ended) rig.fakes.queue->runNext();
    EXPECT_FALSE(catalog.failed());
    ASSERT_EQ(catalog.extensions().size(), 1u);
    EXPECT_EQ(catalog.extensions()[0].id, "test.shout");
    // The rollback record lives in the model's settings store.
    EXPECT_TRUE(rig.store->dictionary("shelfPublished"));

    // The store's account of a package's network use is the catalogue's uses file (none here).
    ExtensionPackage package;
    package.id = "test.shout";
    package.network = true;
    EXPECT_FALSE(rig.model->extensions().store().ownNetworkUse(package, ExtensionStore::Origin::library));

    Platform::setHttp(previousHttp);
    ExtensionRegistry::setBase(previousBase);
}

// Every suggestion prompt carries the phrasebooks in use and then the style guidance of the
// extensions switched on, each only in the applications it names; one switched off says nothing.
TEST(ExtensionsInTheAppModel, SwitchedOnExtensionsSteerThePromptAfterThePhrasebooks) {
    ModelRig rig;
    rig.write("Phrases/test.law.json", test::phrasebook("test.law"));
    rig.write("Extensions/test.brief.js",
              test::script("test.brief", "1.0.0", "style: { instruction: 'Be brief.', apps: ['org.gnome.Evolution'] }"));
    rig.write("Extensions/test.plain.js",
              test::script("test.plain", "1.0.0", "style: { instruction: 'Use plain words.', vocabulary: ['harbour'] }"));
    rig.make();
    rig.model->start();
    ExtensionStore& store = rig.model->extensions().store();
    while (!store.loadedFromDisk()) rig.fakes.queue->runNext();
    std::vector<std::string> ids;
    for (const ExtensionPackage& package : store.enabled())
        if (!store.isBuiltIn(package.id)) ids.push_back(package.id);
    ASSERT_EQ(ids, (std::vector<std::string>{"test.brief", "test.plain"}));
    for (const auto& file : store.unloadable()) ADD_FAILURE() << file.id << ": " << file.reason;

    struct Case {
        std::string name;
        std::optional<std::string> app;
        std::vector<std::string> off;  // switched off before asking
        std::optional<std::string> instruction;
        std::vector<std::string> vocabulary;
    };
    const std::vector<Case> cases{
        {"the mail application", "org.gnome.Evolution", {}, "Be brief. Use plain words.", {"harbour"}},
        {"another application", "org.gnome.gedit", {}, "Use plain words.", {"harbour"}},
        {"no application known", std::nullopt, {}, "Use plain words.", {"harbour"}},
        {"the everywhere one switched off", "org.gnome.Evolution", {"test.plain"}, "Be brief.", {}},
        {"both switched off", "org.gnome.Evolution", {"test.plain", "test.brief"}, std::nullopt, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const std::string& id : c.off)
            if (!store.disabled().count(id)) store.toggle(id);
        std::optional<PromptDirective> directive = rig.model->promptDirective(TextContext{}, c.app);
        ASSERT_TRUE(directive);
        EXPECT_EQ(directive->instruction, c.instruction);
        EXPECT_EQ(directive->vocabulary, c.vocabulary);
        ASSERT_EQ(directive->fields.size(), 1u);  // the phrasebook's field of work, whatever the extensions say
        EXPECT_EQ(directive->fields[0].domain, "law");
        for (const std::string& id : c.off) store.toggle(id);
    }
    rig.model->stop();
}

}  // namespace
}  // namespace moxel
