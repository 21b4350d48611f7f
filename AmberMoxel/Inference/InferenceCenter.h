#pragma once
// The one object that knows which inference source answers the user: the built-in models served
// by the model server, an Ollama server, a cloud provider, or the platform's system model. It
// keeps the choice and its settings, loads, swaps and releases the built-in writing model, lets
// the system model stand in while the chosen model cannot answer, admits applications and routes
// every inline completion and instruction request to the source that answers. Each source is a
// `SourceEngine` (Inference/SourceEngine.h) in its own file, made by the `SourceMaker`s the
// center is given; the center keeps one engine per source.
//
// Lives on the main thread: every member is called there and every signal is emitted there.
// Waiting work (model server starts, model requests) runs on worker threads that hand their
// results back through the main queue; a late result of abandoned work is dropped by the task's
// cancellation, a generation or a revision.
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <array>
#include <atomic>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <stop_token>
#include <string>
#include <thread>
#include <tuple>
#include <type_traits>
#include <vector>

#include "Completion/CompletionRequest.h"
#include "Completion/TextContext.h"
#include "Models/BuiltInModel.h"
#include "Models/ModelDownloads.h"
#include "Platform/Clock.h"
#include "Platform/MainQueue.h"
#include "Platform/Preferences.h"
#include "Platform/SystemModel.h"
#include "Providers/CloudAccessPolicy.h"
#include "Team/CompanyPolicy.h"
#include "Providers/CloudConfiguration.h"
#include "Platform/CloudProvider.h"
#include "Providers/InferenceSource.h"
#include "Providers/OllamaClient.h"
#include "Runtime/BuiltInRuntime.h"
#include "Inference/BuiltInDownloads.h"
#include "Inference/CloudModelCatalog.h"
#include "Inference/InferenceEngines.h"
#include "Inference/SourceEngine.h"
#include "Inference/RemoteSources.h"

namespace moxel {

class ModelBuildFeed;
class UpdateConditions;

// One instruction request: the instruction, worked examples and the text to work on.
struct ComposePrompt {
    struct Example {
        std::string user;
        std::string reply;
        bool operator==(const Example&) const = default;
    };
    std::string system;
    std::vector<Example> examples;
    std::string user;
    bool operator==(const ComposePrompt&) const = default;
};

// Keeps wanted built-in models at their newest build. The center sets `wanted` and `begin`; the
// model settings provide the keeper that checks for and starts updates. This base keeps nothing.
class ModelUpdateKeeper {
public:
    virtual ~ModelUpdateKeeper() = default;
    // The models to keep current (set by the center).
    std::function<std::vector<BuiltInModel>()> wanted;
    // Starts the download of a model (set by the center).
    std::function<void(const BuiltInModel&)> begin;

