/*
 * Stores latency records as lines of JSON and reads them back. Writing goes from the sink through
 * append(), which builds the line and writes it under a mutex to one descriptor held for the
 * object's lifetime. Reading is static and needs no open log: read() loads the file, parseText()
 * splits it and parse() judges each line. In memory stage times are a thousand times the values in
 * the file, so line() and parse() must keep matching factors.
 */
#include "Latency/LatencyLog.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "Platform/JSONText.h"
#include "Platform/Log.h"

namespace moxel {

namespace {

std::string reason(int error) { return std::strerror(error); }

// Writes all of `text`, retrying short writes and interruptions.
bool writeAll(int fd, std::string_view text) {
    // A short write leaves the rest in `text` for the next round; errno still holds the cause when
    // this returns false.
    while (!text.empty()) {
        ssize_t n = ::write(fd, text.data(), text.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

}  // namespace

LatencyLog::LatencyLog(std::filesystem::path path) : path_(std::move(path)) {
    // O_APPEND makes each write land at the current end of the file, even if another process has
    // added lines since.
    fd_ = ::open(path_.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd_ < 0) {
        throw LatencyLogError("The latency log couldn't be opened at " + path_.string() + ": " + reason(errno) +
                              ".");
    }
    // A line torn by an earlier writer must not swallow the first line we append.
    struct stat info {};
    if (::fstat(fd_, &info) == 0 && info.st_size > 0) {
        int reader = ::open(path_.c_str(), O_RDONLY | O_CLOEXEC);
        if (reader >= 0) {
            // Starts as a line break so that a failed read adds nothing to the file. The second
            // descriptor is needed because fd_ is write-only.
            char last = '\n';
            if (::pread(reader, &last, 1, info.st_size - 1) == 1 && last != '\n') writeAll(fd_, "\n");
            ::close(reader);
        }
    }
}

LatencyLog::~LatencyLog() {
    if (fd_ >= 0) ::close(fd_);
}

std::shared_ptr<LatencyLog> LatencyLog::fromEnvironment() {
    const char* value = std::getenv(environmentVariable);
    // An empty value counts as unset, so logging is off in both cases.
    if (!value || !*value) return nullptr;
    try {
        return std::make_shared<LatencyLog>(value);
    } catch (const LatencyLogError& error) {
        Log::warning("LATENCY", error.what());
        return nullptr;
    }
}

bool LatencyLog::append(const LatencyRecord& record) {
    // The line is built before the lock is taken, so threads wait only for the write itself.
    std::string text = line(record);
    text += '\n';
    std::lock_guard lock(mutex_);
    if (writeAll(fd_, text)) return true;
    // Reported once per object: a full disk would otherwise add a warning for every record.
    if (!reported_) {
        reported_ = true;
        Log::warning("LATENCY", "A latency record couldn't be written to " + path_.string() + ": " + reason(errno) +
                                    ".");
    }
    return false;
}

LatencyRecorder::Sink LatencyLog::sink(std::shared_ptr<LatencyLog> log) {
    // The sink shares ownership, so the file stays open while any copy of the sink exists. With a
    // null log, records are dropped.
    return [log = std::move(log)](const LatencyRecord& record) {
        if (log) log->append(record);
    };
}

std::string LatencyLog::line(const LatencyRecord& record) {
    nlohmann::ordered_json stages = nlohmann::ordered_json::object();
    // Walks the fixed stage list rather than the record's map, which sets the order of the output;
    // stages without a mark are left out. A stored 12.1 is written as 0.0121.
    for (LatencyStage stage : allLatencyStages) {
        auto it = record.stages.find(stage);
        if (it == record.stages.end()) continue;
        // A time that is not a number is written as null and read back as no mark.
        stages[std::string(latencyStageName(stage))] =
            std::isfinite(it->second) ? nlohmann::ordered_json(it->second / 1000.0) : nlohmann::ordered_json();
    }
    nlohmann::ordered_json doc = nlohmann::ordered_json::object();
    doc["kind"] = latencyKindName(record.kind);
    doc["cause"] = record.cause;
    doc["outcome"] = record.outcome;
    doc["app"] = record.app;
    doc["stages"] = std::move(stages);
    // Texts from host applications may hold broken UTF-8: replace rather than throw.
    return JSONText::print(doc, -1, JSONText::BadUTF8::replace);
}

std::optional<LatencyRecord> LatencyLog::parse(std::string_view line) {
    auto doc = JSONText::parseOrDiscarded(line);
    if (doc.is_discarded() || !doc.is_object()) return std::nullopt;
    // The kind is the one required field: without a known one the line is no record, while other
    // missing or mistyped texts take their fallbacks.
    auto kindField = doc.find("kind");
    if (kindField == doc.end() || !kindField->is_string()) return std::nullopt;
    auto kind = latencyKindNamed(kindField->get_ref<const std::string&>());
    if (!kind) return std::nullopt;

    auto text = [&](const char* key, const char* fallback) {
        auto it = doc.find(key);
        return it != doc.end() && it->is_string() ? it->get<std::string>() : std::string(fallback);
    };
    LatencyRecord record;
    record.kind = *kind;
    record.cause = text("cause", "");
    record.outcome = text("outcome", "");
    record.app = text("app", "?");
    if (auto stages = doc.find("stages"); stages != doc.end() && stages->is_object()) {
        for (const auto& [name, value] : stages->items()) {
            auto stage = latencyStageNamed(name);
            // Unknown stage names and null times are passed over, so one odd stage doesn't cost
            // the whole record.
            if (!stage || !value.is_number()) continue;
            record.stages[*stage] = value.get<double>() * 1000.0;
        }
    }
    return record;
}

LatencyLog::Reading LatencyLog::parseText(std::string_view text) {
    Reading reading;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        // Only a last line can lack its break. If it still parses it counts as a record; otherwise
        // it is marked torn, not skipped. A good line, a broken line and a cut-off end give one
        // record, skipped 1 and torn true.
        bool complete = end != std::string_view::npos;
        std::string_view line = text.substr(0, complete ? end : text.size());
        text.remove_prefix(complete ? end + 1 : text.size());
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Blank lines are ignored and not counted as skipped.
        if (line.find_first_not_of(" \t") == std::string_view::npos) continue;
        if (auto record = parse(line)) {
            reading.records.push_back(std::move(*record));
        } else if (complete) {
            ++reading.skipped;
        } else {
            reading.torn = true;
        }
    }
    return reading;
}

LatencyLog::Reading LatencyLog::read(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw LatencyLogError("The latency log at " + path.string() + " couldn't be read.");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Catches a read that failed partway, so a partial text isn't returned as the whole log.
    if (in.bad()) throw LatencyLogError("The latency log at " + path.string() + " couldn't be read.");
    return parseText(text);
}

}  // namespace moxel
