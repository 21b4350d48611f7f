#pragma once
// The remote inference sources: an Ollama server on this machine (its address, model list,
// warm-up and the consent to Ollama Cloud models) and a cloud provider reached with the user's
// API key (the panel's candidate settings, where the key comes from, the test with a sample
// sentence that makes a configuration answer, switching it off, removing a saved key, rescanning
// the environment for keys).
//
// Lives on the main thread. Network and file work runs on worker threads of its own and comes
// back through the main queue; late results are dropped by `connectionRevision` (Ollama
// listings), by `cloudRevision` (cloud tests) and by cancelled task handles. The inference
// center owns one and reaches its shared state (source, ready, loading, status, the load task,
// the built-in writing runtime, the callbacks) through `Host`.
#include <QObject>
#include <QString>
#include <QVariant>
#include <QVariantList>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "Platform/Clock.h"
#include "Platform/MainQueue.h"
#include "Platform/Preferences.h"
#include "Platform/SecretStore.h"
#include "Providers/APIKeys.h"
#include "Providers/CloudConfiguration.h"
#include "Platform/CloudProvider.h"
#include "Providers/InferenceSource.h"
#include "Providers/OllamaClient.h"
#include "Providers/OllamaEndpoint.h"

namespace moxel {

struct CompletionRequest;

// One piece of remote work (an Ollama warm-up or a cloud test). Cancelling it on the main
// thread guarantees that its result is never applied; its network wait is stopped too.
class RemoteTask {
public:
    void cancel();
    bool isCancelled() const { return cancelled_.load(); }
    // Asks the work's blocking call to end early (used by cancel()).
    std::stop_token stopToken() const { return stop_.get_token(); }

private:
    friend class RemoteSources;
    std::atomic<bool> cancelled_{false};
    std::stop_source stop_;
};

class RemoteSources : public QObject {
    Q_OBJECT

    // Ollama panel
    Q_PROPERTY(QVariantList ollamaModels READ ollamaModelRows NOTIFY ollamaModelsChanged)
    Q_PROPERTY(QString ollamaModel READ qOllamaModel WRITE setOllamaModelText NOTIFY ollamaModelChanged)
    Q_PROPERTY(QString ollamaAddress READ qOllamaAddress WRITE setOllamaAddressText NOTIFY ollamaAddressChanged)
    Q_PROPERTY(bool ollamaConnected READ ollamaConnected NOTIFY ollamaConnectedChanged)
    Q_PROPERTY(bool ollamaConnecting READ ollamaConnecting NOTIFY ollamaConnectingChanged)
    Q_PROPERTY(QString ollamaStatus READ qOllamaStatus NOTIFY ollamaStatusChanged)
    Q_PROPERTY(bool ollamaCloudConsent READ ollamaCloudConsent WRITE setOllamaCloudConsent NOTIFY ollamaCloudConsentChanged)
    Q_PROPERTY(bool activeOllamaCloud READ activeOllamaCloud NOTIFY activeOllamaCloudChanged)

