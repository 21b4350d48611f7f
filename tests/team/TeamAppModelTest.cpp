// The team service inside the real app model, as the program makes it: a managed company
// membership, the team token in the keyring, the pinned key from the information file, an HTTPS
// stand-in. A team update keeps only the packs signed for this team, turns the counts on, and a
// week later sends only template keys, numbers and the week.
#include <gtest/gtest.h>

#include <fstream>
#include <thread>

#include <nlohmann/json.hpp>

#include "App/AppModel.h"
#include "CompanyPage/CompanyMembershipWatch.h"
#include "CompanyPage/TeamConnection.h"
#include "ExtensionStore/ExtensionServices.h"
#include "LibraryBrowser/LibraryTeaching.h"
#include "Linux/CurlHTTPStreaming.h"
#include "ModelPage/ModelPageModel.h"
#include "Shell/Composition/DesktopServices.h"
#include "Team/TeamCounts.h"
#include "TemplateStore/TemplateStore.h"
#include "appmodel/AppModelFakes.h"
#include "models/FeedKeys.h"
#include "library/StoreFixtures.h"
#include "support/QtTestApp.h"
#include "Inference/RemoteSources.h"
#include "support/OllamaStandIn.h"
#include "support/TeamTokens.h"
#include "support/TlsStandIn.h"
#include "team/TeamServicePaths.h"
#include "templates/TemplateTestSupport.h"

using namespace moxel;
using namespace moxel::test;
using nlohmann::json;

namespace {

struct CompanyComputer {
    TemporaryFolder folder;
    FeedKey company = FeedKey::make(folder.path(), "company");
    FeedKey stranger = FeedKey::make(folder.path(), "stranger");
    TlsStandIn server;
    std::shared_ptr<MemoryPreferences> preferences = std::make_shared<MemoryPreferences>();
    std::shared_ptr<MemorySecretStore> keyring = std::make_shared<MemorySecretStore>();
    std::shared_ptr<ManualClock> wall = std::make_shared<ManualClock>(
        std::chrono::duration_cast<Clock::Instant>(std::chrono::seconds(1741168800)));  // Wednesday 5 March 2025
    PinnedMoment pinned;
    moxel::testing::DesktopFakes fakes;
    std::unique_ptr<AppModel> model;

    // `member`: the administrator's settings name a membership at start.
    explicit CompanyComputer(bool member = true) {
        if (member)
            preferences->set(
                PreferenceValue(PreferenceTable{{"lid", PreferenceValue("lid-1")}, {"org", PreferenceValue("Fernhill")}}),
                "companyMembership");
        preferences->setForced({"companyMembership"});
    }
    void make() {
        AppConfiguration configuration;
        configuration.teamServiceAddress = "https://127.0.0.1:" + std::to_string(server.port());
        configuration.teamPublicKey = company.publicPEM;
        AppModelOptions options;
        options.preferences = preferences;
        options.runningUnderTests = true;
        fakes.fill(options);
        options.seams.inference = nullptr;  // the model's own center, over these preferences
        options.wallClock = wall;
        options.seams.storageRoot = folder.path() / "storage";
        options.seams.teamService = TeamConnection::make(
            {configuration, preferences, keyring, std::make_shared<CurlHTTPStreaming>(), readWhole(TestCertificates::shared().authority)});
        addDesktopServices(options);
        model = std::make_unique<AppModel>(std::move(options));
    }
    ~CompanyComputer() {
        if (model) model->stop();
    }
    void update() {
        bool done = false;
        model->templates().updateTeam([&] { done = true; });
        for (int i = 0; i < 100 && !done; ++i) fakes.queue->runNext();
        ASSERT_TRUE(done);
    }
};

TemplatePack signedTeamPack(const std::string& id, const std::string& trigger, const std::string& templateID) {
    return makePack(id, "Team " + trigger, {makeTemplate(trigger, "From the team: " + trigger, templateID)});
}

}  // namespace

