#include "Models/ModelDownloads.h"

#include <algorithm>
#include <stdexcept>

#include "Models/ModelFiles.h"
#include "Models/ModelNotices.h"
#include "Platform/HTTPStreaming.h"
#include "Platform/Log.h"
#include "Platform/ThreadName.h"

namespace moxel {

// DownloadRelay -----------------------------------------------------------------------------

std::shared_ptr<DownloadRelay> DownloadRelay::create(std::shared_ptr<MainQueue> queue, Publish publish) {
    return std::shared_ptr<DownloadRelay>(new DownloadRelay(std::move(queue), std::move(publish)));
}

DownloadRelay::DownloadRelay(std::shared_ptr<MainQueue> queue, Publish publish)
    : publish_(std::move(publish)), queue_(std::move(queue)) {}

void DownloadRelay::report(double fraction, bool checking) {
    bool wasEmpty;
    {
        std::lock_guard guard(lock_);
        wasEmpty = !latest_.has_value();
        latest_ = std::make_pair(fraction, checking);
    }
    if (wasEmpty && queue_) queue_->post([self = shared_from_this()] { self->deliver(); });
}

void DownloadRelay::deliver() {
    std::optional<std::pair<double, bool>> taken;
    {
        std::lock_guard guard(lock_);
        taken.swap(latest_);
    }
    if (taken && publish_) publish_(taken->first, taken->second);
}

// Outcome -----------------------------------------------------------------------------------

std::string ModelDownloads::Outcome::description() const {
    if (kind != Kind::failed || !error) return {};
    try {
        std::rethrow_exception(error);
    } catch (const std::exception& failure) {
        return failure.what();
    } catch (...) {
        return genericProblem;
    }
}

// ModelDownloads ----------------------------------------------------------------------------

namespace {

// The short text of a failure shown beside the model.
std::string briefOf(const std::exception_ptr& error) {
    try {
        if (error) std::rethrow_exception(error);
    } catch (const ModelDownloadError& failure) {
        return failure.brief();
    } catch (...) {
    }
    return ModelDownloads::genericProblem;
}

}  // namespace

ModelDownloads::ModelDownloads(Token, Path hub, Path stamps, std::shared_ptr<MainQueue> queue)
    : hub_(std::move(hub)), stamps_(std::move(stamps)), queue_(std::move(queue)) {
    onDisk_ = [hub = hub_](const BuiltInModel& build) {
        for (const BuiltInModel& file : build.files())
            if (!ModelFiles::isInstalled(file, hub)) return false;
        return true;
    };
    refused_ = [](const BuiltInModel&) { return false; };
    fetch_ = [hub = hub_](const BuiltInModel& file, const Path& stamps, const Progress& progress,
                          const Retrying& retrying, std::stop_token stop) {
        // The process's gateway tokens and notices, a first pause of 1 s between attempts.
        ModelFiles::DownloadOptions options;
        options.retryDelay = 1.0;
        options.retrying = retrying;
        ModelFiles::download(file, hub, stamps, options, progress, stop);
    };
}

std::shared_ptr<ModelDownloads> ModelDownloads::create(const std::vector<BuiltInModel>& catalogue, Path hub,
                                                       Path stamps, std::shared_ptr<MainQueue> queue) {
    if (!queue) throw std::invalid_argument("The download state needs a main queue.");
    auto downloads = std::make_shared<ModelDownloads>(Token{}, std::move(hub), std::move(stamps), std::move(queue));
    downloads->refresh(catalogue);
    return downloads;
}

ModelDownloads::~ModelDownloads() {
    if (task_) {
        task_->request_stop();
        if (task_->joinable()) task_->join();
    }
}

size_t ModelDownloads::observe(Observer observer) {
    size_t handle = nextObserver_++;
    observers_.emplace(handle, std::move(observer));
    return handle;
}

void ModelDownloads::unobserve(size_t handle) { observers_.erase(handle); }

void ModelDownloads::notify(Field field) {
    // A copy: an observer may register or drop observers while it runs.
    std::map<size_t, Observer> observers = observers_;
    for (auto& [handle, observer] : observers)
        if (observer && observers_.count(handle)) observer(field);
}

void ModelDownloads::setRefused(BuildTest refused) {
    refused_ = refused ? std::move(refused) : BuildTest([](const BuiltInModel&) { return false; });
}

void ModelDownloads::setOnDisk(BuildTest onDisk) {
    if (onDisk) onDisk_ = std::move(onDisk);
}

void ModelDownloads::setFetch(Fetch fetch) {
    if (!fetch) return;
    fetch_ = [fetch = std::move(fetch)](const BuiltInModel& file, const Path& stamps, const Progress& progress,
                                        const Retrying&, std::stop_token stop) { fetch(file, stamps, progress, stop); };
}

void ModelDownloads::setFetch(ReportingFetch fetch) {
    if (fetch) fetch_ = std::move(fetch);
}

void ModelDownloads::setDownloading(std::optional<std::string> id) {
    if (downloading_ == id) return;
    downloading_ = std::move(id);
    // A retry belongs to the download that was waiting.
    setRetry(std::nullopt);
    notify(Field::downloading);
}

void ModelDownloads::setProgress(double value) {
    if (progress_ == value) return;
    progress_ = value;
    notify(Field::progress);
    if (retry_ && value > retryProgress_) setRetry(std::nullopt);
}

void ModelDownloads::setRetry(std::optional<DownloadRetry> value) {
    if (retry_ == value) return;
    retry_ = std::move(value);
    retryProgress_ = progress_;
    notify(Field::retry);
}

void ModelDownloads::setChecking(bool value) {
    if (checking_ == value) return;
    checking_ = value;
    notify(Field::checking);
}

void ModelDownloads::setProblems(std::map<std::string, std::string> value) {
    if (problems_ == value) return;
    problems_ = std::move(value);
    notify(Field::problems);
}

void ModelDownloads::clearTask() {
    if (!task_) return;
    // The worker posted its end as its last act: joining waits at most for it to return.
    if (task_->joinable()) task_->join();
    task_.reset();
    notify(Field::task);
}

// Refresh and queries -----------------------------------------------------------------------

void ModelDownloads::refresh(const std::vector<BuiltInModel>& known) {
    std::map<std::string, BuiltInModel> choices;
    for (const BuiltInModel& model : known) {
        std::vector<BuiltInModel> complete;
        for (const BuiltInModel& build : model.builds())
            if (onDisk_(build)) complete.push_back(build);
        const BuiltInModel* choice = nullptr;
        for (const BuiltInModel& build : complete)
            if (!refused_(build) && !build.isWithdrawn()) {
                choice = &build;
                break;
            }
        if (!choice)
            for (const BuiltInModel& build : complete)
                if (!refused_(build)) {
                    choice = &build;
                    break;
                }
        if (!choice && !complete.empty()) choice = &complete.front();
        if (choice) choices.insert_or_assign(model.id, *choice);
        else choices.erase(model.id);
    }

    std::set<std::string> ids;
    for (const auto& [id, build] : choices) ids.insert(id);
    std::map<std::string, double> fractions = unfinished(known, choices, hub_);

    newest_ = std::move(choices);
    notify(Field::newest);
    if (installed_ != ids) {
        installed_ = std::move(ids);
        notify(Field::installed);
    }
    if (partial_ != fractions) {
        partial_ = std::move(fractions);
        notify(Field::partial);
    }

    for (const auto& [id, build] : newest_)
        for (const BuiltInModel& file : build.files()) ModelFiles::writeNotice(file, hub_, &ModelNotices::text);
}

std::map<std::string, double> ModelDownloads::unfinished(const std::vector<BuiltInModel>& models,
                                                         const std::map<std::string, BuiltInModel>& running,
                                                         const Path& hub) {
    std::map<std::string, double> fractions;
    for (const BuiltInModel& model : models) {
        auto entry = running.find(model.id);
        std::optional<BuiltInModel> besides;
        if (entry != running.end()) besides = entry->second;
        int64_t have = 0;
        int64_t whole = 0;
        for (const BuiltInModel& file : ModelCleanup::countedFiles(model, besides)) {
            have += ModelFiles::keptBytes(file, hub);
            whole += file.bytes;
        }
        if (have > 0 && have < whole)
            fractions.insert_or_assign(model.id, static_cast<double>(have) / static_cast<double>(whole));
    }
    return fractions;
}

std::optional<BuiltInModel> ModelDownloads::running(const BuiltInModel& model) const {
    if (!installed_.count(model.id)) return std::nullopt;
    auto entry = newest_.find(model.id);
    return entry != newest_.end() ? entry->second : model;
}

bool ModelDownloads::isCurrent(const BuiltInModel& model) const {
    auto entry = newest_.find(model.id);
    return entry != newest_.end() && entry->second.buildKey() == model.buildKey();
}

bool ModelDownloads::behind(const BuiltInModel& model) const {
    auto entry = newest_.find(model.id);
    return entry != newest_.end() && entry->second.buildKey() != model.buildKey();
}

ModelCleanup::Count ModelDownloads::count(const BuiltInModel& model) const {
    auto entry = newest_.find(model.id);
    std::optional<BuiltInModel> besides;
    if (entry != newest_.end()) besides = entry->second;
    return ModelCleanup::downloadCount(model, besides, hub_);
}

// Downloads ---------------------------------------------------------------------------------

void ModelDownloads::download(const BuiltInModel& model, Known known, std::function<void()> finished,
                              std::function<void(const Outcome&)> ended) {
    if (downloading_) return;

    std::map<std::string, std::string> problems = problems_;
    problems.erase(model.id);
    setProblems(std::move(problems));
    setDownloading(model.id);
    setChecking(false);
    auto started = partial_.find(model.id);
    setProgress(started != partial_.end() ? started->second : 0.0);

    std::weak_ptr<ModelDownloads> weak = weak_from_this();
    const std::string id = model.id;
    auto relay = DownloadRelay::create(queue_, [weak, id](double fraction, bool checking) {
        auto self = weak.lock();
        if (!self || self->downloading_ != id) return;
        self->setProgress(fraction);
        self->setChecking(checking);
    });

    auto entry = newest_.find(model.id);
    std::optional<BuiltInModel> besides;
    if (entry != newest_.end()) besides = entry->second;
    std::vector<BuiltInModel> counted = ModelCleanup::countedFiles(model, besides);
    int64_t sum = 0;
    for (const BuiltInModel& file : counted) sum += file.bytes;
    const double total = static_cast<double>(std::max<int64_t>(sum, 1));

    // The worker touches nothing of this object: it works on copies and hands its end back.
    auto work = [weak, id, files = model.files(), counted = std::move(counted), total, relay, fetch = fetch_,
                 hub = hub_, stamps = stamps_, queue = queue_, known = std::move(known),
                 finished = std::move(finished), ended = std::move(ended)](std::stop_token stop) {
        Ending ending;
        try {
            for (const BuiltInModel& file : files) {
                if (ModelFiles::isInstalled(file, hub)) continue;
                if (stop.stop_requested()) throw HTTPError(HTTPError::Kind::cancelled, "The download was cancelled.");
                double other = 0;
                for (const BuiltInModel& each : counted)
                    if (each.sha256 != file.sha256) other += static_cast<double>(ModelFiles::keptBytes(each, hub));
                const double bytes = static_cast<double>(file.bytes);
                // By value: a transfer may still call it after its fetch returned.
                Progress progress = [relay, other, bytes, total](double f) {
                    relay->report(std::min((other + f * bytes) / total, 1.0), f == 1.0);
                };
                Retrying retrying = [weak, id, queue](const DownloadRetry& retry) {
                    queue->post([weak, id, retry] {
                        auto self = weak.lock();
                        if (self && self->downloading_ == id) self->setRetry(retry);
                    });
                };
                fetch(file, stamps, progress, retrying, stop);
            }
        } catch (...) {
            ending.failed = true;
            ending.cancelled = stop.stop_requested();
            ending.error = std::current_exception();
        }
        queue->post([weak, id, known, finished, ended, ending] {
            if (auto self = weak.lock()) self->end(id, known, finished, ended, ending);
        });
    };
    task_.emplace([work = std::move(work)](std::stop_token stop) mutable {
        nameThisThread("model download");
        work(stop);
    });
    notify(Field::task);
}

void ModelDownloads::end(const std::string& id, const Known& known, const std::function<void()>& finished,
                         const std::function<void(const Outcome&)>& ended, const Ending& ending) {
    auto list = [&] { return known ? known() : std::vector<BuiltInModel>{}; };
    if (!ending.failed) {
        refresh(list());
        if (finished) finished();
        setDownloading(std::nullopt);
        clearTask();
        setChecking(false);
        refresh(list());
        if (ended) ended(Outcome::finished());
        return;
    }
    Outcome outcome = ending.cancelled ? Outcome::cancelled() : Outcome::failed(ending.error);
    if (!ending.cancelled) {
        std::map<std::string, std::string> problems = problems_;
        problems.insert_or_assign(id, briefOf(ending.error));
        setProblems(std::move(problems));
        Log::info("MODELS", "Download of " + id + " failed: " + outcome.description());
    }
    setDownloading(std::nullopt);
    clearTask();
    setChecking(false);
    refresh(list());
    if (ended) ended(outcome);
}

void ModelDownloads::cancel() {
    if (task_) task_->request_stop();
}

void ModelDownloads::remove(const BuiltInModel& model, const std::vector<BuiltInModel>& known) {
    std::map<std::string, std::string> problems = problems_;
    problems.erase(model.id);
    setProblems(std::move(problems));
    for (const BuiltInModel& build : model.builds())
        for (const BuiltInModel& file : build.files()) ModelFiles::remove(file, hub_);
    refresh(known);
}

}  // namespace moxel