    // Cloud panel
    Q_PROPERTY(QString cloudProvider READ qCloudProvider WRITE setCloudProviderText NOTIFY cloudProviderChanged)
    Q_PROPERTY(QString cloudModel READ qCloudModel WRITE setCloudModelText NOTIFY cloudModelChanged)
    Q_PROPERTY(QString cloudAddress READ qCloudAddress WRITE setCloudAddressText NOTIFY cloudAddressChanged)
    Q_PROPERTY(QString cloudKeyDraft READ qCloudKeyDraft WRITE setCloudKeyDraftText NOTIFY cloudKeyDraftChanged)
    Q_PROPERTY(bool cloudKeySaved READ cloudKeySaved NOTIFY cloudKeySavedChanged)
    Q_PROPERTY(bool cloudConsent READ cloudConsent WRITE setCloudConsent NOTIFY cloudConsentChanged)
    Q_PROPERTY(bool cloudConnecting READ cloudConnecting NOTIFY cloudConnectingChanged)
    Q_PROPERTY(QString cloudStatus READ qCloudStatus NOTIFY cloudStatusChanged)
    Q_PROPERTY(QVariant cloudSampleMilliseconds READ qCloudSampleMilliseconds NOTIFY cloudSampleMillisecondsChanged)
    Q_PROPERTY(bool environmentKeysScanning READ environmentKeysScanning NOTIFY environmentKeysScanningChanged)
    // Derived; `cloudPanelChanged` fires whenever one of them may have changed.
    Q_PROPERTY(bool hasCloudKeyDraft READ hasCloudKeyDraft NOTIFY cloudPanelChanged)
    Q_PROPERTY(bool cloudKeyAvailable READ cloudKeyAvailable NOTIFY cloudPanelChanged)
    Q_PROPERTY(QString cloudKeyPlaceholder READ qCloudKeyPlaceholder NOTIFY cloudPanelChanged)
    Q_PROPERTY(bool cloudSelectionIsActive READ cloudSelectionIsActive NOTIFY cloudPanelChanged)

public:
    // What the remote sources need of the inference center. Every call comes on the main thread.
    class Host {
    public:
        virtual ~Host() = default;
        virtual InferenceSource source() const = 0;
        // Assigns the center's `source` (which persists it and runs its change hook).
        virtual void setSource(InferenceSource source) = 0;
        virtual bool ready() const = 0;
        virtual void setReady(bool ready) = 0;
        virtual bool loading() const = 0;
        virtual void setLoading(bool loading) = 0;
        virtual void setStatus(const std::string& status) = 0;
        // Cancels the center's one load task (`modelLoad`) if there is one.
        virtual void cancelModelLoad() = 0;
        // Makes `cancel` the center's `modelLoad` handle: cancelling the load task calls it.
        virtual void setModelLoad(std::function<void()> cancel) = 0;
        // `builtInRuntime.stop()` and `loadingBuiltInModelID` = none.
        virtual void stopBuiltInWriting() = 0;
        // The application model's callbacks (each does nothing when unset).
        virtual void onReset() = 0;
        virtual void onReady(InferenceSource source) = 0;
        virtual void onError(const std::string& sentence) = 0;
        // Whether the company policy in force allows cloud providers.
        virtual bool cloudAllowed() const { return true; }
    };

    using Environment = EnvironmentAPIKeys::Environment;
    // The refusal when the company policy turns cloud providers off.
    static constexpr const char* cloudModelsTurnedOff = "Your company has turned off cloud models on this computer.";
    // One inline completion against a cloud configuration (CloudConfiguration::completion in the
    // application); blocking, ends early when `stop` is requested.
    using CloudCompletion = std::function<std::string(const CloudConfiguration&, const CompletionRequest&,
                                                      const std::string& key, std::stop_token stop)>;
    // The Ollama operations, blocking (OllamaClient's own in the application).
    using OllamaListing = std::function<std::vector<LocalModel>(const OllamaClient&, std::stop_token)>;
    using OllamaWarming =
        std::function<void(const OllamaClient&, const std::string& model, bool cloud, std::stop_token)>;

    struct Dependencies {
        std::shared_ptr<Preferences> preferences;  // required
        std::shared_ptr<SecretStore> keyStore;     // required
        std::shared_ptr<MainQueue> mainQueue;      // required
        // The process environment at construction (its provider keys seed `environmentKeys`).
        Environment environment;
        // Default: CloudConfiguration::completion.
        CloudCompletion cloudCompletion;
        // Times the sample sentence. Default: Clock::uptime().
        std::shared_ptr<Clock> uptime;
        // The process environment at a rescan (its HOME and ZDOTDIR name the shell files).
        // Default: EnvironmentAPIKeys::processEnvironment.
        std::function<Environment()> currentEnvironment;
        // Makes the configuration a connection attempt tests. Default: the checked
        // CloudConfiguration constructor; tests pass CloudConfiguration::forLoopbackTesting.
        std::function<CloudConfiguration(CloudProvider, std::string model, std::string baseURL)> makeConfiguration;
        // Default: OllamaClient::models(true, stop) and OllamaClient::warm.
        OllamaListing listOllama;
        OllamaWarming warmOllama;
    };