TEST(TeamAppModel, AnUpdateKeepsThisTeamsSignedPacksAndWeeksGoAsNumbers) {
    CompanyComputer computer;
    computer.keyring->set(TeamConnection::tokenSecret(), std::string("team-token-1"));
    computer.make();
    TemplatePack ours = signedTeamPack("team.welcome", "welcome", "3f2504e0-4f89-41d3-9a0c-0305e82c3301");
    TemplatePack theirs = signedTeamPack("team.other", "other", "3f2504e0-4f89-41d3-9a0c-0305e82c3302");
    TemplatePack forged = signedTeamPack("team.forged", "forged", "3f2504e0-4f89-41d3-9a0c-0305e82c3303");
    json reply = {{"packs",
                   {TeamPackSigning::sign(ours, "lid-1", 1, computer.company.privatePEM),
                    TeamPackSigning::sign(theirs, "lid-2", 1, computer.company.privatePEM),
                    TeamPackSigning::sign(forged, "lid-1", 1, computer.stranger.privatePEM)}},
                  {"admins", {"Admin@Fernhill.example"}},
                  {"counts", true}};
    computer.server.on(packsPath, TlsStandIn::Reply{200, {{"ETag", "\"e1\""}}, reply.dump()});
    computer.server.on(countsPath, TlsStandIn::Reply{200, {}, R"({"counted":true})"});
    AppModel& model = *computer.model;
    computer.update();

    ASSERT_EQ(model.templates().team().size(), 1u);
    EXPECT_EQ(model.templates().team().front().id, "team.welcome");
    EXPECT_EQ(model.templates().admins(), std::vector<std::string>{"admin@fernhill.example"});
    EXPECT_EQ(json::parse(computer.server.seen().at(0).body)["token"], "team-token-1");
    EXPECT_TRUE(model.teamCounts().noteDue());
    EXPECT_EQ(model.teamCounts().state().team, "lid-1");

    // Told, then a use of the team template and one of the user's own.
    model.teamCounts().told();
    model.templates().recordUse(ours.templates.front(), dateNow());
    model.templates().recordUse(makeTemplate("mine", "x", "3f2504e0-4f89-41d3-9a0c-0305e82c3399"), dateNow());
    model.templates().countTeamUse(ours.templates.front().id, ours.id);
    model.templates().countTeamUse("3f2504e0-4f89-41d3-9a0c-0305e82c3399", std::nullopt);
    EXPECT_EQ(model.teamCounts().state().thisWeek(model.teamCounts().now(), model.teamCounts().calendar()),
              (TemplateCounts::Uses{{"3f2504e0-4f89-41d3-9a0c-0305e82c3301", 1}}));

    computer.wall->advance(std::chrono::hours(24 * 7));
    computer.update();
    std::vector<json> counts;
    for (const auto& seen : computer.server.seen())
        if (seen.head.find(countsPath) != std::string::npos) counts.push_back(json::parse(seen.body));
    ASSERT_EQ(counts.size(), 1u) << computer.server.seen().size() << " " << model.teamCounts().state().encoded();
    EXPECT_EQ(counts.front(), (json{{"device", counts.front()["device"]}, {"token", "team-token-1"},
                                    {"uses", {{"3f2504e0-4f89-41d3-9a0c-0305e82c3301", 1}}}, {"week", "2025-03-03"}}));
    EXPECT_EQ(counts.front()["device"].get<std::string>().size(), 32u);
    EXPECT_EQ(model.teamCounts().state().sent->week, "2025-03-03");
    // The second request carried the entity tag of the first.
    EXPECT_EQ(computer.server.seen().at(1).header("If-None-Match"), "\"e1\"");
}

TEST(TeamAppModel, WithoutATeamTokenNothingLeavesTheComputer) {
    CompanyComputer computer;
    computer.make();
    computer.update();
    EXPECT_TRUE(computer.server.seen().empty());
    EXPECT_TRUE(computer.model->templates().team().empty());
    EXPECT_FALSE(computer.model->teamCounts().state().on);
}

