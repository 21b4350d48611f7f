// The cloud section of the Model page over a real app model: the Model pop-up over the published
// presets, where the key comes from and the button beside the key field, the permission's words
// per provider, the slow-answer warning after a slow sample, and the section's groups on screen.
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <thread>
#include <unistd.h>

#include "Inference/CloudModelCatalog.h"
#include "Inference/InferenceCenter.h"
#include "ModelPage/ModelPageModel.h"
#include "Onboarding/OnboardingModel.h"
#include "Platform/HTTPStreaming.h"
#include "Platform/SecretStore.h"
#include "Providers/CloudModelList.h"
#include "modelpage/PageRig.h"
#include "App/AppModelOptions.h"

namespace moxel {
namespace {

using pagetest::eventually;
using pagetest::PageRig;
using Environment = std::map<std::string, std::string>;

struct CloudRig : PageRig {
    explicit CloudRig(Environment environment, std::shared_ptr<MemorySecretStore> keys = nullptr,
                      std::function<void(AppModelSeams&)> more = {})
        : PageRig({}, [&](AppModelSeams& seams) {
              // A home of its own with no shell files, so a rescan finds only what the test gives.
              environment["HOME"] = home();
              seams.environment = environment;
              seams.keyStore = keys ? keys : std::make_shared<MemorySecretStore>();
              if (more) more(seams);
          }) {
        model->finishOnboarding();
        window->chooseModel();
        page().setBrowserSource("cloud");
    }
    static std::string home() {
        const std::filesystem::path folder =
            std::filesystem::temp_directory_path() / ("moxel-cloud-home-" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder);
        return folder.string();
    }
    ModelPageModel& page() { return *window->modelPageModel(); }
    RemoteSources& remote() { return model->inference().remoteSources(); }
    QString said(const char* field) { return page().cloud().value(field).toString(); }
};

TEST(ModelPageCloud, KeySourceRowAndKeyButtonFollowWhereTheKeyComesFrom) {
    CloudRig rig(Environment{{"OPENAI_API_KEY", "sk-from-environment"}});
    rig.remote().setCloudProviderText("openai");
    // Found in the environment.
    EXPECT_EQ(rig.said("keyTitle"), "Found a key on this computer");
    EXPECT_EQ(rig.said("keyDetail"), QString::fromUtf8("OPENAI_API_KEY, from your environment. It stays in memory and isn\u2019t saved."));
    EXPECT_EQ(rig.said("keyRowTitle"), "Use a different key");
    EXPECT_EQ(rig.said("keyButton"), "");
    // A draft of spaces is no key.
    rig.remote().setCloudKeyDraft("   ");
    EXPECT_EQ(rig.said("keyTitle"), "Found a key on this computer");
    EXPECT_EQ(rig.said("keyButton"), "");
    // A typed key wins, and Clear empties it.
    rig.remote().setCloudKeyDraft("sk-typed");
    EXPECT_EQ(rig.said("keyTitle"), "Using the key you entered");
    EXPECT_EQ(rig.said("keyDetail"), QString::fromUtf8("It\u2019s saved to your keyring when you choose Use Model."));
    EXPECT_EQ(rig.said("keyButton"), "Clear");
    rig.page().pressKeyButton();
    EXPECT_EQ(rig.remote().cloudKeyDraft(), "");
    EXPECT_EQ(rig.said("keyButton"), "");

    // Nothing anywhere for another provider.
    rig.remote().setCloudProviderText("anthropic");
    // The first provider change looks in the shell files once.
    EXPECT_EQ(rig.said("keyTitle"), QString::fromUtf8("Looking for a key\u2026"));
    EXPECT_EQ(rig.said("keyDetail"), "Checking your environment and shell files.");
    ASSERT_TRUE(eventually([&] { return !rig.remote().environmentKeysScanning(); }));
    EXPECT_EQ(rig.said("keyTitle"), "No key yet");
    EXPECT_EQ(rig.said("keyDetail"), "Paste a Anthropic key below, or choose Rescan to look in your shell files.");
    EXPECT_EQ(rig.said("keyRowTitle"), "API key");
}

TEST(ModelPageCloud, SavedKeyBesideAFoundKeyIsRemovedByUseFoundKey) {
    auto keys = std::make_shared<MemorySecretStore>();
    keys->set(Secret::apiKey(CloudProvider::openai), "sk-saved");
    CloudRig rig(Environment{{"OPENAI_API_KEY", "sk-from-environment"}}, keys);
    rig.store->set(PreferenceValue(true), "cloudKeySaved.openai");
    rig.remote().setCloudProviderText("deepseek");
    rig.remote().setCloudProviderText("openai");
    ASSERT_TRUE(rig.remote().cloudKeySaved());
    EXPECT_EQ(rig.said("keyTitle"), "Using your saved key");
    EXPECT_EQ(rig.said("keyDetail"), "Stored in your keyring.");
    EXPECT_EQ(rig.said("keyButton"), "Use Found Key");
    rig.page().pressKeyButton();
    EXPECT_FALSE((*keys)[Secret::apiKey(CloudProvider::openai)].has_value());
    EXPECT_EQ(rig.said("keyTitle"), "Found a key on this computer");
    EXPECT_EQ(rig.remote().cloudStatus(), "Override removed. Test the environment key to reconnect.");
}

TEST(ModelPageCloud, ModelPopUpShowsOtherForATypedIdAndPresetsFillTheId) {
    CloudRig rig(Environment{});
    rig.remote().setCloudProviderText("openai");
    const auto presets = CloudModelList::builtIn().presets(CloudProvider::openai);
    ASSERT_GE(presets.size(), 2u);
    rig.remote().setCloudModel("my-own-model");
    QVariantList choices = rig.page().cloud().value("choices").toList();
    ASSERT_EQ(choices.size(), qsizetype(presets.size() + 1));
    EXPECT_EQ(choices.value(0).toMap().value("title").toString(), "Other");
    EXPECT_EQ(rig.said("preset"), "");
    // "Other" keeps the typed id; a preset replaces it.
    rig.page().pickCloudPreset("");
    EXPECT_EQ(rig.remote().cloudModel(), "my-own-model");
    rig.page().pickCloudPreset(QString::fromStdString(presets[1].id));
    EXPECT_EQ(rig.remote().cloudModel(), presets[1].id);
    EXPECT_EQ(rig.said("preset").toStdString(), presets[1].id);
    choices = rig.page().cloud().value("choices").toList();
    ASSERT_EQ(choices.size(), qsizetype(presets.size()));
    EXPECT_EQ(choices.value(0).toMap().value("title").toString().toStdString(), presets[0].label());
}

TEST(ModelPageCloud, PermissionWordsNameTheProviderExceptOpenRouter) {
    CloudRig rig(Environment{});
    struct Case {
        const char* provider;
        const char* title;
        const char* detail;
    } cases[] = {
        {"openai", "Allow the scratchpad to use OpenAI",
         "Text near your cursor is sent to OpenAI, under its data policies. Other apps need their own approval in Apps."},
        {"kimi", "Allow the scratchpad to use Kimi",
         "Text near your cursor is sent to Kimi, under its data policies. Other apps need their own approval in Apps."},
        {"openrouter", "Allow the scratchpad to use OpenRouter",
         "OpenRouter passes your text to the model\u2019s provider. Both their data policies apply. Other apps need their "
         "own approval in Apps."},
    };
    for (const Case& c : cases) {
        rig.remote().setCloudProviderText(c.provider);
        EXPECT_EQ(rig.said("consentTitle"), QString::fromUtf8(c.title)) << c.provider;
        EXPECT_EQ(rig.said("consentDetail"), QString::fromUtf8(c.detail)) << c.provider;
        EXPECT_EQ(rig.said("documentation").toStdString(),
                  std::string(CloudProvider::fromRawValue(c.provider)->documentation()));
    }
    // The base address row only for the providers that need one.
    for (const char* provider : {"qwen", "kimi", "openai"}) {
        rig.remote().setCloudProviderText(provider);
        ASSERT_TRUE(eventually([&] {
            QQuickItem* row = rig.item("cloud-base-url-row");
            return row && row->isVisible() == (std::string(provider) != "openai");
        })) << provider;
    }
}

TEST(ModelPageCloud, ASlowSampleShowsTheWarningAndTheButtonReadsInUse) {
    CloudRig rig(Environment{}, nullptr, [](AppModelSeams& seams) {
        seams.cloudCompletion = [](const CloudConfiguration&, const CompletionRequest&, const std::string&,
                                   std::stop_token) {
            std::this_thread::sleep_for(std::chrono::milliseconds(450));
            return std::string(" so much");
        };
    });
    rig.remote().setCloudProviderText("openai");
    EXPECT_FALSE(rig.page().cloud().value("slow").toBool());
    EXPECT_FALSE(rig.page().cloud().value("useEnabled").toBool());  // no key, no permission
    rig.remote().setCloudKeyDraft("sk-typed");
    rig.remote().setCloudConsent(true);
    EXPECT_TRUE(rig.page().cloud().value("useEnabled").toBool());
    EXPECT_EQ(rig.said("useTitle"), "Use Model");
    rig.remote().useCloudModel();
    ASSERT_TRUE(eventually([&] { return rig.remote().cloudSelectionIsActive(); })) << rig.remote().cloudStatus();
    EXPECT_TRUE(rig.page().cloud().value("slow").toBool());
    EXPECT_EQ(rig.said("useTitle"), "In Use");
    EXPECT_FALSE(rig.page().cloud().value("useEnabled").toBool());
    ASSERT_TRUE(eventually([&] { return rig.item("cloud-slow") && rig.item("cloud-slow")->isVisible(); }));
    EXPECT_TRUE(rig.item("cloud-key-source")->isVisible());
}

// A key typed in the wizard and no network: the failure names the provider and says what to do,
// the wizard's forward control says why it waits, and the Model page's key field holds the key
// its words speak of.
TEST(ModelPageCloud, OfflineTheFailureNamesTheProviderAndTheTypedKeyStaysInItsField) {
    struct Case {
        HTTPError::Kind kind;
        const char* what;
        const char* status;
    };
    const Case cases[] = {
        {HTTPError::Kind::hostNotFound, "A server with the specified host name could not be found.",
         "Anthropic can\u2019t be reached. Check your internet connection, then choose Use Model to try again."},
        {HTTPError::Kind::cannotConnect, "Could not connect to the server.",
         "Anthropic can\u2019t be reached. Check your internet connection, then choose Use Model to try again."},
        // A failure the provider itself gave keeps its own words.
        {HTTPError::Kind::other, "The server said no.", "The server said no."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PageRig rig({}, [&](AppModelSeams& seams) {
            seams.environment = std::map<std::string, std::string>{{"HOME", CloudRig::home()}};
            seams.keyStore = std::make_shared<MemorySecretStore>();
            seams.cloudCompletion = [c](const CloudConfiguration&, const CompletionRequest&, const std::string&,
                                        std::stop_token) -> std::string { throw HTTPError(c.kind, c.what); };
        });
        OnboardingModel& wizard = rig.wizard();
        RemoteSources& remote = rig.model->inference().remoteSources();
        wizard.setSourceChoice("cloud");
        remote.setCloudProviderText("anthropic");
        ASSERT_TRUE(eventually([&] { return rig.item("cloud-choice") != nullptr; }));
        EXPECT_FALSE(wizard.forwardEnabled());
        EXPECT_EQ(wizard.forwardHint(), "Choose Use Model and wait for Anthropic to answer to go on.");
        ASSERT_TRUE(eventually([&] { return rig.item("forward-hint") && rig.item("forward-hint")->isVisible(); }));
        EXPECT_EQ(rig.text("forward-hint"), wizard.forwardHint());

        remote.setCloudKeyDraft("sk-ant-typed");
        remote.setCloudConsent(true);
        remote.useCloudModel();
        ASSERT_TRUE(eventually([&] { return !remote.cloudConnecting(); }));
        EXPECT_EQ(remote.cloudStatus(), c.status);
        EXPECT_EQ(rig.text("cloud-status").toStdString(), c.status);
        EXPECT_FALSE(wizard.forwardEnabled());

        // Later, on the Model page: the words and the field agree.
        rig.model->finishOnboarding();
        rig.window->chooseModel();
        rig.window->modelPageModel()->setBrowserSource("cloud");
        ASSERT_TRUE(eventually([&] { return rig.item("cloud-key") && rig.item("cloud-key")->isVisible(); }));
        EXPECT_EQ(rig.window->modelPageModel()->cloud().value("keyTitle").toString(), "Using the key you entered");
        EXPECT_EQ(rig.text("cloud-key"), "sk-ant-typed") << "the page speaks of a key its field doesn't hold";
    }
}

}  // namespace
}  // namespace moxel

namespace moxel {
namespace {

// A published-list fetch that waits until it is told to stop, and counts starts and stops.
struct HeldCloudListFetch {
    std::mutex mutex;
    std::condition_variable_any changed;
    int started = 0;
    int stopped = 0;
    CloudModelCatalog::Fetch fetch() {
        return [this](std::stop_token stop) -> CloudModelList {
            std::unique_lock lock(mutex);
            ++started;
            changed.wait(lock, stop, [] { return false; });
            ++stopped;
            throw CloudModelListError::unreachable(0);
        };
    }
    int starts() {
        std::lock_guard lock(mutex);
        return started;
    }
    int stops() {
        std::lock_guard lock(mutex);
        return stopped;
    }
};

// The list fetched as the cloud section comes into view stops when the section leaves it, by
// whichever way it leaves; coming back fetches again, since nothing was read.
TEST(ModelPageCloud, TheListFetchStopsWhenTheSectionLeavesTheView) {
    struct Case {
        const char* how;
        std::function<void(CloudRig&)> leave;
    };
    const std::vector<Case> cases = {
        {"another source picked", [](CloudRig& rig) { rig.page().setBrowserSource("builtIn"); }},
        {"another tab chosen", [](CloudRig& rig) { rig.model->setTab(MainTab::home); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.how);
        auto held = std::make_shared<HeldCloudListFetch>();
        CloudRig rig({}, nullptr, [&](AppModelSeams& seams) { seams.cloudModelsFetch = held->fetch(); });
        CloudModelCatalog& catalog = *rig.model->inference().cloudModels();
        ASSERT_TRUE(eventually([&] { return held->starts() == 1; }));
        EXPECT_TRUE(catalog.refreshing());
        c.leave(rig);
        ASSERT_TRUE(eventually([&] { return held->stops() == 1; })) << "the fetch runs on out of view";
        EXPECT_FALSE(catalog.refreshing());
        EXPECT_FALSE(rig.store->object("cloudModelsRead"));

        rig.window->chooseModel();
        rig.page().setBrowserSource("cloud");
        ASSERT_TRUE(eventually([&] { return held->starts() == 2; }));
        EXPECT_TRUE(catalog.refreshing());
    }
}

}  // namespace
}  // namespace moxel
