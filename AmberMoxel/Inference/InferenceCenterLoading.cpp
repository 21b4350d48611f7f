// The built-in writing model's lifecycle inside the center: loading, swapping to a newer build,
// refusing failing builds, the system model standing in, feed changes, tidying superseded files;
// and choosing the system model.
#include <algorithm>

#include "Inference/InferenceCenter.h"
#include "Library/ModelBuildFeed.h"
#include "Models/ModelCleanup.h"
#include "Models/ModelFiles.h"
#include "Platform/HTTPStreaming.h"
#include "Platform/Log.h"
#include "Settings/AppSettings.h"

namespace moxel {

namespace {

constexpr const char* couldNotLoad = "The built-in model could not load";

bool isCancellation(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const HTTPError& http) {
        return http.kind() == HTTPError::Kind::cancelled;
    } catch (...) {
        return false;
    }
}

std::string describeLoadFailure(const std::exception_ptr& error) {
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& e) {
        const std::string text = e.what();
        return text.empty() ? std::string(couldNotLoad) : text;
    } catch (...) {
        return couldNotLoad;
    }
}

}  // namespace

void InferenceCenter::loadBuiltIn() {
    if (source_ != InferenceSource::builtIn) return;
    const auto chosen = chosenModel();
    const std::optional<BuiltInModel> build = chosen ? downloads_->running(*chosen) : std::nullopt;
    const auto loaded = serving(*builtInRuntime_);

    // Already running.
    if (loaded && loaded->id == builtInModelID_ && (!build || builtInRuntime_->runs(*build))) {
        cancelModelLoad();
        setLoadingBuiltInModelID(std::nullopt);
        setSwappingTo(std::nullopt);
        if (standingIn_) {
            setStandingIn(false);
            if (onReset) onReset();
        }
        setReady(true);
        setLoading(false);
        setLoadProblem(std::nullopt);
        setStatus(activeName() + " is loaded.");
        tidy();
        return;
    }
    // Already loading.
    if (loading_ && loadingBuiltInModelID_ == builtInModelID_) return;
    // A newer build of the running model.
    if (build && ready_ && !standingIn_ && loaded && loaded->id == build->id) {
        swap(*build);
        return;
    }
    // A fresh load.
    if (modelLoad_) modelLoad_->cancel();
    setLoading(false);
    setSwappingTo(std::nullopt);
    const bool keepStanding = standingIn_ && systemModel_ && systemModel_->availability().isAvailable();
    if (!keepStanding) {
        if (onReset) onReset();
        setReady(false);
        setStandingIn(false);
    }
    if (!build) {
        builtInRuntime_->stop();
        setLoadingBuiltInModelID(std::nullopt);
        standIn(chosen, std::nullopt);
        return;
    }
    setStatus(standingIn_ ? systemModelName() + " writes while " + build->name + " loads\u2026"
                          : std::string("Checking the download and loading into memory\u2026"));
    setLoading(true);
    setLoadProblem(std::nullopt);
    setLoadingBuiltInModelID(build->id);

    const BuiltInModel model = *build;
    auto runtime = builtInRuntime_;
    auto holder = std::make_shared<std::shared_ptr<CenterTask>>();
    *holder = replaceModelLoad([this, runtime, model, holder](std::stop_token stop) -> std::function<void()> {
        if (stop.stop_requested()) return {};
        std::exception_ptr error;
        try {
            runtime->start(model, stop);
        } catch (...) {
            error = std::current_exception();
        }
        return [this, holder, model, error] { loadTask(*holder, model, error); };
    });
}

