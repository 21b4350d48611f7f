#pragma once
// A file of finished latency records, one JSON object a line:
//   {"kind":"asked","cause":"typed","outcome":"shown","app":"org.example.Editor",
//    "stages":{"handled":0.0004,"read":0.0121,...}}
// with each stage's time in seconds after the record's key press, stages in pipeline order.
// Lines are appended whole; a reader skips a last line torn by a writer that stopped mid-line.
#include <cstddef>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "Latency/LatencyRecorder.h"

namespace moxel {

class LatencyLogError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class LatencyLog {
public:
    // The environment variable naming the file the shell appends records to.
    static constexpr const char* environmentVariable = "MOXEL_LATENCY_LOG";

    // Opens (creating when missing) `path` for appending. Throws LatencyLogError when it can't.
    explicit LatencyLog(std::filesystem::path path);
    ~LatencyLog();
    LatencyLog(const LatencyLog&) = delete;
    LatencyLog& operator=(const LatencyLog&) = delete;

    // The log named by MOXEL_LATENCY_LOG, or nothing when it is unset or empty. A file that
    // can't be opened is reported in the log and answers nothing.
    static std::shared_ptr<LatencyLog> fromEnvironment();

    const std::filesystem::path& path() const { return path_; }

    // Appends one line; false when the write failed (reported in the log once).
    bool append(const LatencyRecord& record);
    // A recorder sink that appends to `log` (held for as long as the sink lives).
    static LatencyRecorder::Sink sink(std::shared_ptr<LatencyLog> log);

    // The record's line, without the line break.
    static std::string line(const LatencyRecord& record);
    // The record of one line; nothing when it is not one.
    static std::optional<LatencyRecord> parse(std::string_view line);

    struct Reading {
        std::vector<LatencyRecord> records;  // in file order
        std::size_t skipped = 0;             // complete lines that held no record
        bool torn = false;                   // the last line was cut off mid-record
    };
    static Reading parseText(std::string_view text);
    // Reads a whole file. Throws LatencyLogError when it can't be read.
    static Reading read(const std::filesystem::path& path);

private:
    std::filesystem::path path_;
    int fd_ = -1;
    std::mutex mutex_;
    bool reported_ = false;
};

}  // namespace moxel
