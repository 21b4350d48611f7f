// The center's settings, source choice, derived values, remote policy and lifecycle, over fake
// runtimes on a manual main queue.
#include <gtest/gtest.h>

#include "CenterRig.h"
#include "Completion/ModelErrors.h"
#include "Inference/ModelUpdates.h"

namespace moxel::test {
namespace {

using Purpose = BuiltInModel::Purpose;

class CenterStateTest : public CenterRig {
protected:
    // Connects a cloud provider through the panel with a typed key, consent given.
    void connectCloud(CloudProvider provider = CloudProvider::openai) {
        auto& remote = center->remoteSources();
        remote.setCloudProvider(provider);
        remote.setCloudConsent(true);
        remote.setCloudModel("test-model");
        remote.setCloudAddress("http://127.0.0.1:9");
        remote.setCloudKeyDraft("sk-test-key");
        ASSERT_TRUE(remote.connectCloud());
        ASSERT_TRUE(settle([&] { return remote.configuredCloud().has_value(); }));
        ASSERT_EQ(center->source(), InferenceSource::cloud);
    }
};

TEST_F(CenterStateTest, StartsFromTheSettings) {
    struct Case {
        const char* name;
        PreferenceTable settings;
        InferenceSource source;
        InferenceSource browser;
        bool wizardSystem;
        std::string builtIn;
        std::string ollamaModel;
    };
    const BuiltInModel writingModel = modelRecord("writer-a", "a");
    const BuiltInModel toolModel = modelRecord("tool-a", "t", Purpose::tool);
    const std::vector<Case> cases{
        {"nothing stored", {}, InferenceSource::builtIn, InferenceSource::builtIn, false,
         BuiltInModel::defaultWritingID, "qwen2.5:0.5b"},
        {"an Ollama model and no source", {{"model", "llama3:8b"}}, InferenceSource::ollama, InferenceSource::ollama,
         false, BuiltInModel::defaultWritingID, "llama3:8b"},
        {"an unknown source and an Ollama model", {{"inferenceSource", "Cloud"}, {"model", "m"}},
         InferenceSource::ollama, InferenceSource::ollama, false, BuiltInModel::defaultWritingID, "m"},
        {"the system source", {{"inferenceSource", "system"}}, InferenceSource::system, InferenceSource::builtIn,
         true, BuiltInModel::defaultWritingID, "qwen2.5:0.5b"},
        {"a stored writing model", {{"builtInModel", "writer-a"}}, InferenceSource::builtIn,
         InferenceSource::builtIn, false, "writer-a", "qwen2.5:0.5b"},
        {"a tool model stored as the writing model", {{"builtInModel", "tool-a"}}, InferenceSource::builtIn,
         InferenceSource::builtIn, false, BuiltInModel::defaultWritingID, "qwen2.5:0.5b"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        preferences = std::make_shared<MemoryPreferences>(c.settings);
        auto& made = make({writingModel, toolModel});
        EXPECT_EQ(made.source(), c.source);
        EXPECT_EQ(made.browserSource(), c.browser);
        EXPECT_EQ(made.wizardSystemModel(), c.wizardSystem);
        EXPECT_EQ(made.builtInModelID(), c.builtIn);
        EXPECT_EQ(made.toolModelID(), BuiltInModel::defaultToolID);
        EXPECT_EQ(made.remoteSources().ollamaModel(), c.ollamaModel);
        EXPECT_EQ(made.status(), "Checking local models");
        EXPECT_FALSE(made.ready());
        EXPECT_FALSE(made.loading());
        EXPECT_TRUE(writing->calls().empty()) << "construction starts nothing";
        // The stored id is not rewritten until the user chooses a model.
        EXPECT_EQ(preferences->string("builtInModel"), c.settings.count("builtInModel")
                                                           ? std::optional<std::string>(*c.settings.at("builtInModel").text())
                                                           : std::nullopt);
        center.reset();
    }
}

TEST_F(CenterStateTest, ReadsAllowListsAndRefusalsOnlyOfTheRightShape) {
    preferences->set(PreferenceValue(std::vector<std::string>{"org.example.mail", "org.example.notes"}),
                     "cloudApps.openai");
    preferences->set(PreferenceValue("org.example.single"), "cloudApps.anthropic");
    preferences->set(PreferenceValue(std::vector<std::string>{"org.example.chat"}),
                     "ollamaCloudApps.http://127.0.0.1:11434");
    preferences->set(PreferenceValue(PreferenceTable{{"k1", PreferenceValue("1.0 (100)")}, {"k2", PreferenceValue(3)}}),
                     "modelBuildsRefused");
    make({});
    const std::map<std::string, std::set<std::string>> expected{
        {"cloudApps.openai", {"org.example.mail", "org.example.notes"}},
        {"ollamaCloudApps.http://127.0.0.1:11434", {"org.example.chat"}}};
    EXPECT_EQ(center->remoteApps(), expected);
    EXPECT_TRUE(center->refusedBuilds().empty()) << "one entry that is not a text spoils the whole map";
}

TEST_F(CenterStateTest, AssigningTheSourceAlwaysPersistsButNotifiesOnlyOnChange) {
    make({});
    int notified = 0;
    QObject::connect(center.get(), &InferenceCenter::sourceChanged, [&] { ++notified; });
    preferences->removeObject("inferenceSource");
    center->setSource(InferenceSource::builtIn);
    EXPECT_EQ(notified, 0);
    EXPECT_EQ(preferences->string("inferenceSource"), "builtIn");
    center->setSource(InferenceSource::ollama);
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(preferences->string("inferenceSource"), "ollama");
}

TEST_F(CenterStateTest, ConfigureWithTheCloudWaitsForTheUser) {
    preferences->set(PreferenceValue("cloud"), "inferenceSource");
    preferences->set(PreferenceValue("anthropic"), "cloudProvider");
    make({});
    center->configure();
    queue->drain();
    EXPECT_FALSE(center->ready());
    EXPECT_FALSE(center->loading());
    EXPECT_EQ(center->status(), "Connect your provider");
    EXPECT_EQ(center->remoteSources().cloudStatus(), "Choose Use Model to connect Anthropic");
    EXPECT_EQ(calls.resets, 1);
    EXPECT_EQ(center->activeName(), "Choose a cloud model");
    EXPECT_EQ(center->servingModel(), "none");
    EXPECT_TRUE(center->usesRemote());
    EXPECT_FALSE(center->remoteRecipient());
    EXPECT_FALSE(center->remoteAccessPolicy().enabled);

    // Reload does nothing for the cloud.
    center->reload();
    EXPECT_EQ(center->status(), "Connect your provider");
    EXPECT_TRUE(writing->calls().size() == 1 && writing->calls()[0] == "stop") << "only configure's stop";
}

TEST_F(CenterStateTest, ConfigureKeepsAServerThatAlreadyServesTheChosenModel) {
    const BuiltInModel model = installed("writer-a", "weights a");
    preferences->set(PreferenceValue("writer-a"), "builtInModel");
    make({model});
    writing->serveNow(model);
    const uint64_t revision = center->connectionRevision();
    center->configure();
    EXPECT_EQ(writing->count("stop"), 0);
    EXPECT_EQ(writing->count("start"), 0);
    EXPECT_EQ(center->connectionRevision(), revision);
    EXPECT_EQ(calls.resets, 0);
    EXPECT_TRUE(center->ready());
    EXPECT_EQ(center->status(), "Model writer-a is loaded.");
}

TEST_F(CenterStateTest, NamesTheAnsweringModel) {
    const BuiltInModel model = installed("writer-a", "weights a");
    preferences->set(PreferenceValue("writer-a"), "builtInModel");
    make({model}, true);
    EXPECT_EQ(center->activeName(), "Model writer-a");
    EXPECT_EQ(center->servingModel(), "writer-a") << "no model loaded: the chosen id";
    center->setBuiltInModelID("nothing-like-it");
    EXPECT_EQ(center->activeName(), "On this computer");
    center->setBuiltInModelID("writer-a");
    center->standIn(model, std::nullopt);
    EXPECT_EQ(center->activeName(), "Sys Model");
    EXPECT_EQ(center->servingModel(), "system.model");
    center->setSource(InferenceSource::ollama);
    EXPECT_FALSE(center->standingIn()) << "another source ends standing in";
    EXPECT_EQ(center->activeName(), "qwen2.5:0.5b");
    EXPECT_EQ(center->servingModel(), "qwen2.5:0.5b");
    EXPECT_FALSE(center->usesRemote());
}

TEST_F(CenterStateTest, AdmitsApplicationsByTheActiveSource) {
    make({});
    // Not ready: refused whatever the source.
    for (auto source : InferenceSource::allCases()) {
        center->setSource(source);
        EXPECT_THROW(center->admit(std::string("org.example.mail")), InferenceError) << source.rawValue();
    }
    // A local source admits every application once ready, also without an identity.
    center->setSource(InferenceSource::builtIn);
    center->setReady(true);
    EXPECT_NO_THROW(center->admit(std::string("org.example.mail")));
    EXPECT_NO_THROW(center->admit(std::nullopt));
    // An Ollama model on this machine ignores an Ollama Cloud allow-list.
    center.reset();
    preferences->set(PreferenceValue(std::vector<std::string>{"org.example.chat"}),
                     "ollamaCloudApps.http://127.0.0.1:11434");
    make({});
    center->setSource(InferenceSource::ollama);
    center->setReady(true);
    EXPECT_FALSE(center->usesRemote());
    EXPECT_NO_THROW(center->admit(std::string("org.example.mail")));
    EXPECT_TRUE(center->remoteAllowedApps().empty());
    // Once the answering model runs in Ollama Cloud, that list applies.
    center->remoteSources().setOllamaCloudConsent(true);
    center->remoteSources().setActiveOllamaCloud(true);
    EXPECT_EQ(center->remoteRecipient(), "Ollama Cloud");
    EXPECT_EQ(center->remoteAllowedApps(), std::set<std::string>{"org.example.chat"});
    EXPECT_NO_THROW(center->admit(std::string("org.example.chat")));
    EXPECT_THROW(center->admit(std::string("org.example.mail")), ProviderError);
    // The program's own request (the template editor's line guess) names no application.
    EXPECT_NO_THROW(center->admit(std::nullopt));
}

// A company that turns cloud models off: connecting is refused, says why, and changes nothing.
TEST_F(CenterStateTest, ConnectingACloudProviderIsRefusedWhileTheCompanyTurnsCloudModelsOff) {
    policy.cloudModels = false;
    make({});
    const InferenceSource before = center->source();
    auto& remote = center->remoteSources();
    remote.setCloudProvider(CloudProvider::openai);
    remote.setCloudConsent(true);
    remote.setCloudModel("test-model");
    remote.setCloudAddress("http://127.0.0.1:9");
    remote.setCloudKeyDraft("sk-test-key");
    EXPECT_FALSE(remote.connectCloud());
    EXPECT_FALSE(remote.configuredCloud().has_value());
    EXPECT_EQ(center->source(), before);
    EXPECT_NE(remote.cloudStatus().find("cloud models"), std::string::npos) << remote.cloudStatus();
    EXPECT_TRUE(cloudKeys.empty());

    // The same steps connect once the company allows it.
    policy.cloudModels = true;
    EXPECT_TRUE(remote.connectCloud());
}

// A source the company's policy refuses is told as that, not as a model to start, for every
// application and for the program's own requests.
TEST_F(CenterStateTest, ASourceTheCompanyRefusesIsToldAsTheCompanysRefusal) {
    struct Case {
        const char* name;
        std::function<void(CompanyPolicy&)> rule;
        InferenceSource source;
        bool ollamaCloud;
        std::string told;
    };
    const std::vector<Case> cases = {
        {"cloud models off", [](CompanyPolicy& p) { p.cloudModels = false; }, InferenceSource::cloud, false,
         "Your company has turned off cloud models on this computer."},
        {"Ollama off", [](CompanyPolicy& p) { p.ollama = CompanyPolicy::Ollama::off; }, InferenceSource::ollama, false,
         "Your company has turned off Ollama on this computer."},
        {"Ollama here only, a cloud model", [](CompanyPolicy& p) { p.ollama = CompanyPolicy::Ollama::local; },
         InferenceSource::ollama, true, "Your company allows only Ollama models that run on this computer."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        policy = CompanyPolicy::open();
        center.reset();
        make({});
        center->setSource(c.source);
        center->remoteSources().setActiveOllamaCloud(c.ollamaCloud);
        center->setReady(true);
        c.rule(policy);
        ASSERT_FALSE(center->sourceAllowed());
        for (const std::optional<std::string>& bundle : {std::optional<std::string>("org.example.mail"),
                                                         std::optional<std::string>()}) {
            try {
                center->admit(bundle);
                ADD_FAILURE() << "admitted";
            } catch (const InferenceCenter::TurnedOffByCompany& refusal) {
                EXPECT_EQ(refusal.what(), c.told);
            } catch (const std::exception& other) {
                ADD_FAILURE() << "told: " << other.what();
            }
        }
    }
    policy = CompanyPolicy::open();
}

TEST_F(CenterStateTest, RemoteSourcesServeOnlyApplicationsTheUserAllowed) {
    make({});
    connectCloud();
    ASSERT_TRUE(center->ready());
    EXPECT_EQ(center->remoteRecipient(), "OpenAI");
    EXPECT_TRUE(center->remoteAccessPolicy().enabled);
    const int resets = calls.resets;

    struct Case {
        std::optional<std::string> bundle;
        bool admitted;
    };
    auto check = [&](const std::vector<Case>& cases) {
        for (const auto& c : cases) {
            SCOPED_TRACE(c.bundle.value_or("<no identity>"));
            if (c.admitted) {
                EXPECT_NO_THROW(center->admit(c.bundle));
            } else {
                try {
                    center->admit(c.bundle);
                    ADD_FAILURE() << "admitted";
                } catch (const ProviderError& error) {
                    EXPECT_EQ(error.kind(), ProviderError::Kind::denied);
                    EXPECT_STREQ(error.what(), "Cloud suggestions are not enabled for this app.");
                }
            }
        }
    };
    // A fresh recipient serves no application; the program's own request, which names none, is
    // served once the user consented; an application without a name is none of the allowed.
    check({{"org.example.mail", false}, {std::nullopt, true}, {"", false}});

    center->allowCloudApp(std::string("org.example.mail"), true);
    EXPECT_EQ(calls.resets, resets + 1);
    EXPECT_EQ(preferences->stringArray("cloudApps.openai"), (std::vector<std::string>{"org.example.mail"}));
    check({{"org.example.mail", true}, {"org.example.notes", false}, {std::nullopt, true}});

    // Consent withdrawn in the settings: nothing is served.
    preferences->set(PreferenceValue(false), "cloudConsent.openai");
    check({{"org.example.mail", false}, {std::nullopt, false}});
}

TEST_F(CenterStateTest, AllowingAnAppWithoutARemoteRecipientDoesNothing) {
    make({});
    center->setSource(InferenceSource::cloud);  // no configuration yet
    center->allowCloudApp(std::string("org.example.mail"), true);
    EXPECT_TRUE(center->remoteApps().empty());
    EXPECT_FALSE(preferences->object("cloudApps.openai"));
    EXPECT_EQ(calls.resets, 0);
}

TEST_F(CenterStateTest, StopEndsEveryRuntimeAndKeepsTheState) {
    make({}, false, true);
    center->setStatus("Model x is loaded.");
    center->setReady(true);
    center->stop();
    EXPECT_EQ(writing->count("stop"), 1);
    EXPECT_EQ(tool->count("stop"), 1);
    EXPECT_EQ(instruction->count("stop"), 1);
    EXPECT_TRUE(center->ready());
    EXPECT_EQ(center->status(), "Model x is loaded.");
    EXPECT_EQ(center->source(), InferenceSource::builtIn);
}

// The keeper the center makes follows the network conditions it is handed, not the desktop's own.
TEST_F(CenterStateTest, UpdatesFollowTheNetworkConditionsGiven) {
    auto given = std::make_shared<OpenConditions>();
    networkConditions = given;
    make({});
    ASSERT_TRUE(std::dynamic_pointer_cast<ModelUpdates>(center->updates()));
    EXPECT_TRUE(given->onChange);
}

}  // namespace
}  // namespace moxel::test
