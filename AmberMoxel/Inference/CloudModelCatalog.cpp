/*
 * Keeps one list of cloud models in memory and replaces it when a newer one is fetched. The
 * constructor picks the starting list, refreshIfDue() runs the fetch on a worker, and the posted
 * result goes through finish(), which updates the list, the cache file and the reasoning switch.
 * State is touched on the main thread alone; the worker works with its own copies. A generation
 * number and a lifetime token decide whether a posted result still counts, so cancel() and the
 * destructor need not race with the queue.
 */
#include "Inference/CloudModelCatalog.h"

#include <QString>
#include <QVariantList>

#include <exception>
#include <optional>
#include <set>
#include <utility>

#include "Platform/Log.h"
#include "Providers/CloudReasoning.h"
#include "Platform/ThreadName.h"
#include "Settings/AppSettings.h"

namespace moxel {

namespace {

double wallSeconds(CloudModelCatalog::WallTime time) {
    return std::chrono::duration<double>(time.time_since_epoch()).count();
}

// Cloud requests leave the reasoning switch out for the OpenRouter models the list marks.
void publishMandatoryReasoning(const CloudModelList& list) {
    // The set stays empty when the list has no entry for the provider, and it is still handed on,
    // so the switch follows the list now in use.
    std::set<std::string> models;
    if (auto found = list.providers.find(std::string(CloudProvider(CloudProvider::openrouter).rawValue()));
        found != list.providers.end())
        for (const CloudModelList::Model& model : found->second)
            if (model.reasoningMandatory) models.insert(model.id);
    CloudReasoning::setListed(std::move(models));
}

}  // namespace

CloudModelCatalog::Fetch CloudModelCatalog::published() {
    return [](std::stop_token stop) { return CloudModelList::fetch(std::nullopt, stop); };
}

std::filesystem::path CloudModelCatalog::file(const std::filesystem::path& storage) {
    return storage / std::string(CloudModelList::fileName);
}

CloudModelCatalog::CloudModelCatalog(std::shared_ptr<Preferences> preferences, std::filesystem::path file, Fetch fetch,
                                     std::shared_ptr<MainQueue> queue, QObject* parent)
    : QObject(parent),
      preferences_(std::move(preferences)),
      file_(std::move(file)),
      fetch_(std::move(fetch)),
      queue_(std::move(queue)),
      list_(CloudModelList::builtIn()),
      alive_(std::make_shared<int>(0)) {
    // A cached list counts only when it is strictly newer than the built-in one.
    if (auto cached = CloudModelList::readStored(file_); cached && cached->updated > list_.updated)
        list_ = std::move(*cached);
    publishMandatoryReasoning(list_);
}

CloudModelCatalog::~CloudModelCatalog() {
    // The token goes first, so a result that is already queued finds it expired and does not touch
    // this object.
    alive_.reset();
    worker_ = std::jthread();  // stops the fetch and waits for it
    retired_.clear();          // and those cancelled before
}

// A model without a known price gets no "input" or "output" key, which lets the reader tell an
// unknown price from a price of 0.
QVariantMap CloudModelCatalog::listMap() const {
    QVariantMap providers;
    for (const auto& [provider, models] : list_.providers) {
        QVariantList rows;
        for (const CloudModelList::Model& model : models) {
            QVariantMap row;
            row.insert("id", QString::fromStdString(model.id));
            row.insert("name", QString::fromStdString(model.name));
            if (model.input) row.insert("input", *model.input);
            if (model.output) row.insert("output", *model.output);
            rows.push_back(row);
        }
        providers.insert(QString::fromStdString(provider), rows);
    }
    QVariantMap map;
    map.insert("updated", QString::fromStdString(list_.updated));
    map.insert("providers", providers);
    return map;
}

void CloudModelCatalog::refreshIfDue(WallTime now, std::function<void()> done) {
    const double last = preferences_ ? AppSettings::cloudModelsRead(*preferences_) : 0;
    const double seconds = wallSeconds(now);
    // With a last read at 1,000,000 the list is due from 1,604,800 on. A last read later than now,
    // as after the clock was set back, is due at once; otherwise no fetch would run until the
    // clock had caught up.
    const bool due = seconds - last >= interval || last > seconds;
    if (refreshing_ || !due || !fetch_) {
        if (done) done();
        return;
    }
    refreshing_ = true;
    const std::uint64_t generation = ++generation_;
    done_ = std::move(done);
    std::weak_ptr<int> alive = alive_;
    ended_ = std::make_shared<std::atomic<bool>>(false);
    // A fetch still stopping after a cancel has been moved aside, so this never waits for one.
    worker_ = std::jthread([fetch = fetch_, queue = queue_, alive, now, generation, ended = ended_,
                            this](std::stop_token stop) mutable {
        nameThisThread("cloud models");
        std::optional<CloudModelList> fresh;
        try {
            fresh = fetch(stop);
        } catch (const std::exception& error) {
            if (!stop.stop_requested())
                Log::info("MODELS", std::string("The cloud model list was not refreshed: ") + error.what());
        } catch (...) {
        }
        // After a cancel nothing is posted, because cancel() has already run the waiting `done`.
        if (!stop.stop_requested())
            queue->post([alive, this, now, generation, fresh = std::move(fresh)]() mutable {
                // Both tests are made on the main thread, where the token and the generation
                // change, so neither can change between the test and finish().
                if (!alive.lock() || generation != generation_) return;
                finish(now, std::move(fresh));
                // `done_` is emptied before the call and `refreshing_` is already false, so `done`
                // may start another refresh without its callback being lost.
                if (auto done = std::exchange(done_, {})) done();
            });
        ended->store(true);
    });
}

void CloudModelCatalog::cancel() {
    if (!refreshing_) return;
    ++generation_;  // a result already on its way is dropped
    refreshing_ = false;
    worker_.request_stop();
    // Destroying a jthread joins it. Threads whose flag is set are at their end, so clearing them
    // here does not hold up the main thread.
    std::erase_if(retired_, [](const Retired& r) { return r.ended->load(); });
    // Moving the thread out leaves `worker_` empty, so the next assignment to it has nothing to
    // join.
    retired_.push_back({std::move(worker_), std::move(ended_)});
    if (auto done = std::exchange(done_, {})) done();
}

void CloudModelCatalog::finish(WallTime now, std::optional<CloudModelList> fresh) {
    if (!fresh) {
        // The read time stays, so the next showing of the page tries again.
        refreshing_ = false;
        return;
    }
    // Stored even when the fetched list turns out the same or older, so the next fetch is a week
    // away in those cases too.
    if (preferences_) AppSettings::setCloudModelsRead(*preferences_, wallSeconds(now));
    // An older list is dropped; its read still counts.
    if (!(fresh->updated < list_.updated) && *fresh != list_) {
        list_ = std::move(*fresh);
        publishMandatoryReasoning(list_);
        emit listChanged();
        try {
            list_.store(file_);
        } catch (const std::exception& error) {
            // The fresh list serves until the application ends.
            Log::info("MODELS", std::string("The cloud model list was not cached: ") + error.what());
        }
    }
    refreshing_ = false;
}

}  // namespace moxel
