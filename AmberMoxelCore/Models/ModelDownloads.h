#pragma once
// Where every built-in model stands on disk, for the views that show it: installed models and
// the build chosen to run, partly downloaded models, the one download running now with its
// progress and whether its file is being verified, and the last failure of each model. Starts
// one download at a time, cancels it, and deletes a model's files.
//
// Lives on the main thread: every method is called there and every observer runs there. The
// files of a download are fetched on a worker thread of its own; progress reaches the main
// thread through a DownloadRelay and the end of the download through the main queue.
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
#include <utility>
#include <vector>

#include "Models/BuiltInModel.h"
#include "Models/ModelCleanup.h"
#include "Models/ModelFiles.h"
#include "Platform/MainQueue.h"

namespace moxel {

// Carries download progress from any thread to the main thread, keeping only the newest value:
// at most one delivery waits at a time, and it publishes the last pair reported before it runs.
class DownloadRelay : public std::enable_shared_from_this<DownloadRelay> {
public:
    // Runs on the main thread with the fraction and the checking flag.
    using Publish = std::function<void(double fraction, bool checking)>;

    static std::shared_ptr<DownloadRelay> create(std::shared_ptr<MainQueue> queue, Publish publish);

    // Callable from any thread.
    void report(double fraction, bool checking);

private:
    DownloadRelay(std::shared_ptr<MainQueue> queue, Publish publish);
    void deliver();

    std::mutex lock_;
    std::optional<std::pair<double, bool>> latest_;
    Publish publish_;
    std::shared_ptr<MainQueue> queue_;
};

class ModelDownloads : public std::enable_shared_from_this<ModelDownloads> {
public:
    using Path = std::filesystem::path;
    using Progress = std::function<void(double)>;
    // Downloads one model file into the hub; blocks, reports the fraction of the file on disk
    // (from any thread) and throws on failure. Cancelled through `stop`.
    using Fetch = std::function<void(const BuiltInModel& file, const Path& stamps, const Progress& progress,
                                     std::stop_token stop)>;
    // Told, from the worker, before a transfer that made no headway is tried again.
    using Retrying = std::function<void(const DownloadRetry&)>;
    // A fetch that also tells of its retries.
    using ReportingFetch = std::function<void(const BuiltInModel& file, const Path& stamps, const Progress& progress,
                                              const Retrying& retrying, std::stop_token stop)>;
    using BuildTest = std::function<bool(const BuiltInModel& build)>;
    using Known = std::function<std::vector<BuiltInModel>()>;

    // How a download ended.
    struct Outcome {
        enum class Kind { failed, finished, cancelled };
        Kind kind = Kind::finished;
        // The error of a failed download.
        std::exception_ptr error;

        static Outcome failed(std::exception_ptr error) { return {Kind::failed, std::move(error)}; }
        static Outcome finished() { return {Kind::finished, nullptr}; }
        static Outcome cancelled() { return {Kind::cancelled, nullptr}; }
        // The full sentence of a failure's error; empty for the other cases.
        std::string description() const;
    };

    // The observable fields, as named to observers.
    enum class Field { installed, newest, partial, downloading, progress, checking, problems, task, retry };
    using Observer = std::function<void(Field)>;

    // The short text shown beside a model whose download failed with something other than a
    // model download error.
    static constexpr const char* genericProblem = "Download failed, try again";

    // Made with the catalogue, refreshed at once. `queue` (required) runs work on the main thread.
    static std::shared_ptr<ModelDownloads> create(const std::vector<BuiltInModel>& catalogue, Path hub, Path stamps,
                                                  std::shared_ptr<MainQueue> queue);
    // Cancels a running download and waits for its worker; no callback of it runs afterwards.
    ~ModelDownloads();
    ModelDownloads(const ModelDownloads&) = delete;
    ModelDownloads& operator=(const ModelDownloads&) = delete;