    // Looks at each wanted model for a newer build.
    virtual void check() {}
    // A model now runs this newer build.
    virtual void moved(const BuiltInModel& build) { (void)build; }
    // A model download ended.
    virtual void ended(const BuiltInModel& model, const ModelDownloads::Outcome& outcome, bool wasUpdate) {
        (void)model, (void)outcome, (void)wasUpdate;
    }
};

// A piece of work the center started on a worker thread. Cancelling asks the work to stop; a
// cancelled task hands nothing back that changes the center.
class CenterTask {
public:
    CenterTask() = default;
    // A handle whose cancel() also runs `onCancel` (work that another object runs).
    explicit CenterTask(std::function<void()> onCancel) : onCancel_(std::move(onCancel)) {}
    void cancel() {
        if (cancelled_.exchange(true)) return;
        stop_.request_stop();
        if (onCancel_) onCancel_();
    }
    bool cancelled() const { return cancelled_; }
    std::stop_token token() const { return stop_.get_token(); }

private:
    std::atomic<bool> cancelled_{false};
    std::stop_source stop_;
    std::function<void()> onCancel_;
};

class InferenceCenter : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString source READ sourceName WRITE setSourceName NOTIFY sourceChanged)
    Q_PROPERTY(QString browserSource READ browserSourceName WRITE setBrowserSourceName NOTIFY browserSourceChanged)
    Q_PROPERTY(QString builtInModelID READ builtInModelIDText NOTIFY builtInModelIDChanged)
    Q_PROPERTY(QString toolModelID READ toolModelIDText NOTIFY toolModelIDChanged)
    Q_PROPERTY(bool standingIn READ standingIn NOTIFY standingInChanged)
    Q_PROPERTY(QString loadProblem READ loadProblemText NOTIFY loadProblemChanged)
    Q_PROPERTY(QString wizardModelID READ wizardModelIDText WRITE setWizardModelIDText NOTIFY wizardModelIDChanged)
    Q_PROPERTY(bool wizardSystemModel READ wizardSystemModel WRITE setWizardSystemModel NOTIFY wizardSystemModelChanged)
    Q_PROPERTY(QString loadingBuiltInModelID READ loadingBuiltInModelIDText NOTIFY loadingBuiltInModelIDChanged)
    Q_PROPERTY(QString swappingTo READ swappingToText NOTIFY swappingToChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY loadingChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)
    Q_PROPERTY(QString status READ statusText NOTIFY statusChanged)
    Q_PROPERTY(quint64 connectionRevision READ connectionRevision NOTIFY connectionRevisionChanged)
    Q_PROPERTY(QVariantMap remoteApps READ remoteAppsMap NOTIFY remoteAppsChanged)
    Q_PROPERTY(QString activeName READ activeNameText NOTIFY answeringChanged)
    Q_PROPERTY(QString servingModel READ servingModelText NOTIFY answeringChanged)
    Q_PROPERTY(bool usesRemote READ usesRemote NOTIFY answeringChanged)
    Q_PROPERTY(QString remoteRecipient READ remoteRecipientText NOTIFY answeringChanged)
    Q_PROPERTY(QStringList remoteAllowedApps READ remoteAllowedAppsList NOTIFY answeringChanged)
    Q_PROPERTY(bool systemModelAnswers READ systemModelAnswers NOTIFY answeringChanged)
    Q_PROPERTY(QStringList catalogueIDs READ catalogueIDs NOTIFY catalogueChanged)
    Q_PROPERTY(moxel::RemoteSources* remoteSources READ remoteSourcesObject CONSTANT)
    Q_PROPERTY(moxel::InferenceEngines* engines READ enginesObject CONSTANT)
    Q_PROPERTY(moxel::BuiltInDownloads* builtInDownloads READ builtInDownloadsObject CONSTANT)
    Q_PROPERTY(moxel::CloudModelCatalog* cloudModels READ cloudModelsObject CONSTANT)

