// The inference center's state, settings, lifecycle, derived values and workers.
#include "Inference/InferenceCenter.h"
#include "Inference/ModelUpdates.h"

#include "Platform/Platform.h"  // the desktop's key store

#include <QCoreApplication>
#include <QVariantList>

#include <stdexcept>
#include <utility>

#include "Library/ModelBuildFeed.h"
#include "Models/ModelFiles.h"
#include "Models/SystemMemory.h"
#include "Platform/Log.h"
#include "Platform/TaskLocal.h"
#include "Platform/ThreadName.h"
#include "Settings/AppSettings.h"

namespace fs = std::filesystem;

namespace moxel {

namespace {

bool startsWith(const std::string& text, std::string_view prefix) { return text.rfind(prefix, 0) == 0; }

// Maps a build key to the application version that refused the build. One value that is not text
// discards the whole table, so no build counts as refused then.
std::map<std::string, std::string> readRefused(const Preferences& preferences) {
    std::map<std::string, std::string> refused;
    const auto table = AppSettings::modelBuildsRefused(preferences);
    if (!table) return refused;
    for (const auto& [key, value] : *table) {
        const std::string* text = value.text();
        if (!text) return {};
        refused[key] = *text;
    }
    return refused;
}

// Finds the allow lists by scanning the stored keys for the two prefixes. The part after the
// prefix goes to the reader, but the entry is kept under the full key, which is what
// allowListKey() returns. A list that cannot be read is left out, so it allows no app.
std::map<std::string, std::set<std::string>> readRemoteApps(const Preferences& preferences) {
    using Read = std::optional<std::vector<std::string>> (*)(const Preferences&, std::string_view);
    const std::pair<std::string_view, Read> families[] = {
        {AppSettings::cloudAppsPrefix, AppSettings::cloudApps},
        {AppSettings::ollamaCloudAppsPrefix, AppSettings::ollamaCloudApps},
    };
    std::map<std::string, std::set<std::string>> apps;
    for (const auto& [key, value] : preferences.dictionaryRepresentation())
        for (const auto& [prefix, read] : families) {
            if (!startsWith(key, prefix)) continue;
            if (auto bundles = read(preferences, std::string_view(key).substr(prefix.size())))
                apps[key] = std::set<std::string>(bundles->begin(), bundles->end());
            break;
        }
    return apps;
}

QString qText(std::string_view text) { return QString::fromUtf8(text.data(), int(text.size())); }

}  // namespace

// What the engines and the built-in downloads reach of the center.
class InferenceCenter::Link final : public InferenceCenterLink {
public:
    explicit Link(InferenceCenter& center) : c(center) {}
    InferenceSource source() const override { return c.source_; }
    InferenceSource browserSource() const override { return c.browserSource_; }
    bool ready() const override { return c.ready_; }
    bool loading() const override { return c.loading_; }
    std::optional<std::string> loadingBuiltInModelID() const override { return c.loadingBuiltInModelID_; }
    bool standingIn() const override { return c.standingIn_; }
    bool systemModelAnswers() const override { return c.systemModelAnswers(); }
    std::optional<std::string> systemModelID() const override {
        if (!c.systemModel_) return std::nullopt;
        return c.systemModel_->id();
    }
    std::string builtInModelID() const override { return c.builtInModelID_; }
    std::vector<BuiltInModel> catalogue() const override { return c.catalogue_; }
    void setBuiltInModelID(const std::string& id) override { c.setBuiltInModelID(id); }
    // A load is cancelled when another source was active; with the built-in source already active
    // it goes on. The remote state is forgotten before setSource(), so those who hear
    // sourceChanged no longer find an active cloud key.
    void switchToBuiltIn() override {
        c.remoteSources_->cancelCloudTest();
        if (c.source_ != InferenceSource::builtIn) {
            c.cancelModelLoad();
            c.setLoading(false);
            c.setLoadingBuiltInModelID(std::nullopt);
        }
        c.forgetRemote();
        c.setSource(InferenceSource::builtIn);
    }
    void loadBuiltIn() override { c.loadBuiltIn(); }
    void standIn(const std::optional<BuiltInModel>& model, const std::optional<std::string>& failed) override {
        c.standIn(model, failed);
    }
    // The load is cancelled before the runtime stops, so that it does not go on with a runtime
    // that is being shut down. The source and the chosen id stay as they are.
    void dropChosenModel() override {
        c.cancelModelLoad();
        if (c.onReset) c.onReset();
        c.builtInRuntime_->stop();
        c.setReady(false);
        c.setLoading(false);
        c.setStandingIn(false);
        c.setStatus(downloadToStart);
    }
    void tidy() override { c.tidy(); }
    void onLoading(const std::optional<std::string>& text) override {
        if (c.onLoading) c.onLoading(text);
    }
    void onError(const std::string& text) override {
        if (c.onError) c.onError(text);
    }
    void checkUpdates() override { c.updates_->check(); }
    void updateEnded(const BuiltInModel& model, const ModelDownloads::Outcome& outcome, bool wasUpdate) override {
        c.updates_->ended(model, outcome, wasUpdate);
    }
    void updateMoved(const BuiltInModel& build) override { c.updates_->moved(build); }

private:
    InferenceCenter& c;
};

// What the Ollama and cloud sources reach of the center.
class InferenceCenter::RemoteHost final : public RemoteSources::Host {
public:
    explicit RemoteHost(InferenceCenter& center) : c(center) {}
    InferenceSource source() const override { return c.source_; }
    void setSource(InferenceSource source) override { c.setSource(source); }
    bool ready() const override { return c.ready_; }
    void setReady(bool ready) override { c.setReady(ready); }
    bool loading() const override { return c.loading_; }
    void setLoading(bool loading) override { c.setLoading(loading); }
    void setStatus(const std::string& status) override { c.setStatus(status); }
    void cancelModelLoad() override { c.cancelModelLoad(); }
    // Wraps a foreign cancel function in a task, so cancelModelLoad() ends a remote connection
    // like a built-in load. The task held before is replaced without being cancelled; call
    // cancelModelLoad() first to end it.
    void setModelLoad(std::function<void()> cancel) override {
        c.modelLoad_ = std::make_shared<CenterTask>(std::move(cancel));
    }
    void stopBuiltInWriting() override {
        c.builtInRuntime_->stop();
        c.setLoadingBuiltInModelID(std::nullopt);
    }
    void onReset() override {
        if (c.onReset) c.onReset();
    }
    void onReady(InferenceSource source) override { c.reportReady(source); }
    void onError(const std::string& sentence) override {
        if (c.onError) c.onError(sentence);
    }
    bool cloudAllowed() const override { return c.policy().allowsCloud(); }

private:
    InferenceCenter& c;
};

std::string InferenceCenter::appVersion() {
    // The application sets its version (and build) once at start.
    return QCoreApplication::applicationVersion().simplified().toStdString();
}

// Cuts at the first space: "1.4 (212)" gives "1.4". Without a space find() returns npos and the
// whole text is kept; an empty version gives "0".
std::string InferenceCenter::shortVersion() {
    const std::string version = appVersion();
    if (version.empty()) return "0";
    return version.substr(0, version.find(' '));
}

// Builds the parts in the order they depend on each other: catalogue, downloads, runtimes,
// sources, then RemoteSources, the engines and the downloads flow, and last the stored choices and
// the signals. Members are assigned directly here, so restoring the stored state writes no
// preference and emits nothing for the source. Throws invalid_argument when preferences, the queue
// or a source engine is missing.
InferenceCenter::InferenceCenter(Dependencies d, QObject* parent) : QObject(parent) {
    if (!d.preferences) throw std::invalid_argument("InferenceCenter needs preferences");
    if (!d.mainQueue) throw std::invalid_argument("InferenceCenter needs a main queue");
    preferences_ = std::move(d.preferences);
    queue_ = std::move(d.mainQueue);
    clock_ = d.clock ? std::move(d.clock) : Clock::continuous();
    stamps_ = std::move(d.stamps);
    hub_ = d.hub.empty() ? ModelFiles::hub() : std::move(d.hub);
    systemModel_ = std::move(d.systemModel);
    cloudCompletion_ = std::move(d.cloudCompletion);
    if (!cloudCompletion_) {
        cloudCompletion_ = [](const CloudConfiguration& configuration, const CompletionRequest& request,
                              const std::string& key, std::stop_token stop) {
            return configuration.completion(request, key, std::move(stop));
        };
    }
    underTests_ = d.underTests;
    memory_ = d.memory ? d.memory : SystemMemory::physical();

    compiled_ = std::move(d.catalogue);
    feed_ = std::move(d.feed);
    cloudModels_ = std::move(d.cloudModels);
    // The compiled catalogue is kept beside the one in use, because the feed works out its
    // catalogue from the compiled one.
    catalogue_ = feed_ ? feed_->catalogue(compiled_) : compiled_;
    version_ = std::move(d.version);
    policy_ = std::move(d.policy);
    refusedBuilds_ = readRefused(*preferences_);

    downloads_ = ModelDownloads::create(catalogue_, hub_, stamps_, queue_);
    if (d.updates) updates_ = std::move(d.updates);
    else updates_ = std::make_shared<ModelUpdates>(
             preferences_, downloads_,
             d.networkConditions ? std::move(d.networkConditions)
                                 : std::shared_ptr<UpdateConditions>(std::make_shared<OpenConditions>()));

    RuntimeFactory make = std::move(d.makeRuntime);
    if (!make) {
        const fs::path folder = d.hostFolder;
        make = [folder](const fs::path& stamps) -> std::shared_ptr<LocalInferenceRuntime> {
            if (folder.empty()) return std::make_shared<BuiltInRuntime>(stamps);
            const fs::path host = folder / "moxel-model-host";
            return std::make_shared<BuiltInRuntime>(stamps, [host] { return std::optional<fs::path>(host); });
        };
    }
    // Noted before the move below empties the field; the choice of the instruction runtime still
    // needs it.
    const bool writingGiven = d.builtInRuntime != nullptr;
    builtInRuntime_ = writingGiven ? std::move(d.builtInRuntime) : make(stamps_);
    builtInRuntime_->answersInline(true);
    // A server that ended by itself is loaded again, as a fresh load.
    builtInRuntime_->whenServerEnds([this, life = std::weak_ptr<int>(life_), queue = queue_](const BuiltInModel&) {
        queue->post([this, life] {
            if (life.lock()) loadBuiltIn();
        });
    });
    toolRuntime_ = make(stamps_);
    // A caller that gives just a writing runtime gets it for instructions too. BuiltInSource
    // recognises this by comparing the pointers and then does not release it.
    if (d.instructionRuntime) instructionRuntime_ = std::move(d.instructionRuntime);
    else if (writingGiven) instructionRuntime_ = builtInRuntime_;
    else instructionRuntime_ = make(stamps_);

    // A given list replaces the standard sources instead of adding to them. The makers get a
    // center that is not finished yet, so they may keep the reference but must not use its later
    // parts.
    for (const SourceMaker& make : d.sources.empty() ? standardSources() : d.sources) {
        auto made = make ? make(*this) : nullptr;
        if (!made) throw std::invalid_argument("InferenceCenter was given a source without an engine");
        if (findEngine(made->kind()))
            throw std::invalid_argument("InferenceCenter has two engines for " + std::string(made->kind().id()));
        sources_.push_back(std::move(made));
    }
    // Checked once here, so that looking up the engine of a known source later, as activeEngine()
    // callers rely on, finds one.
    for (InferenceSource kind : InferenceSource::allCases())
        if (!findEngine(kind))
            throw std::invalid_argument("InferenceCenter has no engine for " + std::string(kind.id()));

    // Both adapters must exist before the parts below, which are constructed with references to
    // them.
    link_ = std::make_unique<Link>(*this);
    remoteHost_ = std::make_unique<RemoteHost>(*this);
    RemoteSources::Dependencies remote = std::move(d.remote);
    remote.preferences = preferences_;
    remote.mainQueue = queue_;
    // Keys the user types go to the desktop's keyring; a run under tests without a store of its
    // own keeps them in memory.
    if (d.keyStore) remote.keyStore = d.keyStore;
    else if (d.underTests) remote.keyStore = std::make_shared<MemorySecretStore>();
    else remote.keyStore = Platform::secrets();
    remote.environment = d.environment;
    // A rescan reads the environment the center was given (the process's own at start), so the
    // shell files it names are the ones of that environment's home.
    if (!remote.currentEnvironment && !d.environment.empty())
        remote.currentEnvironment = [environment = d.environment] { return environment; };
    if (!remote.cloudCompletion) remote.cloudCompletion = cloudCompletion_;
    remoteSources_ = std::make_unique<RemoteSources>(*remoteHost_, std::move(remote));

    InferenceEngines::Setup engines;
    engines.writing = builtInRuntime_;
    engines.instruction = instructionRuntime_;
    engines.tool = toolRuntime_;
    engines.downloads = downloads_;
    engines.preferences = preferences_;
    engines.queue = queue_;
    engines.clock = d.clock ? clock_ : nullptr;
    engines.memory = memory_;
    engines_ = std::make_unique<InferenceEngines>(*link_, std::move(engines));

    BuiltInDownloads::Setup flow;
    flow.downloads = downloads_;
    flow.feed = feed_;
    flow.preferences = preferences_;
    flow.queue = queue_;
    flow.memory = memory_;
    builtInDownloads_ = std::make_unique<BuiltInDownloads>(*link_, *engines_, std::move(flow));

    // A stored name without an engine counts as no choice. An installation with just an Ollama
    // model saved then starts with Ollama, and one with neither starts with the built-in models.
    const auto stored = sourceNamed(AppSettings::inferenceSource(*preferences_).value_or(""));
    if (stored) source_ = *stored;
    else source_ = AppSettings::ollamaModel(*preferences_) ? InferenceSource::ollama : InferenceSource::builtIn;
    // The system model is shown among the built-in ones, so the browser opens there when it is the
    // active source.
    browserSource_ = source_ == InferenceSource::system ? InferenceSource(InferenceSource::builtIn) : source_;
    builtInDownloads_->setWizardSystemModel(source_ == InferenceSource::system);

    // The stored id counts if the catalogue still has it as a writing model. Otherwise
    // `builtInModelID_` keeps its initial value, and the preference is left as it was.
    if (const auto id = AppSettings::builtInModel(*preferences_)) {
        for (const auto& model : catalogue_) {
            if (model.id == *id && model.purpose == BuiltInModel::Purpose::writing) {
                builtInModelID_ = *id;
                break;
            }
        }
    }
    remoteApps_ = readRemoteApps(*preferences_);

    std::weak_ptr<int> life = life_;
    // A refusal holds for the application version that made it: a build refused under "1.4" is
    // offered again when `version_` is "1.5".
    downloads_->setRefused([this, life](const BuiltInModel& build) {
        if (!life.lock()) return false;
        const auto found = refusedBuilds_.find(build.buildKey());
        return found != refusedBuilds_.end() && found->second == version_;
    });
    // The downloads were created before this callback was set, so they are refreshed for the
    // refusals read from the preferences to count.
    if (!refusedBuilds_.empty()) downloads_->refresh(catalogue_);
    updates_->wanted = [this, life] { return life.lock() ? keptCurrent() : std::vector<BuiltInModel>{}; };
    updates_->begin = [this, life](const BuiltInModel& model) {
        if (life.lock()) builtInDownloads_->download(model);
    };
    // `refused` belongs to ModelUpdates, so another implementation given by the caller is left
    // without it.
    if (auto keeper = std::dynamic_pointer_cast<ModelUpdates>(updates_)) {
        keeper->refused = [this, life](const BuiltInModel& build) {
            if (!life.lock()) return false;
            const auto found = refusedBuilds_.find(build.buildKey());
            return found != refusedBuilds_.end() && found->second == version_;
        };
    }

    connect(engines_.get(), &InferenceEngines::toolModelIDChanged, this, &InferenceCenter::toolModelIDChanged);
    connect(builtInDownloads_.get(), &BuiltInDownloads::wizardModelIDChanged, this,
            &InferenceCenter::wizardModelIDChanged);
    connect(builtInDownloads_.get(), &BuiltInDownloads::wizardSystemModelChanged, this,
            &InferenceCenter::wizardSystemModelChanged);
    // Connected after the source was restored, so the restoring itself does not reach
    // RemoteSources. The stored cloud source is therefore announced by hand below.
    connect(this, &InferenceCenter::sourceChanged, remoteSources_.get(), &RemoteSources::hostStateChanged);
    connect(this, &InferenceCenter::readyChanged, remoteSources_.get(), &RemoteSources::hostStateChanged);
    // A stored cloud source is in use from the start: its key may be in a shell start-up file.
    if (source_ == InferenceSource::cloud) remoteSources_->hostStateChanged();
    // These readings decide who answers and whether it is remote, so a change in one of them must
    // also refresh what is derived from them.
    for (auto signal : {&RemoteSources::activeRemoteChanged, &RemoteSources::ollamaModelChanged,
                        &RemoteSources::activeOllamaCloudChanged, &RemoteSources::ollamaCloudConsentChanged})
        connect(remoteSources_.get(), signal, this, &InferenceCenter::answeringChanged);
    // The lifetime is tested twice: before this object is touched, and again in onMain() when the
    // posted work runs.
    if (feed_) feed_->setOnChange([this, life] {
        if (life.lock()) onMain([this] { buildsChanged(); });
    });
}

// The downloads flow holds a reference to the engines, so it goes first. The workers are all asked
// to stop before the first is joined, so they wind down together and the wait is about that of the
// slowest.
InferenceCenter::~InferenceCenter() {
    builtInDownloads_.reset();
    engines_.reset();
    remoteSources_.reset();
    for (auto& [id, worker] : workers_) {
        worker.task->cancel();
        worker.thread.request_stop();
    }
    workers_.clear();
    if (feed_) feed_->setOnChange({});
}

// ---- Workers

void InferenceCenter::onMain(std::function<void()> work) {
    std::weak_ptr<int> life = life_;
    queue_->post([life, work = std::move(work)] {
        if (life.lock()) work();
    });
}

// Runs `work` on a thread of its own, then the function it returns on the main thread, where state
// may be changed. That function runs even when the task was cancelled, so it must test for this
// itself. An exception from `work` is logged and leaves nothing to run, so work with a waiting
// caller must catch its own errors. Passing an existing task puts several workers in a row under
// one cancel(). Call it on the main thread.
std::shared_ptr<CenterTask> InferenceCenter::spawn(std::function<std::function<void()>(std::stop_token)> work,
                                                   std::shared_ptr<CenterTask> task) {
    if (!task) task = std::make_shared<CenterTask>();
    const uint64_t id = nextWorker_++;
    std::weak_ptr<int> life = life_;
    std::shared_ptr<MainQueue> queue = queue_;
    Worker& worker = workers_[id];
    worker.task = task;
    worker.thread = startChild([this, id, task, life, queue, work = std::move(work)](std::stop_token) {
        nameThisThread("inference");
        std::function<void()> after;
        try {
            // The work gets the task's token and not the thread's, so cancelling the task is what
            // stops it. The destructor therefore cancels the task as well.
            after = work(task->token());
        } catch (...) {
            Log::info("INFERENCE", "A worker ended with an unexpected error");
        }
        queue->post([this, id, life, after = std::move(after)] {
            if (!life.lock()) return;
            // Reaped before the follow-up runs, so the finished worker is off the list when the
            // follow-up starts new ones.
            reap(id);
            if (after) after();
        });
    });
    return task;
}

void InferenceCenter::reap(uint64_t id) {
    const auto found = workers_.find(id);
    if (found == workers_.end()) return;
    // Posting the result is the last thing the thread does, so this join is short. The map entry
    // may only go once the thread has been joined or is certain to end.
    if (found->second.thread.joinable()) found->second.thread.join();
    workers_.erase(found);
}

// Cancels the load before it without waiting for it. Its follow-up can still reach the main
// thread, so it has to check its own task before changing anything.
std::shared_ptr<CenterTask> InferenceCenter::replaceModelLoad(
    std::function<std::function<void()>(std::stop_token)> work) {
    if (modelLoad_) modelLoad_->cancel();
    std::shared_ptr<CenterTask> task;
    task = spawn(std::move(work));
    modelLoad_ = task;
    return task;
}

void InferenceCenter::cancelModelLoad() {
    if (modelLoad_) modelLoad_->cancel();
    modelLoad_.reset();
}

// ---- Observed state

std::vector<InferenceSource> InferenceCenter::sources() const {
    std::vector<InferenceSource> kinds;
    for (const auto& engine : sources_) kinds.push_back(engine->kind());
    return kinds;
}

// Searches the engines this center was built with, so an unknown or outdated name gives nullopt
// and the callers ignore it.
std::optional<InferenceSource> InferenceCenter::sourceNamed(std::string_view id) const {
    for (const auto& engine : sources_)
        if (engine->kind().id() == id) return engine->kind();
    return std::nullopt;
}

SourceEngine* InferenceCenter::findEngine(InferenceSource source) const {
    for (const auto& engine : sources_)
        if (engine->kind() == source) return engine.get();
    return nullptr;
}

SourceEngine& InferenceCenter::sourceEngine(InferenceSource source) const {
    if (SourceEngine* engine = findEngine(source)) return *engine;
    throw std::invalid_argument("InferenceCenter has no engine for " + std::string(source.id()));
}

// Switches the source without loading or stopping anything; configure() does that. The choice is
// stored even when it is the same as before. Throws invalid_argument for a source without an
// engine, before any state changes.
void InferenceCenter::setSource(InferenceSource source) {
    source = sourceEngine(source).kind();
    const bool changed = source != source_;
    source_ = source;
    AppSettings::setInferenceSource(*preferences_, std::string(source.rawValue()));
    // Standing in and load problems belong to the built-in source. They are cleared after
    // `source_` is set, so listeners to these signals already see the new source.
    if (source != InferenceSource::builtIn) {
        setStandingIn(false);
        setLoadProblem(std::nullopt);
    }
    if (changed) {
        setLostConnection(std::nullopt);
        emit sourceChanged();
        emit answeringChanged();
    }
}

void InferenceCenter::setLostConnection(std::optional<std::string> sentence) {
    if (lostConnection_ == sentence) return;
    lostConnection_ = std::move(sentence);
    emit lostConnectionChanged();
}

void InferenceCenter::setSourceName(const QString& name) {
    if (const auto source = sourceNamed(name.toStdString())) setSource(*source);
}

// Changes which source the models page shows, not which one answers. browsed() is called even for
// the same source, so showing it again reaches its engine.
void InferenceCenter::setBrowserSource(InferenceSource source) {
    source = sourceEngine(source).kind();
    const bool changed = source != browserSource_;
    browserSource_ = source;
    if (changed) emit browserSourceChanged();
    sourceEngine(source).browsed();
}

void InferenceCenter::setBrowserSourceName(const QString& name) {
    if (const auto source = sourceNamed(name.toStdString())) setBrowserSource(*source);
}

void InferenceCenter::setBuiltInModelID(const std::string& id) {
    if (id == builtInModelID_) return;
    builtInModelID_ = id;
    emit builtInModelIDChanged();
    emit answeringChanged();
}

void InferenceCenter::setStandingIn(bool value) {
    if (value == standingIn_) return;
    standingIn_ = value;
    emit standingInChanged();
    emit answeringChanged();
}

void InferenceCenter::setLoadProblem(std::optional<std::string> text) {
    if (text == loadProblem_) return;
    loadProblem_ = std::move(text);
    emit loadProblemChanged();
}

void InferenceCenter::setLoadingBuiltInModelID(std::optional<std::string> id) {
    if (id == loadingBuiltInModelID_) return;
    loadingBuiltInModelID_ = std::move(id);
    emit loadingBuiltInModelIDChanged();
}

void InferenceCenter::setSwappingTo(std::optional<std::string> key) {
    if (key == swappingTo_) return;
    swappingTo_ = std::move(key);
    emit swappingToChanged();
}

// Waiters are answered after the new value is in place, and on a change in either direction, so
// one that waits for readiness also learns that it was lost. setLoading() does the same.
void InferenceCenter::setReady(bool value) {
    if (value == ready_) return;
    ready_ = value;
    emit readyChanged();
    answerWaiters();
}

void InferenceCenter::setLoading(bool value) {
    if (value == loading_) return;
    loading_ = value;
    emit loadingChanged();
    answerWaiters();
}

void InferenceCenter::setStatus(const std::string& text) {
    if (text == status_) return;
    status_ = text;
    emit statusChanged();
}

void InferenceCenter::raiseConnectionRevision() {
    remoteSources_->raiseConnectionRevision();
    emit connectionRevisionChanged();
}

// The name shown for the active model is looked up in the catalogue, so a new catalogue can change
// who seems to answer even when the chosen id stays.
void InferenceCenter::setCatalogue(std::vector<BuiltInModel> models) {
    if (models == catalogue_) return;
    catalogue_ = std::move(models);
    emit catalogueChanged();
    emit answeringChanged();
}

void InferenceCenter::setRemoteApps(std::map<std::string, std::set<std::string>> apps) {
    if (apps == remoteApps_) return;
    remoteApps_ = std::move(apps);
    emit remoteAppsChanged();
    emit answeringChanged();
}

void InferenceCenter::reportReady(InferenceSource source) {
    if (onReady) onReady(source);
}

void InferenceCenter::setExtensionModels(std::function<std::vector<BuiltInModel>()> models) {
    engines_->setExtensionModels(std::move(models));
}

std::vector<BuiltInModel> InferenceCenter::extensionModels() const { return engines_->extensionModels(); }

void InferenceCenter::forgetRemote() {
    remoteSources_->clearActiveCloud();
    remoteSources_->setActiveOllamaCloud(false);
}

// Gathers the remote state into one struct, so a source decides on readings taken together. Call
// it on the main thread and let jobs capture what they need.
InferenceCenter::RemoteReadings InferenceCenter::remote() const {
    RemoteReadings readings;
    readings.configuredCloud = remoteSources_->configuredCloud();
    readings.activeCloudKey = remoteSources_->activeCloudKey();
    readings.client = remoteSources_->client();
    readings.ollamaModel = remoteSources_->ollamaModel();
    readings.activeOllamaCloud = remoteSources_->activeOllamaCloud();
    readings.ollamaCloudConsent = remoteSources_->ollamaCloudConsent();
    return readings;
}

// ---- Lifecycle

void InferenceCenter::configure() {
    setLostConnection(std::nullopt);
    // Loading counts just when it is for the chosen model. With "a" loading and "b" chosen the
    // test fails and the load of "a" is cancelled below.
    if (source_ == InferenceSource::builtIn &&
        ((loading_ && loadingBuiltInModelID_ == builtInModelID_) || builtInServes(builtInModelID_))) {
        loadBuiltIn();
        return;
    }
    remoteSources_->cancelCloudTest();
    raiseConnectionRevision();
    // The load is cancelled before the runtime is stopped, and the flags are cleared before
    // start(), because start() sets the status and loading state of the new source and a later
    // reset would wipe them.
    cancelModelLoad();
    if (onReset) onReset();
    builtInRuntime_->stop();
    setLoadingBuiltInModelID(std::nullopt);
    remoteSources_->clearActiveCloud();
    remoteSources_->endCloudConnecting();
    remoteSources_->endOllamaConnecting();
    setReady(false);
    setLoading(false);
    activeEngine().start();
}

void InferenceCenter::reload() { activeEngine().reload(); }

// Ends the running work but leaves the source, the chosen model and the ready and loading flags
// alone. When the instruction runtime is the writing one, the same object gets stop() twice.
void InferenceCenter::stop() {
    downloads_->cancel();
    cancelModelLoad();
    engines_->cancelInstructionStart();
    builtInRuntime_->stop();
    toolRuntime_->stop();
    instructionRuntime_->stop();
    remoteSources_->stop();
}

// ---- Derived values

std::optional<BuiltInModel> InferenceCenter::serving(const LocalInferenceRuntime& runtime) {
    auto loaded = runtime.loaded();
    if (!loaded || !runtime.runs(*loaded)) return std::nullopt;
    return loaded;
}

bool InferenceCenter::builtInServes(const std::string& id) const {
    const auto loaded = serving(*builtInRuntime_);
    return loaded && loaded->id == id;
}

// Looks in the catalogue alone, not among the models of extensions. The result is empty when the
// id is not, or no longer, listed there.
std::optional<BuiltInModel> InferenceCenter::chosenModel() const {
    for (const auto& model : catalogue_)
        if (model.id == builtInModelID_) return model;
    return std::nullopt;
}

std::vector<BuiltInModel> InferenceCenter::knownModels() const {
    std::vector<BuiltInModel> known = catalogue_;
    const auto more = engines_->extensionModels();
    known.insert(known.end(), more.begin(), more.end());
    return known;
}

std::string InferenceCenter::systemModelName() const {
    return systemModel_ ? systemModel_->name() : std::string("Apple\u2019s model");
}

// True when the system model was chosen or stands in for a built-in one, and is present and
// available right now. Availability is asked on every call, so the answer can change without a
// signal.
bool InferenceCenter::systemModelAnswers() const {
    return (source_ == InferenceSource::system || standingIn_) && systemModel_ &&
           systemModel_->availability().isAvailable();
}

// Goes by standing in alone, so the system model is named even while it is unavailable.
// servingModel() asks for availability as well and otherwise falls back to the source's own
// answer.
std::string InferenceCenter::activeName() const {
    if (standingIn_) return systemModelName();
    return activeEngine().activeName();
}

std::string InferenceCenter::servingModel() const {
    if (systemModelAnswers() && systemModel_) return systemModel_->id();
    return activeEngine().servingModel();
}

bool InferenceCenter::usesRemote() const { return activeEngine().usesRemote(); }

std::optional<std::string> InferenceCenter::remoteRecipient() const { return activeEngine().remoteRecipient(); }

std::optional<std::string> InferenceCenter::allowListKey() const { return activeEngine().allowListKey(); }

// A source without an allow-list key and a key without an entry both give an empty set, that is,
// no app allowed.
std::set<std::string> InferenceCenter::remoteAllowedApps() const {
    const auto key = allowListKey();
    if (!key) return {};
    const auto found = remoteApps_.find(*key);
    return found == remoteApps_.end() ? std::set<std::string>{} : found->second;
}

CloudAccessPolicy InferenceCenter::remoteAccessPolicy() const {
    CloudAccessPolicy policy;
    policy.allowedBundles = remoteAllowedApps();
    // A source with no consent of its own to report falls back to the cloud source's, and to false
    // if that has none either.
    const std::optional<bool> consent = activeEngine().remoteConsent();
    policy.enabled = consent ? *consent : sourceEngine(InferenceSource::cloud).remoteConsent().value_or(false);
    return policy;
}

// Does nothing when the active source has no allow list. Removing the last app stores an empty
// list instead of deleting the entry.
void InferenceCenter::allowCloudApp(const std::string& bundleID, bool allowed) {
    const auto key = allowListKey();
    if (!key) return;
    std::set<std::string> apps = remoteAllowedApps();
    if (allowed) apps.insert(bundleID);
    else apps.erase(bundleID);
    // Edited as a copy, because setRemoteApps() compares with the current map: changed in place,
    // the two would be equal and no signal would follow.
    auto all = remoteApps_;
    all[*key] = apps;
    setRemoteApps(std::move(all));
    preferences_->set(PreferenceValue(std::vector<std::string>(apps.begin(), apps.end())), *key);
    // What was prepared under the old permission is reset after both the memory and the
    // preferences hold the new one.
    if (onReset) onReset();
}

// ---- Qt views

QVariantMap InferenceCenter::remoteAppsMap() const {
    QVariantMap map;
    for (const auto& [key, apps] : remoteApps_) {
        QStringList list;
        for (const auto& app : apps) list << QString::fromStdString(app);
        map.insert(QString::fromStdString(key), list);
    }
    return map;
}

QStringList InferenceCenter::remoteAllowedAppsList() const {
    QStringList list;
    for (const auto& app : remoteAllowedApps()) list << QString::fromStdString(app);
    return list;
}

QStringList InferenceCenter::catalogueIDs() const {
    QStringList list;
    for (const auto& model : catalogue_) list << qText(model.id);
    return list;
}

}  // namespace moxel
