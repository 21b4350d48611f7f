#pragma once
// The cloud models the cloud panel offers for each provider, with their prices: the published
// list, cached in "cloud-models.json" in the storage folder and fetched again at most once a
// week. The newer of the built-in list and the cached one is used at start.
//
// Lives on the main thread; the fetch runs on a worker thread and its result comes back
// through the main queue.
#include <QObject>
#include <QVariantMap>

#include <atomic>
#include <cstdint>
#include <vector>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <stop_token>
#include <thread>

#include "Platform/MainQueue.h"
#include "Platform/Preferences.h"
#include "Providers/CloudModelList.h"

namespace moxel {

class CloudModelCatalog : public QObject {
    Q_OBJECT
    // {updated: text, providers: {raw value: [{id, name, input?, output?}]}}
    Q_PROPERTY(QVariantMap list READ listMap NOTIFY listChanged)

public:
    // Obtains a fresh list; throws when it cannot. Runs on a worker thread.
    using Fetch = std::function<CloudModelList(std::stop_token stop)>;
    using WallTime = std::chrono::system_clock::time_point;

    // Seconds between successful fetches.
    static constexpr double interval = 604'800;
    // Seconds since 1970 of the last successful fetch.

    // The published list (CloudModelList::fetch with the default session).
    static Fetch published();
    // The cache file in a storage folder.
    static std::filesystem::path file(const std::filesystem::path& storage);

    // Reads the cache file; a missing or bad file leaves the built-in list. Never fails.
    CloudModelCatalog(std::shared_ptr<Preferences> preferences, std::filesystem::path file, Fetch fetch,
                      std::shared_ptr<MainQueue> queue, QObject* parent = nullptr);
    // Stops a fetch under way and waits for it; its result is dropped.
    ~CloudModelCatalog() override;

    const CloudModelList& list() const { return list_; }
    QVariantMap listMap() const;
    // A fetch runs.
    bool refreshing() const { return refreshing_; }

    // Fetches a fresh list when the last successful fetch is a week old or lies after `now`.
    // `done` runs on the main thread when this call's work is over (at once when nothing is due
    // or a fetch already runs). Never fails: errors leave everything as it was.
    void refreshIfDue(WallTime now, std::function<void()> done = {});
    // Stops the fetch under way, if any: its result is dropped, the time of the last successful
    // fetch stays (so the next call fetches again) and the waiting `done` runs now. The fetch's
    // thread is asked to stop and is not waited for here.
    void cancel();

signals:
    void listChanged();

private:
    void finish(WallTime now, std::optional<CloudModelList> fresh);

    std::shared_ptr<Preferences> preferences_;
    std::filesystem::path file_;
    Fetch fetch_;
    std::shared_ptr<MainQueue> queue_;
    CloudModelList list_;
    bool refreshing_ = false;
    // Which fetch may finish: a cancelled one's result comes back under an older number.
    std::uint64_t generation_ = 0;
    std::function<void()> done_;  // the fetch under way's
    std::jthread worker_;
    // Cancelled fetches' threads, asked to stop; each sets its flag when it has ended.
    struct Retired {
        std::jthread thread;
        std::shared_ptr<std::atomic<bool>> ended;
    };
    std::vector<Retired> retired_;
    std::shared_ptr<std::atomic<bool>> ended_;  // worker_'s
    std::shared_ptr<int> alive_;
};

}  // namespace moxel