public:
    // The error of a request that waited in vain for the active source; what() is its reason.
    class ModelNotReady : public std::exception {
    public:
        explicit ModelNotReady(std::string reason) : reason_(std::move(reason)) {}
        const std::string& reason() const { return reason_; }
        const char* what() const noexcept override { return reason_.c_str(); }
        bool operator==(const ModelNotReady& other) const { return reason_ == other.reason_; }

    private:
        std::string reason_;
    };

    // A request the company's policy refuses for the active source; what() says so.
    class TurnedOffByCompany : public std::exception {
    public:
        explicit TurnedOffByCompany(std::string reason) : reason_(std::move(reason)) {}
        const char* what() const noexcept override { return reason_.c_str(); }

    private:
        std::string reason_;
    };

    static constexpr const char* stillLoading = "The model is still loading. Try again in a moment.";
    static constexpr const char* checkingLocalModels = "Checking local models";
    static constexpr const char* downloadToStart = "Download a model to get started";
    static constexpr const char* connectProvider = "Connect your provider";
    static constexpr const char* defaultOllamaModel = "qwen2.5:0.5b";
    // The shortest time a request is given, also when none is left.
    static constexpr double shortestSeconds = 0.01;
    static constexpr std::size_t instructionLimit = 4000;  // characters of an instruction reply

    // Runs one inline completion against a cloud provider: configuration, request, key.
    using CloudCompletion = std::function<std::string(const CloudConfiguration&, const CompletionRequest&,
                                                      const std::string& key, std::stop_token)>;
    // Makes a model-server runtime over the given stamps folder.
    using RuntimeFactory = std::function<std::shared_ptr<LocalInferenceRuntime>(const std::filesystem::path& stamps)>;

    struct Dependencies {
        std::shared_ptr<Preferences> preferences;  // required
        std::shared_ptr<MainQueue> mainQueue;      // required: runs hand-backs on the main thread
        // Times the waits of requireReady; the continuous clock when empty.
        std::shared_ptr<Clock> clock;
        // Folder of verification stamps, shared with the downloads and the runtimes.
        std::filesystem::path stamps;
        // The folder of model files; ModelFiles::hub() when empty.
        std::filesystem::path hub;
        // Where moxel-model-host lies (with llama-server beside it); the running program's
        // folder when empty.
        std::filesystem::path hostFolder;
        // Makes the runtimes the center does not get below; BuiltInRuntime over the host when empty.
        RuntimeFactory makeRuntime;
        // The writing and instruction runtimes; made by makeRuntime when absent. An instruction
        // runtime left out while a writing runtime is given is that same runtime.
        std::shared_ptr<LocalInferenceRuntime> builtInRuntime;
        std::shared_ptr<LocalInferenceRuntime> instructionRuntime;
        // The platform's on-device model; absent where the platform offers none.
        std::shared_ptr<SystemModel> systemModel;
        // The published list of cloud models (kept for the cloud panel).
        std::shared_ptr<CloudModelCatalog> cloudModels;
        // The catalogue built into the application.
        std::vector<BuiltInModel> catalogue;
        std::shared_ptr<ModelBuildFeed> feed;
        std::shared_ptr<ModelUpdateKeeper> updates;
        // Whether the network lets model updates run now (for the keeper the center makes when
        // `updates` is absent); nothing holds them when absent.
        std::shared_ptr<UpdateConditions> networkConditions;
        // The application's version text (refusals of model builds last while it stays).
        std::string version;
        // Runs cloud completions; CloudConfiguration::completion when empty.
        CloudCompletion cloudCompletion;
        // Where API keys are stored; an in-memory store when empty.
        std::shared_ptr<SecretStore> keyStore;
        // The process environment (its provider keys).
        std::map<std::string, std::string> environment;
        // Further seams of the Ollama and cloud sources (their preferences, queue, key store,
        // environment and cloud completion are filled from the fields above).
        RemoteSources::Dependencies remote;
        // The sources, in order; standardSources() when empty. The application's own
        // (InferenceSource::allCases()) must be among them.
        std::vector<SourceMaker> sources;
        // The company policy in force (which sources it allows); the open policy when empty.
        std::function<CompanyPolicy()> policy;
        // Physical memory in bytes for the recommendations; SystemMemory::physical() when 0.
        uint64_t memory = 0;
        // The process runs under the test runner.
        bool underTests = false;
    };

    // The application's version: its version text and build, joined by a space; empty when unknown.
    static std::string appVersion();
    // The version text alone, or "0" when unknown (handed to the model-build feed).
    static std::string shortVersion();

    // Reads the settings; loads, connects and starts nothing.
    InferenceCenter(Dependencies dependencies, QObject* parent = nullptr);
    // Cancels the center's work and waits for its workers; stops no runtime (stop() does).
    ~InferenceCenter() override;
    InferenceCenter(const InferenceCenter&) = delete;
    InferenceCenter& operator=(const InferenceCenter&) = delete;

    // ---- Callbacks of the application model
    // The answering model or an allow-list changed: drop prepared suggestions.
    std::function<void()> onReset;
    // A source has become ready.
    std::function<void(InferenceSource)> onReady;
    // A model start with its text; its end with nothing.
    std::function<void(std::optional<std::string>)> onLoading;
    // A sentence to show the user.
    std::function<void(const std::string&)> onError;
    // Tool models supplied by extensions.
    void setExtensionModels(std::function<std::vector<BuiltInModel>()> models);
    std::vector<BuiltInModel> extensionModels() const;

    // ---- Lifecycle
    // Applies the saved choice at start.
    Q_INVOKABLE void configure();
    // Restarts the active local model.
    Q_INVOKABLE void reload();
    // Ends all model work: downloads, the load task, the instruction start, the three runtimes.
    Q_INVOKABLE void stop();
    // At start, before configure(): looks for provider keys outside the key store.
    Q_INVOKABLE void rescanEnvironmentKeys() { remoteSources_->rescanEnvironmentKeys(); }
    // At start, after configure(): continues the download a quit interrupted.
    Q_INVOKABLE void resumeDownload() { builtInDownloads_->resumeDownload(); }

    // ---- Source choice and state
    InferenceSource source() const { return source_; }
    // Persists the choice; any source but builtIn clears standingIn and loadProblem. Runs on
    // every assignment, equal or not. Throws std::invalid_argument for a source without an engine.
    void setSource(InferenceSource source);
    InferenceSource browserSource() const { return browserSource_; }
    void setBrowserSource(InferenceSource source);
    const std::string& builtInModelID() const { return builtInModelID_; }
    void setBuiltInModelID(const std::string& id);
    const std::string& toolModelID() const { return engines_->toolModelID(); }
    bool standingIn() const { return standingIn_; }
    const std::optional<std::string>& loadProblem() const { return loadProblem_; }
    const std::vector<BuiltInModel>& catalogue() const { return catalogue_; }
    const std::vector<BuiltInModel>& compiled() const { return compiled_; }
    const std::string& wizardModelID() const { return builtInDownloads_->wizardModelID(); }
    void setWizardModelID(const std::string& id) { builtInDownloads_->setWizardModelID(id); }
    bool wizardSystemModel() const { return builtInDownloads_->wizardSystemModel(); }
    void setWizardSystemModel(bool value) { builtInDownloads_->setWizardSystemModel(value); }
    const std::optional<std::string>& loadingBuiltInModelID() const { return loadingBuiltInModelID_; }
    const std::optional<std::string>& swappingTo() const { return swappingTo_; }
    const std::map<std::string, std::string>& refusedBuilds() const { return refusedBuilds_; }
    bool loading() const { return loading_; }
    bool ready() const { return ready_; }
    const std::string& status() const { return status_; }
    // The last completion found no server (the source's sentence, "Could not connect to …");
    // cleared by the next answer, a change of source and a new configuration.
    const std::optional<std::string>& lostConnection() const { return lostConnection_; }
    uint64_t connectionRevision() const { return remoteSources_->connectionRevision(); }
    const std::map<std::string, std::set<std::string>>& remoteApps() const { return remoteApps_; }
    const std::string& version() const { return version_; }
    uint64_t memory() const { return memory_; }

    const std::shared_ptr<SystemModel>& systemModel() const { return systemModel_; }
    const std::shared_ptr<ModelDownloads>& downloads() const { return downloads_; }
    const std::shared_ptr<ModelUpdateKeeper>& updates() const { return updates_; }
    const std::shared_ptr<ModelBuildFeed>& feed() const { return feed_; }
    const std::shared_ptr<CloudModelCatalog>& cloudModels() const { return cloudModels_; }
    const std::shared_ptr<LocalInferenceRuntime>& builtInRuntime() const { return builtInRuntime_; }
    const std::shared_ptr<LocalInferenceRuntime>& toolRuntime() const { return toolRuntime_; }
    const std::shared_ptr<LocalInferenceRuntime>& instructionRuntime() const { return instructionRuntime_; }
    const CloudCompletion& cloudCompletion() const { return cloudCompletion_; }
    const std::shared_ptr<Preferences>& preferences() const { return preferences_; }
    const std::shared_ptr<MainQueue>& mainQueue() const { return queue_; }
    const std::filesystem::path& stamps() const { return stamps_; }
    const std::filesystem::path& hub() const { return hub_; }
    bool underTests() const { return underTests_; }
    // The Ollama and cloud sources, the instruction and tool engines, the built-in downloads.
    RemoteSources& remoteSources() const { return *remoteSources_; }
    InferenceEngines& engines() const { return *engines_; }
    BuiltInDownloads& builtInDownloads() const { return *builtInDownloads_; }
    // The sources the center has engines for, in order.
    std::vector<InferenceSource> sources() const;
    // The source of a stored id, compared exactly (case included), or nothing.
    std::optional<InferenceSource> sourceNamed(std::string_view id) const;
    // The engine of a source (std::invalid_argument without one), and of the active one.
    SourceEngine& sourceEngine(InferenceSource source) const;
    SourceEngine& activeEngine() const { return sourceEngine(source_); }

    // ---- Derived values
    std::string activeName() const;
    std::string servingModel() const;
    bool usesRemote() const;
    std::optional<std::string> remoteRecipient() const;
    CloudAccessPolicy remoteAccessPolicy() const;
    std::set<std::string> remoteAllowedApps() const;
    Q_INVOKABLE void allowCloudApp(const QString& bundleID, bool allowed) {
        allowCloudApp(bundleID.toStdString(), allowed);
    }
    void allowCloudApp(const std::string& bundleID, bool allowed);
    // The system model answers now: the source is system or it stands in, and it is available.
    bool systemModelAnswers() const;
    // The system model's name, or "Apple’s model" without one.
    std::string systemModelName() const;
    // The first catalogue model with the chosen id.
    std::optional<BuiltInModel> chosenModel() const;
    // The writing runtime's loaded model while its process runs.
    static std::optional<BuiltInModel> serving(const LocalInferenceRuntime& runtime);

    // ---- Built-in writing model
    // Brings the writing runtime in line with the chosen model.
    void loadBuiltIn();
    // Deletes the files of superseded builds that no runtime uses.
    void tidy();
    // Lets the system model answer for a missing or failed model, or says nothing can answer.
    void standIn(const std::optional<BuiltInModel>& model, const std::optional<std::string>& failed);
    // The models the update keeper holds at their newest build.
    std::vector<BuiltInModel> keptCurrent() const;
    // The catalogue followed by the models extensions supply.
    std::vector<BuiltInModel> knownModels() const;
    // The reaction to a changed model-build feed (the feed's change callback hands it here).
    void buildsChanged();

    // ---- System model
    Q_INVOKABLE void useSystemModel();

    // ---- Requests
    // Checks that the active source may serve text from this application (none: the program's
    // own request). Throws InferenceError::serviceUnavailable (not ready), TurnedOffByCompany
    // (the company's policy refuses the source) or ProviderError::denied (text would leave the
    // machine without the user's consent, or from an application they did not allow).
    void admit(const std::optional<std::string>& bundleID) const;
    // The company policy in force allows the active source (its engine's `allowedBy`): built-in
    // models and the system model always, cloud providers with `cloudModels`, Ollama as its
    // `ollama` rule says.
    bool sourceAllowed() const;
    // The company policy in force.
    CompanyPolicy policy() const { return policy_ ? policy_() : CompanyPolicy::open(); }

    // A request routed at its start: run it on any thread; it throws the engine's errors.
    using Job = SourceEngine::Job;
    // What a request hands back on the main thread: the text, or the error.
    using Answer = SourceEngine::Answer;

    // Reads the state once and answers the inline completion's engine call.
    Job completionJob(const CompletionRequest& request) const;
    // The inline completion on a worker; `done` runs on the main thread.
    // The request's partial-text sink is called on the worker.
    std::shared_ptr<CenterTask> complete(const CompletionRequest& request, Answer done);
    // What a completion that found no server says: the active source by name and what to do.
    std::optional<std::string> unreachableSentence() const;
    // The instruction request; `done` runs on the main thread.
    std::shared_ptr<CenterTask> send(const ComposePrompt& prompt, int maxTokens, double seconds, bool fill,
                                     Answer done);
    // Answers (on the main thread) once the active source is ready, waiting up to `seconds` while
    // it loads; else with ModelNotReady. The error is null when ready.
    std::shared_ptr<CenterTask> requireReady(double seconds, std::function<void(std::exception_ptr)> done);
    // Runs `job` on a worker as `task`; `done` runs on the main thread with its text or error.
    void runRequest(const std::shared_ptr<CenterTask>& task, Job job, Answer done);

    // What routing and the derived values read of the Ollama and cloud sources.
    struct RemoteReadings {
        std::optional<CloudConfiguration> configuredCloud;
        std::optional<std::string> activeCloudKey;
        std::shared_ptr<const OllamaClient> client;
        std::string ollamaModel = defaultOllamaModel;
        bool activeOllamaCloud = false;
        bool ollamaCloudConsent = false;
    };
    RemoteReadings remote() const;

    // ---- Shared answering state, for the sources' own loaders
    void setReady(bool value);
    void setLoading(bool value);
    void setStatus(const std::string& text);
    void setStandingIn(bool value);
    void setLoadingBuiltInModelID(std::optional<std::string> id);
    void raiseConnectionRevision();
    // Cancels the load task and forgets it.
    void cancelModelLoad();
    const std::shared_ptr<CenterTask>& modelLoad() const { return modelLoad_; }
    // Starts `work` on a worker thread as the new load task (cancelling the old one); `work`
    // answers what then runs on the main thread unless the task was cancelled.
    std::shared_ptr<CenterTask> replaceModelLoad(std::function<std::function<void()>(std::stop_token)> work);
    // Runs `work` on a worker thread; what it answers runs on the main thread afterwards, also
    // when cancelled (it can ask the task). Stopped and joined with the center. `task` (made
    // when absent) is the handle that cancels it.
    std::shared_ptr<CenterTask> spawn(std::function<std::function<void()>(std::stop_token)> work,
                                      std::shared_ptr<CenterTask> task = nullptr);
    // Runs `work` on the main thread later, unless the center is gone by then.
    void onMain(std::function<void()> work);
    void reportReady(InferenceSource source);

    // ---- Qt views of the state
    QString sourceName() const { return QString::fromUtf8(source_.rawValue().data(), int(source_.rawValue().size())); }
    void setSourceName(const QString& name);
    QString browserSourceName() const {
        return QString::fromUtf8(browserSource_.rawValue().data(), int(browserSource_.rawValue().size()));
    }
    void setBrowserSourceName(const QString& name);
    QString builtInModelIDText() const { return QString::fromStdString(builtInModelID_); }
    QString toolModelIDText() const { return QString::fromStdString(toolModelID()); }
    QString loadProblemText() const { return QString::fromStdString(loadProblem_.value_or("")); }
    QString wizardModelIDText() const { return QString::fromStdString(wizardModelID()); }
    void setWizardModelIDText(const QString& id) { setWizardModelID(id.toStdString()); }
    QString loadingBuiltInModelIDText() const { return QString::fromStdString(loadingBuiltInModelID_.value_or("")); }
    QString swappingToText() const { return QString::fromStdString(swappingTo_.value_or("")); }
    QString statusText() const { return QString::fromStdString(status_); }
    QVariantMap remoteAppsMap() const;
    QString activeNameText() const { return QString::fromStdString(activeName()); }
    QString servingModelText() const { return QString::fromStdString(servingModel()); }
    QString remoteRecipientText() const { return QString::fromStdString(remoteRecipient().value_or("")); }
    QStringList remoteAllowedAppsList() const;
    QStringList catalogueIDs() const;
    RemoteSources* remoteSourcesObject() const { return remoteSources_.get(); }
    InferenceEngines* enginesObject() const { return engines_.get(); }
    BuiltInDownloads* builtInDownloadsObject() const { return builtInDownloads_.get(); }
    CloudModelCatalog* cloudModelsObject() const { return cloudModels_.get(); }