TEST(TeamAppModel, NoCompanyNoMembershipAndAPlainAddressSendsNothing) {
    auto preferences = std::make_shared<MemoryPreferences>();
    AppConfiguration configuration;
    configuration.teamServiceAddress = "https://team.example.com";
    auto keyring = std::make_shared<MemorySecretStore>();
    keyring->set(TeamConnection::tokenSecret(), std::string("t"));
    // Without a company the service waits for one and asks nothing (no client: a request would
    // fail loudly); a membership from the user's own file does not count.
    for (bool ownFile : {false, true}) {
        if (ownFile) preferences->set(PreferenceValue(PreferenceTable{{"lid", PreferenceValue("lid-1")}}), "companyMembership");
        auto waiting = TeamConnection::make({configuration, preferences, keyring, nullptr});
        ASSERT_NE(waiting, nullptr) << ownFile;
        EXPECT_EQ(waiting->membership(), std::nullopt) << ownFile;
        EXPECT_EQ(waiting->teamTemplates(std::nullopt), TeamTemplatesReply{}) << ownFile;
        EXPECT_THROW(waiting->sendToAdmins(makeTemplate("hi", "Hello"), std::nullopt), TeamServiceError) << ownFile;
    }
    preferences->setForced({"companyMembership"});
    configuration.teamServiceAddress = "http://team.example.com";
    auto service = TeamConnection::make({configuration, preferences, keyring, std::make_shared<CurlHTTPStreaming>()});
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(service->teamTemplates(std::nullopt), TeamTemplatesReply{});
    try {
        service->sendTemplateCounts("2025-03-03", {});
        ADD_FAILURE() << "sent";
    } catch (const TeamServiceError& error) {
        EXPECT_EQ(error.kind, TeamServiceError::Kind::notConfigured);
    }
}