    // Observable state.
    const std::set<std::string>& installed() const { return installed_; }
    const std::map<std::string, BuiltInModel>& newest() const { return newest_; }
    const std::map<std::string, double>& partial() const { return partial_; }
    const std::optional<std::string>& downloading() const { return downloading_; }
    double progress() const { return progress_; }
    bool checking() const { return checking_; }
    const std::map<std::string, std::string>& problems() const { return problems_; }
    // The running download's pending retry: set when a transfer made no headway and waits to be
    // tried again, cleared when bytes arrive again or the download ends.
    const std::optional<DownloadRetry>& retry() const { return retry_; }

    // Observers hear each field that changed (newest on every refresh). Answers a handle for unobserve.
    size_t observe(Observer observer);
    void unobserve(size_t handle);

    const Path& hub() const { return hub_; }
    const Path& stamps() const { return stamps_; }

    // Whether a build must not be chosen (the owner's); answers false until replaced.
    void setRefused(BuildTest refused);
    // Whether a build is complete on disk; every file installed in the hub unless replaced.
    void setOnDisk(BuildTest onDisk);
    // How one file is downloaded; the verified, resumable hub download unless replaced.
    void setFetch(Fetch fetch);
    void setFetch(ReportingFetch fetch);

    // Recomputes newest, installed and partial for the known models, and writes the notices
    // beside the chosen builds' files.
    void refresh(const std::vector<BuiltInModel>& known);
    // The build to run for the model, or nothing when it is not installed.
    std::optional<BuiltInModel> running(const BuiltInModel& model) const;
    // Installed, and the installed build is the model's current one.
    bool isCurrent(const BuiltInModel& model) const;
    // Installed in another build than the model's current one.
    bool behind(const BuiltInModel& model) const;
    // Bytes on disk and in all of the model's download beside its installed build.
    ModelCleanup::Count count(const BuiltInModel& model) const;

    // Starts downloading the model and its parts, one file at a time, unless a download runs
    // (then nothing happens and no callback is called). `finished` runs when every file is on
    // disk, then `ended` with the outcome; a failure or cancellation calls only `ended`.
    void download(const BuiltInModel& model, Known known, std::function<void()> finished,
                  std::function<void(const Outcome&)> ended = {});
    // Cancels the running download; it ends as cancelled, leaving its partial file.
    void cancel();
    // Deletes the files of every build of the model, then refreshes with `known`. Throws the first
    // failing deletion's error, leaving the state as it was.
    void remove(const BuiltInModel& model, const std::vector<BuiltInModel>& known);

    // The fraction on disk of each model partly downloaded beside its installed build.
    static std::map<std::string, double> unfinished(const std::vector<BuiltInModel>& models,
                                                    const std::map<std::string, BuiltInModel>& running,
                                                    const Path& hub);

private:
    struct Token {};

public:
    ModelDownloads(Token, Path hub, Path stamps, std::shared_ptr<MainQueue> queue);

private:
    struct Ending {
        bool failed = false;
        bool cancelled = false;
        std::exception_ptr error;
    };

    void notify(Field field);
    void setDownloading(std::optional<std::string> id);
    void setProgress(double value);
    void setChecking(bool value);
    void setProblems(std::map<std::string, std::string> value);
    void setRetry(std::optional<DownloadRetry> value);
    void clearTask();
    void end(const std::string& id, const Known& known, const std::function<void()>& finished,
             const std::function<void(const Outcome&)>& ended, const Ending& ending);

    std::set<std::string> installed_;
    std::map<std::string, BuiltInModel> newest_;
    std::map<std::string, double> partial_;
    std::optional<std::string> downloading_;
    double progress_ = 0;
    bool checking_ = false;
    std::map<std::string, std::string> problems_;
    std::optional<DownloadRetry> retry_;
    // The progress when the retry was set: any more clears it.
    double retryProgress_ = 0;

    Path hub_;
    Path stamps_;
    std::shared_ptr<MainQueue> queue_;
    BuildTest onDisk_;
    BuildTest refused_;
    ReportingFetch fetch_;
    std::map<size_t, Observer> observers_;
    size_t nextObserver_ = 1;

    // Last member: destroyed first, so the worker is stopped and joined before the rest goes.
    std::optional<std::jthread> task_;
};

}  // namespace moxel
