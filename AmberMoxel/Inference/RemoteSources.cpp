/*
 * Lists an Ollama server's models, warms the chosen one and keeps the address, consent and status
 * that go with it. Slow calls run on worker threads through `runInBackground`; they capture what
 * they need, and their results return through a `Poster`, so members change only in posted work.
 * Two guards drop late results: `connectionRevision_` for listings and a `RemoteTask` for
 * warm-ups. The usual path is `connectOllama` or `startOllamaRefresh`, then `refreshOllama`,
 * `applyListing` and `warmOllama`, which finally marks the host ready.
 */
#include "Inference/RemoteSources.h"

#include <QVariantMap>

#include <algorithm>
#include <exception>
#include <utility>

#include "Completion/CompletionRequest.h"
#include "Completion/TextContext.h"
#include "Platform/TaskLocal.h"
#include "Platform/ThreadName.h"
#include "Settings/AppSettings.h"

namespace moxel {

namespace {

// The sentence of the exception in flight, or "" when it has none.
std::string currentSentence() {
    // Call this only from a catch handler: a bare `throw` with no exception in flight ends the
    // program.
    try {
        throw;
    } catch (const std::exception& error) {
        return error.what();
    } catch (...) {
        return {};
    }
}

}  // namespace

void RemoteTask::cancel() {
    // The flag is set before the stop is requested, so work woken by the stop already finds the
    // task cancelled. Work posted earlier checks the flag too, since a stop can't take it back
    // from the queue.
    cancelled_.store(true);
    stop_.request_stop();
}

void RemoteSources::Poster::operator()(std::function<void()> work) const {
    queue->post([alive = alive, work = std::move(work)] {
        // The check is made when the work runs, not when it is posted, so work still queued when
        // the object goes away does nothing.
        if (alive.lock()) work();
    });
}

RemoteSources::RemoteSources(Host& host, Dependencies dependencies, QObject* parent)
    : QObject(parent), host_(host), deps_(std::move(dependencies)) {
    // Only functions left empty get a default, so a caller can replace any one of them.
    // `preferences` has no default and must be set, as it is dereferenced below.
    if (!deps_.cloudCompletion) {
        deps_.cloudCompletion = [](const CloudConfiguration& configuration, const CompletionRequest& request,
                                   const std::string& key, std::stop_token stop) {
            return configuration.completion(request, key, std::move(stop));
        };
    }
    if (!deps_.uptime) deps_.uptime = Clock::uptime();
    if (!deps_.currentEnvironment) deps_.currentEnvironment = [] { return EnvironmentAPIKeys::processEnvironment(); };
    if (!deps_.makeConfiguration) {
        deps_.makeConfiguration = [](CloudProvider provider, std::string model, std::string baseURL) {
            return CloudConfiguration(provider, std::move(model), std::move(baseURL));
        };
    }
    if (!deps_.listOllama) {
        deps_.listOllama = [](const OllamaClient& client, std::stop_token stop) {
            return client.models(true, std::move(stop));
        };
    }
    if (!deps_.warmOllama) {
        deps_.warmOllama = [](const OllamaClient& client, const std::string& model, bool cloud, std::stop_token stop) {
            client.warm(model, cloud, std::move(stop));
        };
    }

    const Preferences& preferences = *deps_.preferences;
    // The saved Ollama address, normalised; an unusable one gives way to the default.
    OllamaEndpoint endpoint = OllamaEndpoint::defaultEndpoint();
    try {
        endpoint = OllamaEndpoint(AppSettings::ollamaAddress(preferences).value_or(""));
    } catch (const std::exception&) {
        endpoint = OllamaEndpoint::defaultEndpoint();
    }
    client_ = std::make_shared<OllamaClient>(endpoint);
    ollamaModel_ = AppSettings::ollamaModel(preferences).value_or("qwen2.5:0.5b");
    ollamaAddress_ = endpoint.url();
    ollamaCloudConsent_ = AppSettings::ollamaCloudConsent(preferences, endpoint.url());

    std::optional<CloudProvider> provider;
    // A saved name that matches no provider is treated like an absent one, and both give OpenAI.
    if (auto raw = AppSettings::cloudProvider(preferences)) provider = CloudProvider::fromRawValue(*raw);
    cloudProvider_ = provider.value_or(CloudProvider::openai);
    environmentKeys_ = EnvironmentAPIKeys(deps_.environment);
    loadCloudPreferences();
}

RemoteSources::~RemoteSources() {
    // Dropping the token first turns results still in the queue into no-ops. The joins must
    // follow, because destroying a joinable `std::thread` ends the program.
    alive_.reset();
    for (Worker& worker : workers_) worker.stop.request_stop();
    for (Worker& worker : workers_) {
        if (worker.thread.joinable()) worker.thread.join();
    }
}

void RemoteSources::stop() {
    if (cloudTest_) cloudTest_->cancel();  // its stopped sample is not reported as a failure
    // All workers are asked to stop before any is joined, so they wind down side by side and the
    // wait is not the sum of their times.
    for (Worker& worker : workers_) worker.stop.request_stop();
    for (Worker& worker : workers_) {
        if (worker.thread.joinable()) worker.thread.join();
    }
    workers_.clear();
    if (activeCloudKey_) {
        activeCloudKey_.reset();
        emit activeRemoteChanged();
    }
}

void RemoteSources::runInBackground(std::function<void(std::stop_token)> work, std::stop_source stop) {
    // Finished threads are collected whenever new work starts, which keeps `workers_` from growing
    // with every listing and warm-up.
    reap();
    auto finished = std::make_shared<std::atomic<bool>>(false);
    std::thread thread(TaskContext::wrap([work = std::move(work), token = stop.get_token(), finished] {
        nameThisThread("remote source");
        work(token);
        // Set as the last step, so a later `reap` joins a thread that has nothing left to do but
        // exit. Both pieces of work started below catch their exceptions, as one escaping a thread
        // would end the program.
        finished->store(true);
    }));
    workers_.push_back(Worker{std::move(thread), std::move(stop), std::move(finished)});
}

void RemoteSources::reap() {
    // Running workers move to the front and finished ones to the back, where they are joined and
    // then erased; the order of `workers_` carries no meaning.
    auto done = std::partition(workers_.begin(), workers_.end(),
                               [](const Worker& worker) { return !worker.finished->load(); });
    for (auto it = done; it != workers_.end(); ++it) {
        if (it->thread.joinable()) it->thread.join();
    }
    workers_.erase(done, workers_.end());
}

// MARK: - Answering state

void RemoteSources::reset() {
    host_.cancelModelLoad();
    host_.onReset();
    host_.setReady(false);
    host_.setLoading(false);
}

void RemoteSources::reset(const std::string& status) {
    reset();
    host_.setStatus(status);
}

// MARK: - Ollama

void RemoteSources::connectOllama() {
    std::optional<OllamaEndpoint> endpoint;
    try {
        endpoint.emplace(ollamaAddress_);
    } catch (const std::exception& error) {
        // An unusable address is reported and leaves the current client, models and saved address
        // as they were.
        host_.onError(error.what());
        return;
    }
    // A listing still under way for the old address is outdated from here on, even before the
    // posted refresh starts its own.
    ++connectionRevision_;
    if (host_.source() == InferenceSource::ollama) reset();
    client_ = std::make_shared<OllamaClient>(*endpoint);
    emit activeRemoteChanged();
    setOllamaAddress(endpoint->url());
    AppSettings::setOllamaAddress(*deps_.preferences, endpoint->url());
    // The client must already be the new one: `setOllamaCloudConsent` saves under the address of
    // `client_`, so with the old client this server's consent would be written to the previous
    // one.
    setOllamaCloudConsent(AppSettings::ollamaCloudConsent(*deps_.preferences, endpoint->url()));
    setOllamaModels({});
    setOllamaConnected(false);
    poster()([this] { refreshOllama(host_.source() == InferenceSource::ollama); });
}

void RemoteSources::startOllamaRefresh(bool loadSelection) {
    poster()([this, loadSelection] { refreshOllama(loadSelection); });
}

void RemoteSources::refreshOllama(bool loadSelection) {
    // Each listing carries its own number. If listing 4 is running when the user connects
    // elsewhere, `connectOllama` moves the count to 5 and the new listing to 6, so the answer to 4
    // no longer matches and is dropped.
    const std::uint64_t revision = ++connectionRevision_;
    std::shared_ptr<const OllamaClient> client = client_;
    setOllamaConnecting(true);
    setOllamaStatus("Looking for installed models…");
    runInBackground([this, post = poster(), list = deps_.listOllama, client, revision,
                     loadSelection](std::stop_token stop) {
        try {
            std::vector<LocalModel> models = list(*client, stop);
            post([this, revision, loadSelection, models = std::move(models)]() mutable {
                applyListing(revision, loadSelection, std::move(models));
            });
        } catch (...) {
            post([this, revision] { failListing(revision); });
        }
    });
}

void RemoteSources::applyListing(std::uint64_t revision, bool loadSelection, std::vector<LocalModel> models) {
    if (revision != connectionRevision_) return;  // overtaken by a newer listing
    setOllamaModels(std::move(models));
    setOllamaConnected(true);
    const auto local = std::count_if(ollamaModels_.begin(), ollamaModels_.end(),
                                     [](const LocalModel& model) { return model.isLocal(); });
    const auto cloud = std::count_if(ollamaModels_.begin(), ollamaModels_.end(),
                                     [](const LocalModel& model) { return model.isOllamaCloud(); });
    // A model that is neither local nor cloud is listed but not counted: two local models and one
    // such entry give "2 local, 0 cloud".
    setOllamaStatus("Connected. " + std::to_string(local) + " local, " + std::to_string(cloud) + " cloud.");
    if (host_.source() == InferenceSource::ollama) {
        auto chosen = std::find_if(ollamaModels_.begin(), ollamaModels_.end(),
                                   [&](const LocalModel& model) { return model.name == ollamaModel_; });
        if (ollamaModels_.empty()) {
            reset("Add a model in Ollama to get started");
        } else if (chosen == ollamaModels_.end()) {
            reset("Choose a model below to start writing");
        } else if (loadSelection) {
            // Set before the warm-up, which may return early for want of consent; the flag then
            // still tells which kind of model is chosen.
            setActiveOllamaCloud(chosen->isOllamaCloud());
            warmOllama();
        }
    }
    // Checked again because the signals and host calls above may have started a newer listing, and
    // the connecting flag then belongs to that one.
    if (revision == connectionRevision_) setOllamaConnecting(false);
}

void RemoteSources::failListing(std::uint64_t revision) {
    // A failure is dropped like an outdated answer, so an old server's error can't clear the list
    // of a newer one.
    if (revision != connectionRevision_) return;
    setOllamaModels({});
    setOllamaConnected(false);
    setOllamaStatus("Open Ollama on this computer, check the address, then try again.");
    if (host_.source() == InferenceSource::ollama) {
        host_.cancelModelLoad();
        host_.onReset();
        host_.setLoading(false);
        host_.setStatus("Ollama unavailable");
        host_.setReady(false);
    }
    if (revision == connectionRevision_) setOllamaConnecting(false);
}

void RemoteSources::warmOllama() {
    // Ready or loading means there is nothing to do. Callers that want a fresh warm-up must clear
    // both first, as `useOllama` does.
    if (host_.source() != InferenceSource::ollama || host_.ready() || host_.loading()) return;
    reset();
    auto chosen = std::find_if(ollamaModels_.begin(), ollamaModels_.end(),
                               [&](const LocalModel& model) { return model.name == ollamaModel_; });
    if (chosen == ollamaModels_.end()) {
        host_.setStatus("Choose a model first");
        return;
    }
    const bool cloud = chosen->isOllamaCloud();
    // Consent is tested before the warm-up, because warming a cloud model already contacts Ollama
    // Cloud.
    if (cloud && !ollamaCloudConsent_) {
        host_.setStatus("Allow the scratchpad to use Ollama Cloud, then choose Use");
        return;
    }
    setActiveOllamaCloud(cloud);
    host_.setStatus(cloud ? "Connecting to Ollama Cloud and testing suggestions…"
                          : "Loading into memory and preparing suggestions…");
    host_.setLoading(true);

    auto task = std::make_shared<RemoteTask>();
    // The host gets the means to cancel this load. `reset` above has already cancelled the
    // previous one, so the two can't both report.
    host_.setModelLoad([task] { task->cancel(); });
    const std::string name = chosen->name;
    runInBackground(
        [this, post = poster(), warm = deps_.warmOllama, client = client_, name, cloud, task](std::stop_token stop) {
            std::optional<std::string> failure;
            try {
                warm(*client, name, cloud, stop);
            } catch (...) {
                failure = currentSentence();
            }
            post([this, task, name, cloud, failure] {
                // A cancelled load changes nothing, not even the loading flag, which may by now
                // belong to its successor.
                if (task->isCancelled()) return;
                if (failure) {
                    host_.setStatus(failure->empty() ? "Model could not load. Check Ollama and retry." : *failure);
                    host_.setLoading(false);
                    return;
                }
                // The user may have changed source or model during the warm-up; this result must
                // not then mark the new choice as ready.
                if (host_.source() != InferenceSource::ollama || ollamaModel_ != name) {
                    host_.setLoading(false);
                    return;
                }
                host_.setReady(true);
                host_.setStatus(name + (cloud ? " is connected through Ollama Cloud." : " is loaded."));
                host_.onReady(InferenceSource::ollama);
                // `onReady` may itself cancel this load or start another, so the flag is cleared
                // only if the task is still current.
                if (!task->isCancelled()) host_.setLoading(false);
            });
        },
        task->stop_);
}

void RemoteSources::useOllama(const LocalModel& model) {
    if (!ollamaConnected_ || !(model.isLocal() || model.isOllamaCloud())) return;
    const bool cloud = model.isOllamaCloud();
    if (cloud && !ollamaCloudConsent_) {
        setOllamaStatus("Allow the scratchpad to use Ollama Cloud first");
        return;
    }
    // Ready or loading is part of the test, so choosing a model that failed to load tries it
    // again.
    if (host_.source() == InferenceSource::ollama && ollamaModel_ == model.name && activeOllamaCloud_ == cloud &&
        (host_.ready() || host_.loading())) {
        return;  // already answering or warming
    }
    // The previous source is wound down before the new one is set. `warmOllama` comes last because
    // it needs Ollama as the source, the model's name in place, and ready and loading both
    // cleared.
    cancelCloudTest();
    host_.cancelModelLoad();
    host_.onReset();
    host_.stopBuiltInWriting();
    host_.setReady(false);
    host_.setLoading(false);
    clearActiveCloud();
    host_.setSource(InferenceSource::ollama);
    setActiveOllamaCloud(cloud);
    setOllamaModel(model.name);
    warmOllama();
}

void RemoteSources::useOllamaNamed(const QString& name) {
    const std::string wanted = name.toStdString();
    auto found = std::find_if(ollamaModels_.begin(), ollamaModels_.end(),
                              [&](const LocalModel& model) { return model.name == wanted; });
    // A copy is passed because the list may be replaced while `useOllama` runs, which would leave
    // a reference into it dangling.
    if (found != ollamaModels_.end()) useOllama(LocalModel(*found));
}

void RemoteSources::setOllamaModel(const std::string& model) {
    if (model == ollamaModel_) return;
    ollamaModel_ = model;
    emit ollamaModelChanged();
    AppSettings::setOllamaModel(*deps_.preferences, model);
}

void RemoteSources::setOllamaAddress(const std::string& address) {
    if (address == ollamaAddress_) return;
    ollamaAddress_ = address;
    emit ollamaAddressChanged();
}

void RemoteSources::setOllamaCloudConsent(bool consent) {
    if (consent != ollamaCloudConsent_) {
        ollamaCloudConsent_ = consent;
        emit ollamaCloudConsentChanged();
    }
    // Saved even when the value is unchanged, since the consent belongs to an address and the
    // address may be the thing that changed.
    AppSettings::setOllamaCloudConsent(*deps_.preferences, client_->endpoint().url(), consent);
    // Withdrawing consent stops an active cloud model at once; a local model goes on answering.
    if (!consent && host_.source() == InferenceSource::ollama && activeOllamaCloud_) {
        reset("Allow the scratchpad to use Ollama Cloud, then choose Use");
    }
}

void RemoteSources::setActiveOllamaCloud(bool cloud) {
    if (cloud == activeOllamaCloud_) return;
    activeOllamaCloud_ = cloud;
    emit activeOllamaCloudChanged();
    emit activeRemoteChanged();
}

void RemoteSources::endOllamaConnecting() { setOllamaConnecting(false); }

void RemoteSources::setOllamaModels(std::vector<LocalModel> models) {
    // As in the setters below, an equal value emits nothing, and a new one is stored before the
    // signal so that listeners read the current state.
    if (models == ollamaModels_) return;
    ollamaModels_ = std::move(models);
    emit ollamaModelsChanged();
}

void RemoteSources::setOllamaConnected(bool value) {
    if (value == ollamaConnected_) return;
    ollamaConnected_ = value;
    emit ollamaConnectedChanged();
}

void RemoteSources::setOllamaConnecting(bool value) {
    if (value == ollamaConnecting_) return;
    ollamaConnecting_ = value;
    emit ollamaConnectingChanged();
}

void RemoteSources::setOllamaStatus(const std::string& value) {
    if (value == ollamaStatus_) return;
    ollamaStatus_ = value;
    emit ollamaStatusChanged();
}

QVariantList RemoteSources::ollamaModelRows() const {
    QVariantList rows;
    for (const LocalModel& model : ollamaModels_) {
        QVariantMap row;
        row.insert("name", QString::fromStdString(model.name));
        // A size the server did not give becomes an invalid `QVariant`, which keeps it distinct
        // from a size of 0.
        row.insert("size", model.size ? QVariant(qint64(*model.size)) : QVariant());
        row.insert("local", model.isLocal());
        row.insert("cloud", model.isOllamaCloud());
        rows.append(row);
    }
    return rows;
}

}  // namespace moxel