    // Reads the saved Ollama address, model and consent and the shown cloud provider's settings
    // (loadCloudPreferences). Starts no work.
    RemoteSources(Host& host, Dependencies dependencies, QObject* parent = nullptr);
    ~RemoteSources() override;  // stops and joins every worker

    // ---- Ollama source
    // Validates `ollamaAddress`, makes a new client for it and lists its models.
    Q_INVOKABLE void connectOllama();
    // Lists the server's models; with `loadSelection` and Ollama the source, warms the chosen one.
    Q_INVOKABLE void refreshOllama(bool loadSelection);
    // Posts refreshOllama(loadSelection) to the main queue (configure(), browsing the panel).
    void startOllamaRefresh(bool loadSelection);
    // Makes the chosen model answer (no-op unless Ollama is the source and nothing is ready or loading).
    Q_INVOKABLE void warmOllama();
    // Makes a listed model the active source and warms it.
    void useOllama(const LocalModel& model);
    // The same for the listed model of that name (the panel's "Use"); nothing when not listed.
    Q_INVOKABLE void useOllamaNamed(const QString& name);

    const std::vector<LocalModel>& ollamaModels() const { return ollamaModels_; }
    const std::string& ollamaModel() const { return ollamaModel_; }
    void setOllamaModel(const std::string& model);
    const std::string& ollamaAddress() const { return ollamaAddress_; }
    void setOllamaAddress(const std::string& address);
    bool ollamaConnected() const { return ollamaConnected_; }
    bool ollamaConnecting() const { return ollamaConnecting_; }
    const std::string& ollamaStatus() const { return ollamaStatus_; }
    bool ollamaCloudConsent() const { return ollamaCloudConsent_; }
    void setOllamaCloudConsent(bool consent);
    bool activeOllamaCloud() const { return activeOllamaCloud_; }
    void setActiveOllamaCloud(bool cloud);
    // The client of the current endpoint (for routing); replaced by every valid connect.
    std::shared_ptr<const OllamaClient> client() const { return client_; }
    // The absolute address of the client's endpoint, as used in "ollamaCloudConsent." and
    // "ollamaCloudApps." keys.
    std::string ollamaEndpointAddress() const { return client_->endpoint().url(); }
    std::uint64_t connectionRevision() const { return connectionRevision_; }
    // Raised by configure() and when the system model is chosen.
    void raiseConnectionRevision() { ++connectionRevision_; }
    // ollamaConnecting = false (configure()).
    void endOllamaConnecting();

    // ---- Cloud source
    // Tests the panel's provider, model, address and key with a sample sentence; on success that
    // configuration answers. Returns the test's handle, or null when nothing was started.
    std::shared_ptr<RemoteTask> connectCloud();
    // The panel's "Use Model".
    Q_INVOKABLE void useCloudModel() { connectCloud(); }
    // Deletes the shown provider's saved key.
    Q_INVOKABLE void removeCloudKey();
    // Looks for provider keys in the process environment and the shell start-up files.
    Q_INVOKABLE void rescanEnvironmentKeys();
    // Stops a running test; any result still to come is dropped.
    void cancelCloudTest();
    // Stops the active cloud configuration from answering (only while the source is cloud).
    void deactivateCloud();
    // configuredCloud and activeCloudKey = none (another source was chosen, configure(), stop()).
    void clearActiveCloud();
    // cloudConnecting = false (configure()).
    void endCloudConnecting();
    // cloudStatus = "Choose Use Model to connect " + the provider's title (configure() with cloud).
    void showCloudConnectHint();

