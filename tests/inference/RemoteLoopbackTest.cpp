// The remote sources end to end on loopback: the Ollama stand-in behind the real Ollama client,
// and a cloud provider stand-in behind the real streamed completion, with keys in a private
// Secret Service keyring.
#include <gtest/gtest.h>

#include "Inference/RemoteSources.h"
#include "Linux/LibsecretSecretStore.h"
#include "support/CloudStandIns.h"
#include "support/OllamaStandIn.h"
#include "support/RemoteSourcesFakes.h"
#include "support/SecretServiceSession.h"

using namespace moxel;
using namespace moxel::test;

namespace {

// The bed with the real Ollama operations (no scripted listing or warm-up).
RemoteSources::Dependencies realOllama(RemoteBed& bed) {
    RemoteSources::Dependencies d = bed.dependencies();
    d.listOllama = nullptr;
    d.warmOllama = nullptr;
    return d;
}

}  // namespace

TEST(RemoteLoopback, OllamaConnectListWarmAndAnswer) {
    OllamaStandIn ollama;
    ollama.on(OllamaStandIn::tags, OllamaStandIn::models({OllamaStandIn::local("qwen2.5:0.5b", 2'000'000'000),
                                                          OllamaStandIn::local("llama3:8b", 5'000'000'000),
                                                          OllamaStandIn::cloud("gpt-oss:120b-cloud")}));
    ollama.on(OllamaStandIn::chat, OllamaStandIn::chatReply({"I will send the", " report", " to", " you"}));

    RemoteBed bed;
    RemoteSources& s = bed.make(realOllama(bed));
    s.setOllamaAddress(ollama.base());
    s.connectOllama();
    bed.queue->drain();
    bed.queue->runNext();  // the listing
    EXPECT_TRUE(s.ollamaConnected());
    EXPECT_EQ(s.ollamaStatus(), "Connected. 2 local, 1 cloud.");
    ASSERT_EQ(s.ollamaModels().size(), 3u);
    EXPECT_EQ(s.ollamaModels()[0].name, "qwen2.5:0.5b");
    EXPECT_EQ(bed.preferences->string("ollamaAddress"), ollama.base());

    s.useOllamaNamed("llama3:8b");
    EXPECT_TRUE(bed.host.loading());
    bed.queue->runNext();  // the warm-up
    EXPECT_TRUE(bed.host.ready());
    EXPECT_EQ(bed.host.status, "llama3:8b is loaded.");
    EXPECT_EQ(bed.host.currentSource, InferenceSource::ollama);
    EXPECT_EQ(bed.host.readies, std::vector<InferenceSource>{InferenceSource::ollama});
    const auto chats = ollama.bodies(OllamaStandIn::chat);
    ASSERT_EQ(chats.size(), 1u);
    EXPECT_EQ(chats[0]["model"], "llama3:8b");

    // The client that routing uses now talks to this server.
    EXPECT_EQ(s.client()->endpoint().url(), ollama.base());
    const TextContext context("Thanks for the notes. I will send the", "", "", "");
    EXPECT_FALSE(s.client()->completion(CompletionRequest{.context = context, .remaining = 10}, s.ollamaModel(), false).empty());
}

TEST(RemoteLoopback, OllamaFailuresShowTheirSentences) {
    OllamaStandIn ollama;
    ollama.on(OllamaStandIn::tags, OllamaStandIn::models({OllamaStandIn::cloud("gpt-oss:120b-cloud")}));
    ollama.on(OllamaStandIn::chat, OllamaStandIn::error(401, "unauthorized"));

    RemoteBed bed;
    RemoteSources& s = bed.make(realOllama(bed));
    s.setOllamaAddress(ollama.base());
    s.setOllamaCloudConsent(true);
    s.connectOllama();
    bed.queue->drain();
    bed.queue->runNext();
    EXPECT_TRUE(s.ollamaCloudConsent() == false) << "the new address has no consent of its own yet";
    s.setOllamaCloudConsent(true);
    s.useOllamaNamed("gpt-oss:120b-cloud");
    EXPECT_EQ(bed.host.status, "Connecting to Ollama Cloud and testing suggestions…");
    bed.queue->runNext();
    EXPECT_EQ(bed.host.status, "Sign in to Ollama to use this cloud model, then try again.");
    EXPECT_FALSE(bed.host.ready());
    EXPECT_FALSE(bed.host.loading());

    ollama.on(OllamaStandIn::tags, OllamaStandIn::error(500, "broken"));
    s.refreshOllama(false);
    bed.queue->runNext();
    EXPECT_EQ(s.ollamaStatus(), "Open Ollama on this computer, check the address, then try again.");
    EXPECT_EQ(bed.host.status, "Ollama unavailable");
    EXPECT_TRUE(s.ollamaModels().empty());
}

TEST(RemoteLoopback, CloudKeyTestWithTheSecretServiceKeyring) {
    auto& session = SecretServiceSession::shared();
    ASSERT_TRUE(session.ready()) << session.failure();
    auto keyring = std::make_shared<LibsecretSecretStore>("org.ambermoxel.test.remote");
    const Secret secret = Secret::apiKey(CloudProvider::anthropic);
    keyring->remove(secret);

    CloudStandIn server(CloudProvider::anthropic);
    // The model repeats the writer's last clause, then continues it.
    server.on(CloudStandIn::text({"Thank you for", " all", " the", " help", "."}));

    RemoteBed bed;
    bed.preferences->set(PreferenceValue("anthropic"), "cloudProvider");
    bed.preferences->set(PreferenceValue(server.baseURL()), "cloudAddress.anthropic");
    RemoteSources::Dependencies d = bed.dependencies();
    d.keyStore = keyring;
    d.cloudCompletion = nullptr;  // the real streamed completion
    d.makeConfiguration = [](CloudProvider provider, std::string model, std::string baseURL) {
        return CloudConfiguration::forLoopbackTesting(provider, std::move(model), std::move(baseURL));
    };
    RemoteSources& s = bed.make(std::move(d));
    EXPECT_EQ(s.cloudAddress(), server.baseURL());

    // A typed key with the sample sentence makes the configuration answer, and is kept.
    s.setCloudConsent(true);
    s.setCloudKeyDraft(server.key() + "\n");
    ASSERT_TRUE(s.connectCloud());
    bed.queue->runNext();
    EXPECT_TRUE(server.complaints().empty()) << server.complaints().front();
    ASSERT_EQ(server.requestCount(), 1u);
    EXPECT_EQ(server.requests()[0].header("x-api-key"), server.key());
    EXPECT_EQ(s.cloudStatus().rfind("Active in the scratchpad. Sample took ", 0), 0u) << s.cloudStatus();
    EXPECT_TRUE(bed.host.ready());
    EXPECT_EQ(bed.host.currentSource, InferenceSource::cloud);
    EXPECT_EQ(bed.host.status, "Anthropic, claude-haiku-5-5");
    EXPECT_EQ(keyring->read(secret), server.key());
    EXPECT_TRUE(s.cloudSelectionIsActive());

    // A wrong key fails its test and leaves the working key in the keyring and in use.
    s.setCloudKeyDraft("sk-wrong-key-000000");
    ASSERT_TRUE(s.connectCloud());
    bed.queue->runNext();
    EXPECT_EQ(s.cloudStatus(), "The provider rejected access. Check your key, account and region.");
    EXPECT_EQ(keyring->read(secret), server.key());
    EXPECT_EQ(s.activeCloudKey(), server.key());
    EXPECT_TRUE(bed.host.ready());

    // Switching consent off stops it; removing the saved key empties the keyring.
    s.setCloudKeyDraft("");
    s.setCloudConsent(false);
    EXPECT_FALSE(bed.host.ready());
    EXPECT_EQ(bed.host.status, "Choose Use Model to turn on cloud suggestions");
    s.removeCloudKey();
    EXPECT_EQ(keyring->read(secret), std::nullopt);
    EXPECT_EQ(s.cloudStatus(), "Key removed from the keyring");
    EXPECT_EQ(s.cloudKeyPlaceholder(), "Paste your API key");

    // A rescan finds the key in the environment; its test connects without saving it.
    bed.currentEnvironment = {{"ANTHROPIC_API_KEY", server.key()}};
    s.rescanEnvironmentKeys();
    bed.queue->runNext();
    EXPECT_EQ(s.cloudKeyPlaceholder(), "Optional: enter a different API key");
    s.setCloudConsent(true);
    ASSERT_TRUE(s.connectCloud());
    bed.queue->runNext();
    EXPECT_TRUE(bed.host.ready());
    EXPECT_EQ(s.activeCloudKey(), server.key());
    EXPECT_FALSE(s.cloudKeySaved());
    EXPECT_EQ(keyring->read(secret), std::nullopt);
    EXPECT_EQ(bed.host.readies, (std::vector<InferenceSource>{InferenceSource::cloud, InferenceSource::cloud}));
}
