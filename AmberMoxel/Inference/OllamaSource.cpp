// An Ollama server as a source: its chosen model answers through the Ollama client. The server's
// listing, warm-up and Ollama Cloud consent live in RemoteSources.
#include "Inference/InferenceCenter.h"
#include "Inference/SourceEngine.h"
#include "Providers/OllamaEndpoint.h"
#include "Settings/AppSettings.h"
#include "Team/CompanyPolicy.h"

namespace moxel {

namespace {

// Adapts the Ollama state to the `SourceEngine` interface. Requests and the questions about remote
// use work from a `RemoteReadings` value taken from the center, while listing and warm-up go
// through `remote()`. It keeps no state of its own beyond the reference to the center.
class OllamaSource final : public SourceEngine {
public:
    explicit OllamaSource(InferenceCenter& center) : center_(center) {}

    InferenceSource kind() const override { return InferenceSource::ollama; }

    // True asks for the chosen model to be warmed once the listing arrives.
    void start() override { remote().startOllamaRefresh(true); }

    void reload() override {
        // Ready has to be cleared first, because `warmOllama` returns at once while the host is
        // ready.
        center_.setReady(false);
        remote().warmOllama();
    }

    void browsed() override {
        // Browsing only fills an empty list. Passing false means that looking at the models does
        // not warm one, and a listing under way is left to finish.
        if (remote().ollamaModels().empty() && !remote().ollamaConnecting()) remote().startOllamaRefresh(false);
    }

    // The server is listed again, so readiness follows what it says.
    void connectionLost() override {
        if (!remote().ollamaConnecting()) remote().startOllamaRefresh(true);
    }

    Job completion(const CompletionRequest& request) const override {
        // Client, model and cloud flag are read now and captured by value, so the job never
        // touches the center and a later change of model does not affect a request already made.
        const InferenceCenter::RemoteReadings readings = center_.remote();
        auto client = clientOf(readings);
        const std::string model = readings.ollamaModel;
        const bool cloud = readings.activeOllamaCloud;
        return [client, model, cloud, request](std::stop_token stop) {
            return client->completion(request, model, cloud, std::move(stop));
        };
    }

    // The unnamed flag is ignored for this source. The examples are copied into the client's own
    // type before the work is handed to `runRequest`, so the closure owns everything it uses.
    void instruct(const std::shared_ptr<CenterTask>& task, const ComposePrompt& prompt, int maxTokens, double seconds,
                  bool, Answer done) override {
        const InferenceCenter::RemoteReadings readings = center_.remote();
        auto client = clientOf(readings);
        const std::string model = readings.ollamaModel;
        std::vector<OllamaClient::Example> examples;
        for (const auto& example : prompt.examples) examples.push_back({example.user, example.reply});
        center_.runRequest(
            task,
            [client, model, prompt, examples, maxTokens, seconds](std::stop_token stop) {
                return client->transform(prompt.system, prompt.user, examples, maxTokens, model, seconds,
                                         std::move(stop));
            },
            std::move(done));
    }

    std::optional<std::string> unreachableSentence() const override {
        return "Could not connect to Ollama at " + clientOf(center_.remote())->endpoint().url() +
               ". Open Ollama on this computer, check the address, then try again.";
    }

    std::string activeName() const override { return center_.remote().ollamaModel; }
    std::string servingModel() const override { return center_.remote().ollamaModel; }

    bool allowedBy(const CompanyPolicy& policy) const override {
        return policy.allowsOllama(remote().activeOllamaCloud());
    }
    std::string turnedOffByCompany() const override {
        const CompanyPolicy policy = center_.policy();
        // The narrower sentence needs both conditions: a cloud model is active and the policy
        // would still allow a local one. If local models are barred too, the general sentence is
        // the true one.
        if (remote().activeOllamaCloud() && policy.allowsOllama(false))
            return "Your company allows only Ollama models that run on this computer.";
        return "Your company has turned off Ollama on this computer.";
    }

    // Only an Ollama Cloud model sends text away.
    bool usesRemote() const override { return center_.remote().activeOllamaCloud; }

    std::optional<std::string> remoteRecipient() const override {
        if (!center_.remote().activeOllamaCloud) return std::nullopt;
        return "Ollama Cloud";
    }

    // The key includes the server's address, so the list of apps belongs to one server and does
    // not carry over when the address changes. A local model has no key.
    std::optional<std::string> allowListKey() const override {
        const auto readings = center_.remote();
        if (!readings.activeOllamaCloud) return std::nullopt;
        const std::string address =
            readings.client ? readings.client->endpoint().url() : OllamaEndpoint::defaultEndpoint().url();
        return AppSettings::ollamaCloudAppsPrefix + address;
    }

    // Three answers: nothing when the active model is local and no consent applies, false when
    // consent is missing, true when it was given.
    std::optional<bool> remoteConsent() const override {
        const auto readings = center_.remote();
        if (!readings.activeOllamaCloud) return std::nullopt;
        return readings.ollamaCloudConsent;
    }

private:
    RemoteSources& remote() const { return center_.remoteSources(); }

    // The fallback client for the default address means callers can use the result without a null
    // check, even when the readings carry no client.
    static std::shared_ptr<const OllamaClient> clientOf(const InferenceCenter::RemoteReadings& readings) {
        if (readings.client) return readings.client;
        return std::make_shared<OllamaClient>(OllamaEndpoint::defaultEndpoint());
    }

    // Not owned: the center must outlive this object.
    InferenceCenter& center_;
};

}  // namespace

std::unique_ptr<SourceEngine> makeOllamaSource(InferenceCenter& center) {
    return std::make_unique<OllamaSource>(center);
}

}  // namespace moxel