    CloudProvider cloudProvider() const { return cloudProvider_; }
    void setCloudProvider(CloudProvider provider);
    const std::string& cloudModel() const { return cloudModel_; }
    void setCloudModel(const std::string& model);
    const std::string& cloudAddress() const { return cloudAddress_; }
    void setCloudAddress(const std::string& address);
    // Never persisted; never logged.
    const std::string& cloudKeyDraft() const { return cloudKeyDraft_; }
    void setCloudKeyDraft(const std::string& draft);
    bool cloudKeySaved() const { return cloudKeySaved_; }
    bool cloudConsent() const { return cloudConsent_; }
    void setCloudConsent(bool consent);
    bool cloudConnecting() const { return cloudConnecting_; }
    const std::string& cloudStatus() const { return cloudStatus_; }
    std::optional<int64_t> cloudSampleMilliseconds() const { return cloudSampleMilliseconds_; }
    bool environmentKeysScanning() const { return environmentKeysScanning_; }
    // Whether the shell start-up files were read (or are being read) since the start.
    bool environmentKeysScanned() const { return environmentKeysScanned_; }
    const EnvironmentAPIKeys& environmentKeys() const { return environmentKeys_; }
    std::uint64_t cloudRevision() const { return cloudRevision_; }
    std::optional<std::uint64_t> activeCloudRevision() const { return activeCloudRevision_; }
    // The configuration that passed its test and answers, and its key (for routing).
    const std::optional<CloudConfiguration>& configuredCloud() const { return configuredCloud_; }
    const std::optional<std::string>& activeCloudKey() const { return activeCloudKey_; }

    bool hasCloudKeyDraft() const;
    bool cloudKeyAvailable() const;
    std::string cloudKeyPlaceholder() const;
    bool cloudSelectionIsActive() const;

    // Stops every worker (quit); activeCloudKey = none.
    void stop();

    // QML-facing forms of the properties above.
    QVariantList ollamaModelRows() const;
    QString qOllamaModel() const { return QString::fromStdString(ollamaModel_); }
    void setOllamaModelText(const QString& model) { setOllamaModel(model.toStdString()); }
    QString qOllamaAddress() const { return QString::fromStdString(ollamaAddress_); }
    void setOllamaAddressText(const QString& address) { setOllamaAddress(address.toStdString()); }
    QString qOllamaStatus() const { return QString::fromStdString(ollamaStatus_); }
    QString qCloudProvider() const { return QString::fromUtf8(cloudProvider_.rawValue().data(), qsizetype(cloudProvider_.rawValue().size())); }
    void setCloudProviderText(const QString& raw);
    QString qCloudModel() const { return QString::fromStdString(cloudModel_); }
    void setCloudModelText(const QString& model) { setCloudModel(model.toStdString()); }
    QString qCloudAddress() const { return QString::fromStdString(cloudAddress_); }
    void setCloudAddressText(const QString& address) { setCloudAddress(address.toStdString()); }
    QString qCloudKeyDraft() const { return QString::fromStdString(cloudKeyDraft_); }
    void setCloudKeyDraftText(const QString& draft) { setCloudKeyDraft(draft.toStdString()); }
    QString qCloudStatus() const { return QString::fromStdString(cloudStatus_); }
    QVariant qCloudSampleMilliseconds() const;
    QString qCloudKeyPlaceholder() const { return QString::fromStdString(cloudKeyPlaceholder()); }

public slots:
    // The center calls this when `source` or `ready` changed, so the derived values refresh.
    // Also reads the shell start-up files once the cloud source is chosen.
    void hostStateChanged();

signals:
    void ollamaModelsChanged();
    void ollamaModelChanged();
    void ollamaAddressChanged();
    void ollamaConnectedChanged();
    void ollamaConnectingChanged();
    void ollamaStatusChanged();
    void ollamaCloudConsentChanged();
    void activeOllamaCloudChanged();
    void cloudProviderChanged();
    void cloudModelChanged();
    void cloudAddressChanged();
    void cloudKeyDraftChanged();
    void cloudKeySavedChanged();
    void cloudConsentChanged();
    void cloudConnectingChanged();
    void cloudStatusChanged();
    void cloudSampleMillisecondsChanged();
    void environmentKeysScanningChanged();
    void cloudPanelChanged();
    // The routing state changed: configuredCloud, activeCloudKey or the Ollama client.
    void activeRemoteChanged();

private:
    struct Alive {};
    // Hands work back to the main queue; the work is dropped when this object is gone by then.
    // Safe to copy into worker threads (it holds no pointer to this object).
    struct Poster {
        std::shared_ptr<MainQueue> queue;
        std::weak_ptr<Alive> alive;
        void operator()(std::function<void()> work) const;
    };
    Poster poster() const { return Poster{deps_.mainQueue, alive_}; }
    // Runs `work` on a worker thread of its own, stopped through `stop`.
    void runInBackground(std::function<void(std::stop_token)> work, std::stop_source stop = {});
    void reap();
    void applyListing(std::uint64_t revision, bool loadSelection, std::vector<LocalModel> models);
    void failListing(std::uint64_t revision);
    void applyScan(const EnvironmentAPIKeys& found);