signals:
    void sourceChanged();
    void browserSourceChanged();
    void builtInModelIDChanged();
    void toolModelIDChanged();
    void standingInChanged();
    void loadProblemChanged();
    void wizardModelIDChanged();
    void wizardSystemModelChanged();
    void loadingBuiltInModelIDChanged();
    void swappingToChanged();
    void refusedBuildsChanged();
    void loadingChanged();
    void readyChanged();
    void statusChanged();
    void connectionRevisionChanged();
    void lostConnectionChanged();
    void remoteAppsChanged();
    void catalogueChanged();
    // One of the derived values may have changed.
    void answeringChanged();

private:
    void loadTask(const std::shared_ptr<CenterTask>& task, const BuiltInModel& model, std::exception_ptr error);
    void swap(const BuiltInModel& build);
    void loadFailed(const BuiltInModel& model, std::exception_ptr error);
    void refuse(const BuiltInModel& model);
    std::optional<std::string> allowListKey() const;
    // The remote configuration stops answering: no cloud configuration or key, no Ollama Cloud.
    void forgetRemote();
    void setLoadProblem(std::optional<std::string> text);
    void setSwappingTo(std::optional<std::string> key);
    void setCatalogue(std::vector<BuiltInModel> models);
    void setRemoteApps(std::map<std::string, std::set<std::string>> apps);
    bool builtInServes(const std::string& id) const;
    void answerWaiters();
    void reap(uint64_t id);

    // Settings and collaborators.
    std::shared_ptr<Preferences> preferences_;
    std::shared_ptr<MainQueue> queue_;
    std::shared_ptr<Clock> clock_;
    std::filesystem::path stamps_;
    std::filesystem::path hub_;
    std::shared_ptr<SystemModel> systemModel_;
    std::shared_ptr<ModelDownloads> downloads_;
    std::shared_ptr<ModelUpdateKeeper> updates_;
    std::shared_ptr<ModelBuildFeed> feed_;
    std::shared_ptr<CloudModelCatalog> cloudModels_;
    std::shared_ptr<LocalInferenceRuntime> builtInRuntime_;
    std::shared_ptr<LocalInferenceRuntime> toolRuntime_;
    std::shared_ptr<LocalInferenceRuntime> instructionRuntime_;
    CloudCompletion cloudCompletion_;
    std::string version_;
    std::function<CompanyPolicy()> policy_;
    uint64_t memory_ = 0;
    bool underTests_ = false;
    class Link;
    class RemoteHost;
    std::unique_ptr<Link> link_;
    std::unique_ptr<RemoteHost> remoteHost_;

    // Observed state.
    InferenceSource source_ = InferenceSource::builtIn;
    InferenceSource browserSource_ = InferenceSource::builtIn;
    std::string builtInModelID_ = BuiltInModel::defaultWritingID;
    bool standingIn_ = false;
    std::optional<std::string> loadProblem_;
    std::vector<BuiltInModel> catalogue_;
    std::vector<BuiltInModel> compiled_;
    std::optional<std::string> loadingBuiltInModelID_;
    std::optional<std::string> swappingTo_;
    std::map<std::string, std::string> refusedBuilds_;
    bool loading_ = false;
    bool ready_ = false;
    std::optional<std::string> lostConnection_;
    void setLostConnection(std::optional<std::string> sentence);
    std::string status_ = checkingLocalModels;
    std::map<std::string, std::set<std::string>> remoteApps_;

    std::shared_ptr<CenterTask> modelLoad_;

    // Callers of requireReady waiting for the active source.
    struct Waiter {
        std::shared_ptr<CenterTask> task;
        std::function<void(std::exception_ptr)> done;
        bool answered = false;
    };
    std::vector<std::shared_ptr<Waiter>> waiters_;
    bool waitersCheck_ = false;
    void checkWaiters();
    void answer(const std::shared_ptr<Waiter>& waiter, std::exception_ptr error);

    // Workers, joined at destruction. Hand-backs check `life_` before touching the center.
    struct Worker {
        std::shared_ptr<CenterTask> task;
        std::jthread thread;
    };
    std::map<uint64_t, Worker> workers_;
    uint64_t nextWorker_ = 1;
    std::shared_ptr<int> life_ = std::make_shared<int>(0);

    // The sources' engines, in order.
    std::vector<std::unique_ptr<SourceEngine>> sources_;
    SourceEngine* findEngine(InferenceSource source) const;

    // Last: destroyed first, while the state they reach is still whole.
    std::unique_ptr<RemoteSources> remoteSources_;
    std::unique_ptr<InferenceEngines> engines_;
    std::unique_ptr<BuiltInDownloads> builtInDownloads_;
};

}  // namespace moxel
