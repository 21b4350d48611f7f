#pragma once
// The stored, signed list of model builds applied to the catalogue: read from disk at creation,
// refreshed from the library when asked or when a day old, guarded against rollback, and holding
// the builds of running models so that a new list cannot take them out of the catalogue.
//
// Reads block the calling thread (callers run them on a worker); at most one read runs at a time
// and a second caller joins it. `onChange` runs on the thread that finished the read.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "Models/BuiltInModel.h"
#include "Library/ModelList.h"
#include "Platform/Clock.h"
#include "Platform/Preferences.h"
#include "Security/SignedToken.h"

namespace moxel {

class ModelBuildFeed {
public:
    // Downloads the signed list: no file when the server reports it unchanged. May throw.
    using Fetch = std::function<ModelList::Fetched(const std::optional<std::string>& etag, double timeout,
                                                   std::stop_token stop)>;
    using WallClock = std::function<std::chrono::system_clock::time_point()>;

    // Age in seconds after which a refresh is due.
    static constexpr double interval = 86'400;
    static constexpr double dueTimeout = 20;
    // How often the app model asks refreshIfDue, in seconds.
    static constexpr double checkInterval = 10'800;
    static constexpr const char* fileName = "model-builds.json";

    // The library's list fetched over the network with the library fetch's own settings.
    static Fetch libraryFetch();

    // Reads the held builds and the stored list; never fails. `clock` times the wait before a
    // download; `wallClock` stamps the reads.
    ModelBuildFeed(std::shared_ptr<Preferences> preferences, std::filesystem::path file,
                   std::optional<P256PublicKey> key, std::string app, Fetch fetch,
                   std::shared_ptr<Clock> clock = Clock::continuous(),
                   WallClock wallClock = [] { return std::chrono::system_clock::now(); });
    // Cancels a read in flight and waits for background reads to end.
    ~ModelBuildFeed();
    ModelBuildFeed(const ModelBuildFeed&) = delete;
    ModelBuildFeed& operator=(const ModelBuildFeed&) = delete;

    std::optional<ModelList> list() const;
    const std::string& app() const { return app_; }
    void setOnChange(std::function<void()> onChange);
    // A read of the network list ended with an accepted or unchanged list in this launch.
    bool hasRead() const;
    std::map<std::string, ModelList::Build> held() const;

    // The catalogue with the list applied and held builds kept among each model's builds.
    std::vector<BuiltInModel> catalogue(const std::vector<BuiltInModel>& over) const;
    // Remembers the builds of running gateway models that `over` no longer offers.
    void hold(const std::vector<BuiltInModel>& running, const std::vector<BuiltInModel>& over);

    // One read at a time; a call while a read runs waits for it instead.
    void refresh(double timeout);
    // Refreshes (20 s time-out) when the last read is a day old or lies after `now`.
    void refreshIfDue(std::chrono::system_clock::time_point now);
    // Waits at most `waiting` seconds for a read of this launch; a read still running goes on
    // in the background and updates the feed when it ends.
    void readBeforeDownload(double waiting);

private:
    void read(double timeout);
    void rememberTag(const std::optional<std::string>& tag);

    std::shared_ptr<Preferences> preferences_;
    std::filesystem::path file_;
    std::optional<P256PublicKey> key_;
    std::string app_;
    Fetch fetch_;
    std::shared_ptr<Clock> clock_;
    WallClock wallClock_;

    mutable std::mutex lock_;
    std::optional<ModelList> list_;
    std::function<void()> onChange_;
    bool readThisLaunch_ = false;
    std::map<std::string, ModelList::Build> held_;
    std::shared_future<void> reading_;

    std::stop_source stopping_;
    std::mutex backgroundLock_;
    struct Background {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> ended;
    };
    std::vector<Background> background_;
};

}  // namespace moxel