    void reset();
    void reset(const std::string& status);
    void loadCloudPreferences();
    void showCloudSettingsEdited();
    void finishCloudTest(const std::shared_ptr<RemoteTask>& task, const CloudConfiguration& configuration,
                         const std::string& key, bool saveKey, std::uint64_t revision, int64_t milliseconds);
    void failCloudTest(const std::shared_ptr<RemoteTask>& task, std::uint64_t revision, const std::string& sentence);
    void clearDraftQuietly();

    // setters that notify only on change
    void setOllamaModels(std::vector<LocalModel> models);
    void setOllamaConnected(bool value);
    void setOllamaConnecting(bool value);
    void setOllamaStatus(const std::string& value);
    void setCloudKeySaved(bool value);
    void setCloudConnecting(bool value);
    void setCloudStatus(const std::string& value);
    void setCloudSampleMilliseconds(std::optional<int64_t> value);
    void setEnvironmentKeysScanning(bool value);
    void setConfiguredCloud(std::optional<CloudConfiguration> configuration, std::optional<std::string> key);

    Host& host_;
    Dependencies deps_;
    std::shared_ptr<Alive> alive_ = std::make_shared<Alive>();

    // Ollama
    std::vector<LocalModel> ollamaModels_;
    std::string ollamaModel_;
    std::string ollamaAddress_;
    bool ollamaConnected_ = false;
    bool ollamaConnecting_ = false;
    std::string ollamaStatus_ = "Checking Ollama";
    bool ollamaCloudConsent_ = false;
    bool activeOllamaCloud_ = false;
    std::shared_ptr<const OllamaClient> client_;
    std::uint64_t connectionRevision_ = 0;

    // Cloud
    CloudProvider cloudProvider_ = CloudProvider::openai;
    std::string cloudModel_;
    std::string cloudAddress_;
    std::string cloudKeyDraft_;
    bool cloudKeySaved_ = false;
    bool cloudConsent_ = false;
    bool cloudConnecting_ = false;
    std::string cloudStatus_ = "Add your API key to connect";
    std::shared_ptr<RemoteTask> cloudTest_;
    std::uint64_t cloudRevision_ = 0;
    std::optional<std::uint64_t> activeCloudRevision_;
    std::optional<int64_t> cloudSampleMilliseconds_;
    EnvironmentAPIKeys environmentKeys_;
    bool environmentKeysScanning_ = false;
    bool environmentKeysScanned_ = false;  // the start-up files were read at least once
    std::optional<CloudConfiguration> configuredCloud_;
    std::optional<std::string> activeCloudKey_;

    // Workers: each runs one blocking call; finished ones are joined at the next start.
    struct Worker {
        std::thread thread;
        std::stop_source stop;
        std::shared_ptr<std::atomic<bool>> finished;
    };
    std::vector<Worker> workers_;
};

}  // namespace moxel
