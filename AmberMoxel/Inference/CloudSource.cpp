// A cloud provider as a source: the configuration the user tested answers with the saved key.
// The cloud panel, its tests and the keys live in RemoteSources (RemoteSourcesCloud.cpp).
#include "Inference/InferenceCenter.h"
#include "Inference/SourceEngine.h"
#include "Settings/AppSettings.h"
#include "Completion/ModelErrors.h"
#include "Team/CompanyPolicy.h"

namespace moxel {

namespace {

// Holds no configuration of its own. The answering methods read center_.remote() on each call, so
// a changed provider or key applies to the next request, while a job already made keeps the values
// it copied.
class CloudSource final : public SourceEngine {
public:
    explicit CloudSource(InferenceCenter& center) : center_(center) {}

    InferenceSource kind() const override { return InferenceSource::cloud; }

    // Connects nothing: it sets the status and shows the hint. The center has cleared the active
    // cloud before it calls this from configure().
    void start() override {
        center_.setStatus(InferenceCenter::connectProvider);
        center_.remoteSources().showCloudConnectHint();
    }

    Job completion(const CompletionRequest& request) const override {
        const InferenceCenter::RemoteReadings readings = center_.remote();
        // Both the configuration and the active key are needed. Without either one the caller
        // still gets a job, one that fails with a configuration error, so it has a single path for
        // errors.
        if (!readings.configuredCloud || !readings.activeCloudKey) return failingJob(ProviderError::configuration());
        auto run = center_.cloudCompletion();
        const CloudConfiguration configuration = *readings.configuredCloud;
        const std::string key = *readings.activeCloudKey;
        // Everything the job needs is captured by value, since it runs later and off the main
        // thread, where RemoteSources must not be read.
        return [run, configuration, key, request](std::stop_token stop) {
            return run(configuration, request, key, std::move(stop));
        };
    }

    // The unnamed parameter is the fill switch: a cloud provider gets the same request with or
    // without it.
    void instruct(const std::shared_ptr<CenterTask>& task, const ComposePrompt& prompt, int maxTokens, double seconds,
                  bool, Answer done) override {
        const InferenceCenter::RemoteReadings readings = center_.remote();
        if (!readings.configuredCloud || !readings.activeCloudKey) {
            // The failure also goes through runRequest(), so `done` is reached the same way as for
            // a real request.
            center_.runRequest(task, failingJob(ProviderError::configuration()), std::move(done));
            return;
        }
        const CloudConfiguration configuration = *readings.configuredCloud;
        const std::string key = *readings.activeCloudKey;
        std::vector<CloudExample> examples;
        for (const auto& example : prompt.examples) examples.push_back({example.user, example.reply});
        center_.runRequest(
            task,
            [configuration, key, prompt, examples, maxTokens, seconds](std::stop_token stop) {
                return configuration.transform(prompt.system, prompt.user, examples, maxTokens, key, seconds,
                                               std::move(stop));
            },
            std::move(done));
    }

    // Gives no sentence when nothing is configured, as there is no provider to name.
    std::optional<std::string> unreachableSentence() const override {
        const auto configuration = center_.remote().configuredCloud;
        if (!configuration) return std::nullopt;
        return "Could not connect to " + std::string(configuration->provider().title()) +
               ". Check this computer\u2019s connection, then try again.";
    }

    std::string activeName() const override { return describe("Choose a cloud model"); }
    std::string servingModel() const override { return describe("none"); }

    bool allowedBy(const CompanyPolicy& policy) const override { return policy.allowsCloud(); }
    std::string turnedOffByCompany() const override { return RemoteSources::cloudModelsTurnedOff; }

    bool usesRemote() const override { return true; }

    std::optional<std::string> remoteRecipient() const override {
        const auto configuration = center_.remote().configuredCloud;
        if (!configuration) return std::nullopt;
        return std::string(configuration->provider().title());
    }

    // The key is the prefix followed by the provider's raw value, so each provider has its own
    // list of allowed apps. It must match the form readRemoteApps() finds in the preferences, or
    // the lists would be empty after a restart.
    std::optional<std::string> allowListKey() const override {
        const auto configuration = center_.remote().configuredCloud;
        if (!configuration) return std::nullopt;
        return AppSettings::cloudAppsPrefix + std::string(configuration->provider().rawValue());
    }

    // The consent given to the configured provider; none without one.
    std::optional<bool> remoteConsent() const override {
        const auto configuration = center_.remote().configuredCloud;
        if (!configuration) return false;
        return AppSettings::cloudConsent(*center_.preferences(), configuration->provider().rawValue());
    }

private:
    // "Provider, model", or `none` without a configuration.
    std::string describe(const char* none) const {
        const auto configuration = center_.remote().configuredCloud;
        if (!configuration) return none;
        return std::string(configuration->provider().title()) + ", " + configuration->model();
    }

    InferenceCenter& center_;
};

}  // namespace

std::unique_ptr<SourceEngine> makeCloudSource(InferenceCenter& center) {
    return std::make_unique<CloudSource>(center);
}

}  // namespace moxel
