#pragma once
// Built-in model files in the Hugging Face hub cache, laid out as other hub tools lay them:
// models--<owner>--<name>/blobs/<sha256>, snapshots/<revision>/<file> → ../../blobs/<sha256>,
// the partial download beside its blob as <sha256>.incomplete. Locating, measuring, verifying
// (with stamps that spare an unchanged file a second hash), linking, notices, removal and the
// resumable verified download.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <stop_token>
#include <string>

#include "Models/BuiltInModel.h"
#include "Models/ModelNotices.h"
#include "Models/ModelTransfer.h"
#include "Platform/Clock.h"

namespace moxel {

// A transfer that made no headway and is about to be tried again: which try comes next, of how
// many, after how long a pause, and what went wrong in words ("The server is busy").
struct DownloadRetry {
    int attempt = 1;
    int attempts = 1;
    double seconds = 0;
    std::string cause;
    bool operator==(const DownloadRetry&) const = default;
    // "The server is busy; trying again (2 of 4)…"
    std::string sentence() const;
};

// The user-facing error of model files and downloads.
class ModelDownloadError : public std::runtime_error {
public:
    // hostNotFound and cannotConnect: the server's name did not resolve, or nothing answered at
    // its address; neither is tried again.
    enum class Kind { integrity, diskSpace, unavailable, interrupted, hostNotFound, cannotConnect };
    explicit ModelDownloadError(Kind kind);
    Kind kind() const { return kind_; }
    // The short form for compact status lines.
    std::string brief() const;
    static std::string description(Kind kind);
    static std::string brief(Kind kind);
    bool operator==(const ModelDownloadError& other) const { return kind_ == other.kind_; }

private:
    Kind kind_;
};

class ModelFiles {
public:
    using Path = std::filesystem::path;
    using Environment = std::map<std::string, std::string>;
    // A model's notice text, or nothing.
    using NoticeText = std::function<std::optional<std::string>(const BuiltInModel&)>;
    using Progress = std::function<void(double)>;

    static constexpr const char* ownFolderPrefix = "models--larkspindle--";
    static constexpr int64_t spareBytes = 200'000'000;
    // Times one download may throw its partial file away and start over before it gives up.
    static constexpr int maxRestarts = 3;
    // Tries of a transfer in a row that bring no byte before the download ends as interrupted.
    static constexpr int maxStalls = 5;

    // The hub folder for these environment variables and home folder: HF_HUB_CACHE, else
    // HF_HOME/hub, else ~/.cache/huggingface/hub (empty values count as unset).
    static Path hubDirectory(const Environment& environment, const Path& home);
    // The hub folder of this process (a private temporary folder inside test programs).
    static const Path& hub();
    // True when the process was started by this project's test runner, which says so
    // explicitly with MOXEL_UNDER_TESTS=1 (nothing is guessed from the program's name).
    static bool underTests();

    // Layout.
    static std::string folderName(const BuiltInModel& model);
    static Path repositoryFolder(const BuiltInModel& model, const Path& hub);
    static Path blobPath(const BuiltInModel& model, const Path& hub);
    static Path snapshotPath(const BuiltInModel& model, const Path& hub);
    static Path partialPath(const BuiltInModel& model, const Path& hub);

    // Where the model's file is read from: the resolved snapshot path or blob when complete,
    // else the snapshot path; a local file's own path.
    static Path url(const BuiltInModel& model, const Path& hub);
    // The size of the item itself (links not followed); nothing when it has none. Throws
    // std::filesystem::filesystem_error when the item cannot be examined.
    static std::optional<int64_t> fileSize(const Path& path);
    // The size of what the path leads to, or nothing.
    static std::optional<int64_t> byteCount(const Path& path);
    static bool isInstalled(const BuiltInModel& model, const Path& hub);
    static int64_t partialBytes(const BuiltInModel& model, const Path& hub);
    static int64_t keptBytes(const BuiltInModel& model, const Path& hub);
    // keptBytes over the model followed by its parts.
    static int64_t downloadedBytes(const BuiltInModel& model, const Path& hub);

    // Size, then SHA-256 of the content. Throws ModelDownloadError(integrity), the file
    // system's error, or HTTPError(cancelled) when `stop` is requested between chunks.
    static void verify(const Path& file, int64_t bytes, const std::string& sha256, std::stop_token stop = {});
    // verify, skipped when the stamp "<digest>.stamp" in `stamps` still describes the file.
    static void verifyOnce(const Path& file, int64_t bytes, const std::string& sha256, const Path& stamps,
                           std::stop_token stop = {});

    static Path noticeFile(const BuiltInModel& model, const Path& hub);
    static void writeNotice(const BuiltInModel& model, const Path& hub, const NoticeText& notice);
    // Deletes the model's snapshot link, blob, partial file and notice; then its emptied
    // snapshot folder. Throws the first failing deletion's error.
    static void remove(const BuiltInModel& model, const Path& hub);

    struct DownloadOptions {
        ModelTransferConfiguration configuration;
        // First pause between attempts that make no headway, in seconds; doubles each time.
        double retryDelay = 1.0;
        // Pauses run on this clock (nothing: the continuous clock).
        std::shared_ptr<Clock> clock;
        NoticeText notice = &ModelNotices::text;
        // Told before each pause between tries, from the downloading thread.
        std::function<void(const DownloadRetry&)> retrying;
    };

    // Brings the model's file into the hub, whole, verified and linked, resuming a partial
    // file. Starting over more than maxRestarts times ends it as unavailable; a full disk
    // removes the partial file and ends it as diskSpace. Gateway tokens and notices come from the process's GatewayTokens and ModelNotices
    // unless the options say otherwise. `progress` gets the fraction of the file on disk, from any thread. Throws
    // ModelDownloadError, HTTPError(cancelled), or the file system's error.
    static void download(const BuiltInModel& model, const Path& hub, const Path& stamps,
                         const DownloadOptions& options, const Progress& progress, std::stop_token stop = {});
    static void download(const BuiltInModel& model, const Path& hub, const Path& stamps, const Progress& progress,
                         std::stop_token stop = {});

    // The stamp text of a file (resolved path, size, modification time, file number), or nothing.
    static std::optional<std::string> stamp(const Path& file);

private:
    static void markVerified(const Path& file, const std::string& sha256, const Path& stamps);
    static void link(const Path& snapshot, const std::string& sha256);
};

}  // namespace moxel