void InferenceCenter::loadTask(const std::shared_ptr<CenterTask>& task, const BuiltInModel& model,
                               std::exception_ptr error) {
    if (error) {
        if (!task->cancelled()) loadFailed(model, error);
    } else if (!task->cancelled() && source_ == InferenceSource::builtIn && builtInModelID_ == model.id) {
        if (standingIn_) {
            setStandingIn(false);
            if (onReset) onReset();
        }
        setReady(true);
        setStatus(model.name + " is loaded.");
        emit answeringChanged();
        reportReady(InferenceSource::builtIn);
        tidy();
        // A newer build installed while this one loaded is swapped in at once.
        const auto chosen = chosenModel();
        const auto build = chosen ? downloads_->running(*chosen) : std::nullopt;
        const auto loaded = serving(*builtInRuntime_);
        if (build && loaded && loaded->id == build->id && !builtInRuntime_->runs(*build)) {
            setLoading(false);
            setLoadingBuiltInModelID(std::nullopt);
            loadBuiltIn();
        }
    }
    if (!task->cancelled()) {
        setLoading(false);
        setLoadingBuiltInModelID(std::nullopt);
    }
}

void InferenceCenter::swap(const BuiltInModel& build) {
    const std::string key = build.engineKey();
    if (swappingTo_ == key) return;
    setSwappingTo(key);
    auto runtime = builtInRuntime_;
    auto holder = std::make_shared<std::shared_ptr<CenterTask>>();
    *holder = replaceModelLoad([this, runtime, build, key, holder](std::stop_token stop) -> std::function<void()> {
        std::exception_ptr error;
        try {
            runtime->replace(build, stop);
        } catch (...) {
            error = std::current_exception();
        }
        return [this, holder, build, key, error] {
            const auto& task = *holder;
            if (!error) {
                if (!task->cancelled() && source_ == InferenceSource::builtIn && builtInModelID_ == build.id) {
                    setStatus(build.name + " is loaded.");
                    emit answeringChanged();
                    updates_->moved(build);
                    tidy();
                    reportReady(InferenceSource::builtIn);
                }
            } else if (!task->cancelled() && !isCancellation(error)) {
                refuse(build);
            }
            if (swappingTo_ == key) setSwappingTo(std::nullopt);
        };
    });
}

void InferenceCenter::standIn(const std::optional<BuiltInModel>& model, const std::optional<std::string>& failed) {
    const std::string name = model ? model->name : std::string("a model");
    if (systemModel_ && systemModel_->availability().isAvailable()) {
        const bool was = standingIn_;
        setStandingIn(true);
        setReady(true);
        setStatus(systemModelName() + " writes until " + name + (failed ? " can start." : " is downloaded."));
        if (!was) reportReady(InferenceSource::builtIn);
    } else {
        setStandingIn(false);
        setReady(false);
        setStatus(failed.value_or(downloadToStart));
    }
}

void InferenceCenter::loadFailed(const BuiltInModel& model, std::exception_ptr error) {
    downloads_->refresh(knownModels());
    if (!downloads_->installed().count(model.id)) {
        standIn(model, std::nullopt);
        return;
    }
    for (const auto& entry : catalogue_) {
        if (entry.id != model.id) continue;
        const auto builds = entry.builds();
        const auto at = std::find_if(builds.begin(), builds.end(),
                                     [&](const BuiltInModel& b) { return b.buildKey() == model.buildKey(); });
        if (at == builds.end()) break;
        const bool earlierOnDisk = std::any_of(std::next(at), builds.end(), [&](const BuiltInModel& earlier) {
            const auto files = earlier.files();
            return std::all_of(files.begin(), files.end(),
                               [&](const BuiltInModel& file) { return ModelFiles::isInstalled(file, hub_); });
        });
        if (earlierOnDisk) {
            setLoading(false);
            setLoadingBuiltInModelID(std::nullopt);
            refuse(model);
            loadBuiltIn();
            return;
        }
        break;
    }
    const std::string text = describeLoadFailure(error);
    Log::info("INFERENCE", "The built-in model " + model.id + " could not load: " + text);
    setLoadProblem(text);
    standIn(model, text);
}

void InferenceCenter::refuse(const BuiltInModel& model) {
    refusedBuilds_[model.buildKey()] = version_;
    emit refusedBuildsChanged();
    PreferenceTable table;
    for (const auto& [key, value] : refusedBuilds_) table[key] = PreferenceValue(value);
    AppSettings::setModelBuildsRefused(*preferences_, table);
    downloads_->refresh(knownModels());
    updates_->check();
}

