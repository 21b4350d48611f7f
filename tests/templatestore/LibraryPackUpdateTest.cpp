// Template packs learned from the library brought up to their newest library versions, in the
// real app model against the library stand-in on loopback: by the store itself, and by the
// weekly check, which counts a check whose index or pack could not be read as not done.
#include <gtest/gtest.h>

#include <chrono>

#include "App/AppModel.h"
#include "App/LibraryPackCheck.h"
#include "ExtensionStore/ExtensionServices.h"
#include "Settings/AppSettings.h"
#include "Shell/Composition/DesktopServices.h"
#include "appmodel/AppModelFakes.h"
#include "library/LibraryFeeds.h"
#include "templates/TemplateTestSupport.h"
#include "TemplateStore/TemplateStore.h"

namespace moxel {
namespace {

using Shelf = ExtensionRegistry::Shelf;
using Source = ExtensionRegistry::Source;
using Kind = TemplateStore::PartKind;
using test::fileText;
using test::makePack;
using test::makeTemplate;
using test::PinnedMoment;

class LibraryPackUpdate : public test::LibraryServerTest {
protected:
    struct Model {
        moxel::testing::DesktopFakes fakes;
        std::unique_ptr<AppModel> model;
        ~Model() {
            if (model) model->stop();
        }
    };

    // A model over the test's settings and storage, started, its store loaded.
    std::unique_ptr<Model> start() {
        auto made = std::make_unique<Model>();
        AppModelOptions options;
        options.preferences = preferences;
        options.runningUnderTests = true;
        made->fakes.fill(options);
        options.seams.storageRoot = storage.path();
        options.seams.shelfKeys = {{Source::library, libraryKey->publicKey}};
        addDesktopServices(options);
        made->model = std::make_unique<AppModel>(std::move(options));
        made->model->extensions().catalog().setSession(server.session());
        made->model->start();
        for (int i = 0; i < 1000 && !made->model->templates().loaded(); ++i) made->fakes.queue->runNext();
        EXPECT_TRUE(made->model->templates().loaded());
        return made;
    }

    // One template id for each trigger, the same in every version of a pack.
    static std::string idOf(const std::string& trigger) {
        static std::map<std::string, std::string> ids;
        auto [found, added] = ids.try_emplace(trigger);
        if (added) found->second = Template::newID();
        return found->second;
    }

    static TemplatePack pack(const std::string& id, const std::string& version,
                             const std::vector<std::pair<std::string, std::string>>& templates) {
        std::vector<Template> list;
        for (const auto& [trigger, text] : templates) list.push_back(makeTemplate(trigger, text, idOf(trigger)));
        return makePack(id, id + " pack", list, version);
    }

    std::string packPath(const std::string& id) const {
        return "/" + ExtensionRegistry::packagePrefix(Shelf::templates, Source::library) + id + ".json";
    }

    // Lists the packs on the maker's template shelf and serves their bytes.
    void publish(const std::vector<TemplatePack>& packs, const std::string& published, const std::string& etag) {
        std::vector<nlohmann::json> entries;
        for (const auto& p : packs) {
            const std::string bytes = p.encoded();
            entries.push_back(test::listed(p.id, packPath(p.id).substr(1), ExtensionRegistry::sha256(bytes), p.version));
            server.serve(packPath(p.id), {.body = bytes});
        }
        server.serve("/" + index, {.body = signedIndex(*libraryKey, test::indexDocument("library", "templates", published,
                                                                                           entries)),
                                   .etag = etag});
    }

    TemplateStore::LibraryUpdate update(Model& m) {
        std::optional<TemplateStore::LibraryUpdate> result;
        m.model->templates().updateLibraryPacks(m.model->extensions().catalog(),
                                                [&](TemplateStore::LibraryUpdate r) { result = r; });
        for (int i = 0; i < 1000 && !result; ++i) m.fakes.queue->runNext();
        EXPECT_TRUE(result.has_value());
        return result.value_or(TemplateStore::LibraryUpdate{{}, true});
    }

    static const TemplatePack* learned(Model& m, const std::string& id) {
        for (const auto& p : m.model->templates().packs())
            if (p.id == id) return &p;
        return nullptr;
    }

    static std::vector<std::string> textsOf(const TemplatePack* p) {
        std::vector<std::string> out;
        if (p)
            for (const auto& t : p->templates) out.push_back(t.trigger + "=" + t.text);
        return out;
    }

    std::string fileOf(const std::string& id) const { return fileText(storage.path() / "Templates" / (id + ".json")); }