// A computer that joins its company while the program runs gets the team's templates at once,
// without a restart, and the library follows the company's policy; one that leaves puts them
// away and asks the service nothing more.
TEST(TeamAppModel, AMembershipThatComesOrGoesWhileRunningIsFollowed) {
    moxel::testing::qtApp();
    CompanyComputer computer(false);
    computer.preferences->set(PreferenceValue("cloud"), "inferenceSource");
    computer.keyring->set(TeamConnection::tokenSecret(), std::string("team-token-1"));
    TemplatePack ours = signedTeamPack("team.welcome", "welcome", "3f2504e0-4f89-41d3-9a0c-0305e82c3301");
    computer.server.on(packsPath, TlsStandIn::Reply{200, {}, json{{"packs", {TeamPackSigning::sign(ours, "lid-1", 1, computer.company.privatePEM)}},
                                                                   {"admins", {"admin@fernhill.example"}}}
                                                                  .dump()});
    computer.make();
    const std::filesystem::path file = computer.folder.path() / "managed" / "managed.json";
    std::filesystem::create_directories(file.parent_path());
    CompanyMembershipWatch watch(*computer.preferences, file);
    AppModel& model = *computer.model;
    auto packsAsked = [&] {
        size_t asked = 0;
        for (const auto& seen : computer.server.seen()) asked += seen.head.find(packsPath) != std::string::npos;
        return asked;
    };
    // Runs what the team update posts until `ready` holds, or gives up.
    auto settleUntil = [&](auto ready) {
        for (int i = 0; i < 2000 && !ready(); ++i)
            if (!computer.fakes.queue->runOne()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return ready();
    };

    struct Step {
        const char* what;
        std::optional<std::string> file;  // nothing: the file stays as it is
        const char* org;                  // "": none
        size_t packs;
        bool communityAllowed;
        bool asks;  // the service is asked for the team's templates
        const char* source;
        size_t modelNotices;  // "Model changed" notices told so far
    } steps[] = {
        {"no company at start", std::nullopt, "", 0, true, false, "cloud", 0},
        {"joins Fernhill",
         R"({"companyMembership": {"lid": "lid-1", "org": "Fernhill", "policy": {"communityExtensions": false, "cloudModels": false}}})",
         "Fernhill", 1, false, true, "builtIn", 1},
        // Leaving brings no source back: the user's choice was the built-in model's since.
        {"leaves", R"({"otherSetting": true})", "", 0, true, false, "builtIn", 1},
    };
    // An extension from the community, running before the company's policy arrives.
    ExtensionStore& store = model.extensions().store();
    std::filesystem::create_directories(store.directory());
    std::ofstream(store.directory() / "shelf.js", std::ios::binary)
        << test::script("test.shelf");
    store.noteInstalled("test.shelf", ExtensionStore::Origin::community);
    bool reloaded = false;
    store.load([&] { reloaded = true; });
    ASSERT_TRUE(settleUntil([&] { return reloaded; }));
    auto shelfRuns = [&] { return store.scripts().count("test.shelf") > 0; };
    ASSERT_TRUE(shelfRuns());
    auto modelNotices = [&] {
        size_t told = 0;
        if (auto shown = model.notices().shown()) told += shown->title == "Model changed";
        for (const auto& pending : model.notices().pending()) told += pending.title == "Model changed";
        return told;
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        const size_t before = packsAsked();
        if (step.file) {
            std::ofstream(file, std::ios::binary | std::ios::trunc) << *step.file;
            ASSERT_EQ(watch.reread(), CompanyMembershipWatch::Outcome::followed);
        }
        if (step.asks) EXPECT_TRUE(settleUntil([&] { return packsAsked() > before && !model.templates().team().empty(); }));
        // Whatever is still on its way lands before the next step.
        computer.update();
        EXPECT_EQ(model.organisation().value_or(""), step.org);
        EXPECT_EQ(model.templates().team().size(), step.packs);
        EXPECT_EQ(model.extensions().catalog().communityAllowed(), step.communityAllowed);
        // The extensions load again under the policy now in force: the community's stops and
        // comes back.
        EXPECT_TRUE(settleUntil([&] { return store.loadedFromDisk() && shelfRuns() == step.communityAllowed; }));
        // A policy without the source in use moves suggestions to the built-in model at once.
        EXPECT_EQ(std::string(model.inference().source().rawValue()), step.source);
        EXPECT_EQ(computer.preferences->string("inferenceSource"), step.source);
        EXPECT_TRUE(model.inference().sourceAllowed());
        EXPECT_EQ(modelNotices(), step.modelNotices);
        if (!step.asks) EXPECT_EQ(packsAsked(), before) << "nothing is asked without a membership";
    }
    EXPECT_EQ(computer.server.seen().empty() ? std::string() : json::parse(computer.server.seen().front().body)["token"].get<std::string>(),
              "team-token-1");
}

// An Ollama model answering when a policy that turns Ollama off arrives stops answering at once:
// the built-in model takes over as at start (here it is still to be downloaded), and the user is told.
TEST(TeamAppModel, AModelInUseThatAnArrivingPolicyTurnsOffStopsAnswering) {
    moxel::testing::qtApp();
    test::OllamaStandIn ollama;
    ollama.on(test::OllamaStandIn::tags, test::OllamaStandIn::models({test::OllamaStandIn::local("quill:2b", 2'000'000'000)}));
    ollama.on(test::OllamaStandIn::chat,
              test::OllamaStandIn::body({{"model", "quill:2b"}, {"message", {{"role", "assistant"}, {"content", ""}}}, {"done", true}}));
    CompanyComputer computer(false);
    computer.make();
    AppModel& model = *computer.model;
    model.start();
    const std::filesystem::path file = computer.folder.path() / "managed" / "managed.json";
    std::filesystem::create_directories(file.parent_path());
    CompanyMembershipWatch watch(*computer.preferences, file);
    auto settleUntil = [&](auto ready) {
        for (int i = 0; i < 2000 && !ready(); ++i)
            if (!computer.fakes.queue->runOne()) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return ready();
    };
    RemoteSources& remote = model.inference().remoteSources();
    remote.setOllamaAddressText(QString::fromStdString(ollama.base()));
    remote.connectOllama();
    ASSERT_TRUE(settleUntil([&] { return remote.ollamaConnected(); }));
    remote.useOllamaNamed("quill:2b");
    ASSERT_TRUE(settleUntil([&] { return model.inference().source() == InferenceSource::ollama && model.inference().ready(); }));
    ASSERT_EQ(model.modelInUse().value_or(""), "quill:2b");

    std::ofstream(file, std::ios::binary | std::ios::trunc)
        << R"({"companyMembership": {"lid": "lid-1", "org": "Fernhill", "policy": {"ollama": "off"}}})";
    ASSERT_EQ(watch.reread(), CompanyMembershipWatch::Outcome::followed);
    EXPECT_EQ(model.inference().source(), InferenceSource::builtIn);
    EXPECT_TRUE(settleUntil([&] { return !model.inference().ready(); })) << "Ollama answers no more";
    EXPECT_NE(model.modelInUse().value_or(""), "quill:2b");
    EXPECT_NE(model.readiness().rfind("Ready", 0), 0u) << model.readiness();
    const auto shown = model.notices().shown();
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->title, "Model changed");
}

// The policy the membership carries reaches the stores that honour it.
TEST(TeamAppModel, TheMembershipsPolicyReachesTheStores) {
    for (bool community : {true, false}) {
        CompanyComputer computer;
        computer.preferences->set(
            PreferenceValue(PreferenceTable{{"lid", PreferenceValue("lid-1")},
                                            {"policy", PreferenceValue(PreferenceTable{
                                                           {"communityExtensions", PreferenceValue(community)},
                                                           {"personalTemplates", PreferenceValue(false)}})}}),
            "companyMembership");
        computer.make();
        EXPECT_EQ(computer.model->extensions().store().othersTurnedOff(), !community);
        EXPECT_EQ(computer.model->extensions().catalog().communityAllowed(), community);
        EXPECT_FALSE(computer.model->templates().policy().personalTemplates);
    }
}

// The inference center admits no request while the policy does not allow its source; a source
// not allowed at start gives way to the default built-in model with a notice.
TEST(TeamAppModel, ThePolicyDecidesWhichSourcesAnswer) {
    struct Case {
        const char* what;
        const char* source;
        PreferenceTable policy;
        bool allowed;
        const char* offered;
    } cases[] = {
        {"cloud without cloud models", "cloud", {{"cloudModels", PreferenceValue(false)}}, false, "builtIn,ollama"},
        {"cloud allowed", "cloud", {}, true, "builtIn,ollama,cloud"},
        {"Ollama off", "ollama", {{"ollama", PreferenceValue("off")}}, false, "builtIn,cloud"},
        {"Ollama with local models", "ollama", {{"ollama", PreferenceValue("local")}, {"cloudModels", PreferenceValue(false)}}, true,
         "builtIn,ollama"},
        {"built-in models always", "builtIn", {{"cloudModels", PreferenceValue(false)}, {"ollama", PreferenceValue("off")}}, true,
         "builtIn"},
    };
    for (const Case& c : cases) {
        CompanyComputer computer;
        computer.preferences->set(PreferenceValue(PreferenceTable{{"lid", PreferenceValue("lid-1")}, {"policy", PreferenceValue(c.policy)}}),
                                  "companyMembership");
        computer.preferences->set(PreferenceValue(c.source), "inferenceSource");
        computer.make();
        // A source not allowed gives way to the default built-in model, and the user is told.
        EXPECT_TRUE(computer.model->inference().sourceAllowed()) << c.what;
        InferenceSource expected = c.allowed ? *InferenceSource::fromRawValue(c.source) : InferenceSource(InferenceSource::builtIn);
        EXPECT_EQ(computer.model->inference().source(), expected) << c.what;
        EXPECT_EQ(computer.preferences->string("inferenceSource"), std::string(expected.rawValue())) << c.what;
        EXPECT_EQ(computer.model->inference().browserSource(), expected) << c.what;
        // The Model page offers only the sources the policy allows.
        ModelPageModel page(*computer.model);
        EXPECT_EQ(page.allowedSources().join(","), QString(c.offered)) << c.what;
        auto shown = computer.model->notices().shown();
        std::vector<std::string> titles;
        if (shown) titles.push_back(shown->title + ": " + shown->message + " " + shown->symbol);
        for (const auto& pending : computer.model->notices().pending()) titles.push_back(pending.title);
        EXPECT_EQ(titles.size(), c.allowed ? 0u : 1u) << c.what;
        if (!c.allowed && !titles.empty()) EXPECT_EQ(titles.front().rfind("Model changed: Suggestions use ", 0), 0u) << titles.front();
    }
}

// A pack taught from a file is a community pack: the policy's community templates decide whether
// it may be taught, and the library's packs being turned off leaves it in use.
TEST(TeamAppModel, APackFileIsACommunityPackUnderThePolicy) {
    struct Case {
        const char* what;
        PreferenceTable policy;
        bool learns;
    } cases[] = {
        {"everything allowed", {}, true},
        {"library packs off", {{"libraryTemplates", PreferenceValue(false)}}, true},
        {"community templates off", {{"communityTemplates", PreferenceValue(false)}}, false},
    };
    for (const Case& c : cases) {
        CompanyComputer computer;
        computer.preferences->set(PreferenceValue(PreferenceTable{{"lid", PreferenceValue("lid-1")}, {"policy", PreferenceValue(c.policy)}}),
                                  "companyMembership");
        computer.make();
        AppModel& model = *computer.model;
        const auto file = computer.folder.path() / "pack.json";
        std::ofstream(file, std::ios::binary)
            << makePack("com.example.file", "From a file", {makeTemplate("ff", "From a file", "3f2504e0-4f89-41d3-9a0c-0305e82c3311")})
                   .encoded();
        auto refusal = LibraryTeaching::learnFile(model, file.string());
        EXPECT_EQ(!refusal, c.learns) << c.what;
        if (refusal) EXPECT_EQ(*refusal, "Your company has turned off community templates on this computer.") << c.what;
        const auto& packs = model.templates().packs();
        const bool learned = std::any_of(packs.begin(), packs.end(), [](const TemplatePack& p) { return p.id == "com.example.file"; });
        EXPECT_EQ(learned, c.learns) << c.what;
        EXPECT_EQ(model.templates().expanding("ff").has_value(), c.learns) << c.what;
    }
}

// The company's details arrive with the team's packs, signed with the team's key for this team:
// the store keeps them for fills, and a token signed for another team or by another key is refused.
TEST(TeamAppModel, TheCompanysSignedDetailsReachTheStore) {
    auto detailsFor = [](const std::string& lid, const std::string& name) {
        return json{{"aud", "ambermoxel"}, {"lid", lid}, {"v", 3}, {"saved", "2026-10-19T09:00:00.000Z"},
                    {"body", json{{"name", name}}.dump()}, {"kid", "test"}}
            .dump();
    };
    struct Case {
        const char* what;
        std::string lid;
        bool byTheCompany;
        bool kept;
    };
    const Case cases[] = {
        {"signed for this team", "lid-1", true, true},
        {"signed for another team", "lid-2", true, false},
        {"signed by another key", "lid-1", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CompanyComputer computer;
        computer.keyring->set(TeamConnection::tokenSecret(), std::string("team-token-1"));
        computer.make();
        const std::string& key = c.byTheCompany ? computer.company.privatePEM : computer.stranger.privatePEM;
        json reply = {{"packs", json::array()}, {"company", signToken("amc1", detailsFor(c.lid, "Harbour Tiles"), key)}};
        computer.server.on(packsPath, TlsStandIn::Reply{200, {}, reply.dump()});
        computer.update();
        const auto& company = computer.model->templates().company();
        ASSERT_EQ(company.has_value(), c.kept);
        if (c.kept) EXPECT_EQ(company->value("name"), "Harbour Tiles");
    }
}