std::vector<BuiltInModel> InferenceCenter::keptCurrent() const {
    std::vector<BuiltInModel> kept;
    if (source_ == InferenceSource::builtIn)
        if (auto chosen = chosenModel()) kept.push_back(*chosen);
    std::vector<BuiltInModel> tools;
    tools = engines_->toolModels();
    for (const auto& tool : tools) {
        if (tool.id == toolModelID()) {
            kept.push_back(tool);
            break;
        }
    }
    return kept;
}

void InferenceCenter::buildsChanged() {
    if (!feed_) return;
    std::vector<BuiltInModel> merged = feed_->catalogue(compiled_);
    auto signatures = [](const std::vector<BuiltInModel>& models) {
        std::vector<std::string> list;
        for (const auto& model : models) list.push_back(model.buildsSignature());
        return list;
    };
    if (signatures(merged) == signatures(catalogue_)) return;
    auto runningKey = [this]() -> std::optional<std::string> {
        const auto chosen = chosenModel();
        if (!chosen) return std::nullopt;
        const auto build = downloads_->running(*chosen);
        if (!build) return std::nullopt;
        return build->buildKey();
    };
    const auto before = runningKey();
    setCatalogue(std::move(merged));
    downloads_->refresh(knownModels());
    if (source_ == InferenceSource::builtIn && ready_) {
        const auto after = runningKey();
        if ((!after && before) || (after && (!before || *before != *after))) loadBuiltIn();
    }
    updates_->check();
    tidy();
}

void InferenceCenter::tidy() {
    if (feed_) {
        std::vector<BuiltInModel> running;
        for (const auto& [id, build] : downloads_->newest()) running.push_back(build);
        feed_->hold(running, compiled_);
    }
    const std::shared_ptr<LocalInferenceRuntime> runtimes[] = {builtInRuntime_, toolRuntime_, instructionRuntime_};
    for (const auto& model : knownModels()) {
        if (model.purpose == BuiltInModel::Purpose::part) continue;
        const auto newest = downloads_->newest().find(model.id);
        if (newest == downloads_->newest().end()) continue;
        const auto builds = model.builds();
        const auto at = std::find_if(builds.begin(), builds.end(), [&](const BuiltInModel& b) {
            return b.buildKey() == newest->second.buildKey();
        });
        if (at == builds.end()) continue;
        const bool current = downloads_->isCurrent(model);
        std::vector<BuiltInModel> superseded;
        for (auto it = std::next(at); it != builds.end(); ++it)
            if (current || it->isWithdrawn()) superseded.push_back(*it);
        if (superseded.empty()) continue;
        bool inUse = false;
        for (const auto& runtime : runtimes) {
            if (!serving(*runtime)) continue;
            for (const auto& build : superseded) {
                if (runtime->runs(build)) inUse = true;
                for (const auto& file : build.files())
                    if (runtime->runs(file)) inUse = true;
            }
        }
        if (inUse) continue;
        try {
            ModelCleanup::removeSuperseded(model, newest->second, !current, hub_);
        } catch (const std::exception& e) {
            if (onError) onError(e.what());
        }
    }
}

// ---- The system model as a source

void InferenceCenter::useSystemModel() {
    if (!systemModel_) return;
    remoteSources_->cancelCloudTest();
    raiseConnectionRevision();
    cancelModelLoad();
    setLoadingBuiltInModelID(std::nullopt);
    if (source_ != InferenceSource::system || standingIn_) {
        if (onReset) onReset();
    }
    builtInRuntime_->stop();
    if (instructionRuntime_ != builtInRuntime_) {
        engines_->cancelInstructionRelease();
        engines_->cancelInstructionStart();
        instructionRuntime_->stop();
    }
    forgetRemote();
    setSource(InferenceSource::system);
    sourceEngine(InferenceSource::system).start();
}

}  // namespace moxel