    PinnedMoment pinned;
    test::TemporaryFolder storage;
    std::shared_ptr<MemoryPreferences> preferences = std::make_shared<MemoryPreferences>();
    const std::string index = ExtensionRegistry::indexPath(Shelf::templates, Source::library);
};

// Only packs learned from the library whose listed version is newer are replaced; a partly learned
// pack keeps to the templates the user had; an unchanged index costs one request with its tag.
TEST_F(LibraryPackUpdate, NewerLibraryVersionsReplaceLearnedPacks) {
    auto m = start();
    TemplateStore& store = m->model->templates();
    store.install(pack("lib.law", "1.0.0", {{"law", "old law"}}).encoded(), TemplateSource::library, {});
    store.install(pack("lib.same", "1.0.0", {{"same", "as listed"}}).encoded(), TemplateSource::library, {});
    store.install(pack("lib.other", "1.0.0", {{"other", "from elsewhere"}}).encoded(), TemplateSource::community, {});
    store.install(pack("lib.part", "1.0.0", {{"a", "old a"}, {"b", "b"}, {"c", "c"}}).encoded(), TemplateSource::library,
                  {Kind::templates, {idOf("a")}});
    ASSERT_EQ(store.partial().at("lib.part"), 3);
    const std::string same = fileOf("lib.same");
    const std::string other = fileOf("lib.other");

    publish({pack("lib.law", "1.1.0", {{"law", "new law"}}), pack("lib.same", "1.0.0", {{"same", "changed, same version"}}),
             pack("lib.other", "2.0.0", {{"other", "not ours to take"}}),
             pack("lib.part", "2.0.0", {{"a", "new a"}, {"b", "b"}, {"c", "c"}, {"d", "d"}})},
            "2026-11-02T12:00:00Z", "\"v1\"");
    auto result = update(*m);
    EXPECT_FALSE(result.failed);
    std::sort(result.updated.begin(), result.updated.end());
    EXPECT_EQ(result.updated, (std::vector<std::string>{"lib.law", "lib.part"}));
    EXPECT_EQ(textsOf(learned(*m, "lib.law")), std::vector<std::string>{"law=new law"});
    EXPECT_EQ(learned(*m, "lib.law")->version, "1.1.0");
    EXPECT_EQ(textsOf(learned(*m, "lib.part")), std::vector<std::string>{"a=new a"});
    EXPECT_EQ(store.partial().at("lib.part"), 4);
    EXPECT_EQ(fileOf("lib.same"), same);
    EXPECT_EQ(fileOf("lib.other"), other);
    EXPECT_EQ(store.sources().at("lib.law"), TemplateSource::library);
    EXPECT_EQ(preferences->dictionary("shelfETags")->at(index), PreferenceValue("\"v1\""));

    server.clearRequests();
    result = update(*m);
    EXPECT_FALSE(result.failed);
    EXPECT_TRUE(result.updated.empty());
    auto requests = server.requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].header("If-None-Match"), "\"v1\"");
}

// An unreachable index, an index older than one already seen and a pack that does not download
// are failures; each leaves the learned packs it could not read as they were.
TEST_F(LibraryPackUpdate, WhatCannotBeReadLeavesTheLearnedPackAndReportsAFailure) {
    auto m = start();
    TemplateStore& store = m->model->templates();
    store.install(pack("lib.law", "1.0.0", {{"law", "old law"}}).encoded(), TemplateSource::library, {});
    store.install(pack("lib.tax", "1.0.0", {{"tax", "old tax"}}).encoded(), TemplateSource::library, {});
    const std::string law = fileOf("lib.law");

    auto result = update(*m);  // nothing served: 404
    EXPECT_TRUE(result.failed);
    EXPECT_TRUE(result.updated.empty());
    EXPECT_EQ(fileOf("lib.law"), law);

    const std::vector<TemplatePack> newer = {pack("lib.law", "2.0.0", {{"law", "new law"}}),
                                             pack("lib.tax", "2.0.0", {{"tax", "new tax"}})};
    publish(newer, "2026-11-02T12:00:00Z", "\"v1\"");
    server.remove(packPath("lib.tax"));
    result = update(*m);
    EXPECT_TRUE(result.failed);
    EXPECT_EQ(result.updated, std::vector<std::string>{"lib.law"});
    EXPECT_EQ(textsOf(learned(*m, "lib.tax")), std::vector<std::string>{"tax=old tax"});

    publish(newer, "2026-10-01T12:00:00Z", "\"old\"");  // a rollback
    result = update(*m);
    EXPECT_TRUE(result.failed);
    EXPECT_TRUE(result.updated.empty());
    EXPECT_EQ(textsOf(learned(*m, "lib.tax")), std::vector<std::string>{"tax=old tax"});
}

// The weekly check brings the learned pack up to date and writes its date; a check whose index
// could not be fetched leaves the pack and is due again a day later (not at every start).
TEST_F(LibraryPackUpdate, TheWeeklyCheckUpdatesLearnedPacksAndRetriesAFailedFetchADayLater) {
    const auto now = std::chrono::system_clock::now();
    const auto day = std::chrono::seconds(int64_t(LibraryPackCheck::retryAfter));
    auto check = [](Model& m) {
        auto* found = m.model->findChild<LibraryPackCheck*>("libraryPackCheck");
        EXPECT_NE(found, nullptr);
        return found;
    };
    auto run = [&](Model& m, std::chrono::system_clock::time_point at) {
        LibraryPackCheck* c = check(m);
        if (!c || !c->updateIfDue(at)) return false;
        for (int i = 0; i < 1000 && c->running(); ++i) m.fakes.queue->runNext();
        return !c->running();
    };
    {
        auto m = start();
        m->model->templates().install(pack("lib.law", "1.0.0", {{"law", "old law"}}).encoded(), TemplateSource::library, {});
        const std::string law = fileOf("lib.law");
        ASSERT_TRUE(run(*m, now));  // nothing served
        EXPECT_EQ(fileOf("lib.law"), law);
    }
    publish({pack("lib.law", "1.1.0", {{"law", "new law"}})}, "2026-11-02T12:00:00Z", "\"v1\"");
    auto again = start();
    EXPECT_FALSE(check(*again)->updateIfDue(now + std::chrono::minutes(1))) << "a failed check waits a day";
    ASSERT_TRUE(run(*again, now + day));
    EXPECT_EQ(textsOf(learned(*again, "lib.law")), std::vector<std::string>{"law=new law"});
    auto stored = preferences->object(AppSettings::libraryPackCheckKey);
    ASSERT_TRUE(stored && stored->date());
    EXPECT_EQ(*stored->date(), now + day);
    EXPECT_FALSE(check(*again)->updateIfDue(now + day + std::chrono::hours(1)));
}

}  // namespace
}  // namespace moxel
