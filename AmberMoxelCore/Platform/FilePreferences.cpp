#include "Platform/FilePreferences.h"
#include "Platform/JSONNesting.h"
#include "Platform/PrivateFiles.h"

#include "Platform/Base64.h"

#include "Platform/JSONText.h"
#include "Platform/Log.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>

namespace moxel {
namespace {

using json = nlohmann::json;
namespace fs = std::filesystem;

// Seconds between the Unix epoch and 2001-01-01 00:00:00 UTC.
constexpr int64_t referenceSeconds = 978307200;
constexpr int64_t nanosPerSecond = 1'000'000'000;

constexpr std::array<const char*, 8> tags = {"text", "integer", "real", "bool", "date", "data", "list", "table"};

bool validUTF8(const std::string& text) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
    const auto length = static_cast<int32_t>(text.size());
    for (int32_t i = 0; i < length;) {
        UChar32 c;
        U8_NEXT(bytes, i, length, c);
        if (c < 0) return false;
    }
    return true;
}

// --- Base64 ---

std::string base64(const PreferenceBytes& bytes) {
    return base64::encode(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

std::optional<PreferenceBytes> fromBase64(const std::string& text) {
    std::optional<std::string> bytes = base64::decode(text);
    if (!bytes) return std::nullopt;
    return PreferenceBytes(bytes->begin(), bytes->end());
}

// --- Dates ---

double secondsSinceReference(PreferenceDate date) {
    auto nanos = std::chrono::duration_cast<std::chrono::nanoseconds>(date.time_since_epoch()).count();
    int64_t seconds = nanos / nanosPerSecond - referenceSeconds;
    int64_t rest = nanos % nanosPerSecond;
    return static_cast<double>(seconds) + static_cast<double>(rest) / 1e9;
}

std::optional<PreferenceDate> dateFromSeconds(double seconds) {
    if (!std::isfinite(seconds)) return std::nullopt;
    double whole = std::floor(seconds);
    // Nanoseconds since the Unix epoch must fit the clock's 64-bit count.
    constexpr double limit = 9.2e9;
    if (whole + referenceSeconds > limit || whole + referenceSeconds < -limit) return std::nullopt;
    auto nanos = (static_cast<int64_t>(whole) + referenceSeconds) * nanosPerSecond +
                 std::llround((seconds - whole) * 1e9);
    return PreferenceDate(std::chrono::duration_cast<PreferenceDate::duration>(std::chrono::nanoseconds(nanos)));
}

// --- One setting in its file form ---

// The file form of a value, or nothing when it is of no kind the file can hold or would nest
// deeper than a file may. `depth` is the JSON nesting of the setting object itself.
std::optional<json> encodeSetting(const PreferenceValue& value, int depth) {
    if (depth > FilePreferences::maxNesting) return std::nullopt;
    struct Visitor {
        int depth;
        std::optional<json> operator()(const std::string& text) const {
            if (!validUTF8(text)) return std::nullopt;
            return json{{"text", text}};
        }
        std::optional<json> operator()(int64_t n) const { return json{{"integer", n}}; }
        std::optional<json> operator()(double d) const {
            if (!std::isfinite(d)) return std::nullopt;
            return json{{"real", d}};
        }
        std::optional<json> operator()(bool b) const { return json{{"bool", b}}; }
        std::optional<json> operator()(const PreferenceDate& date) const {
            return json{{"date", secondsSinceReference(date)}};
        }
        std::optional<json> operator()(const PreferenceBytes& bytes) const { return json{{"data", base64(bytes)}}; }
        std::optional<json> operator()(const PreferenceList& list) const {
            json elements = json::array();
            if (depth + 1 > FilePreferences::maxNesting) return std::nullopt;
            for (const auto& element : list) {
                auto encoded = encodeSetting(element, depth + 2);
                if (!encoded) return std::nullopt;
                elements.push_back(std::move(*encoded));
            }
            return json{{"list", std::move(elements)}};
        }
        std::optional<json> operator()(const PreferenceTable& table) const {
            if (depth + 1 > FilePreferences::maxNesting) return std::nullopt;
            json members = json::object();
            for (const auto& [key, member] : table) {
                if (!validUTF8(key)) return std::nullopt;
                auto encoded = encodeSetting(member, depth + 2);
                if (!encoded) return std::nullopt;
                members[key] = std::move(*encoded);
            }
            return json{{"table", std::move(members)}};
        }
    };
    return std::visit(Visitor{depth}, value.storage());
}

std::optional<int64_t> wholeNumber(const json& number) {
    if (number.is_number_integer()) {
        if (number.is_number_unsigned() &&
            number.get<uint64_t>() > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
            return std::nullopt;
        }
        return number.get<int64_t>();
    }
    if (number.is_number_float()) {
        double d = number.get<double>();
        if (!std::isfinite(d) || std::trunc(d) != d) return std::nullopt;
        if (d >= 9223372036854775808.0 || d < -9223372036854775808.0) return std::nullopt;
        return static_cast<int64_t>(d);
    }
    return std::nullopt;
}

std::optional<PreferenceValue> decodeValue(const json& value);

// The elements of an array or the members of an object, each read by decodeValue; nothing when
// one of them cannot be read.
std::optional<PreferenceValue> decodeElements(const json& array) {
    PreferenceList list;
    list.reserve(array.size());
    for (const auto& element : array) {
        auto value = decodeValue(element);
        if (!value) return std::nullopt;
        list.push_back(std::move(*value));
    }
    return PreferenceValue(std::move(list));
}

std::optional<PreferenceValue> decodeMembers(const json& object) {
    PreferenceTable table;
    for (const auto& [key, member] : object.items()) {
        auto value = decodeValue(member);
        if (!value) return std::nullopt;
        table.emplace(key, std::move(*value));
    }
    return PreferenceValue(std::move(table));
}

// A setting object back to its value; nothing when it is not one. A setting object has exactly
// one member named after a kind, holding a payload of that kind's form; other members are ignored.
std::optional<PreferenceValue> decodeTagged(const json& setting) {
    const char* tag = nullptr;
    for (const char* candidate : tags) {
        if (setting.contains(candidate)) {
            if (tag) return std::nullopt;  // a setting is one kind with its value
            tag = candidate;
        }
    }
    if (!tag) return std::nullopt;
    const json& payload = setting.at(tag);
    std::string_view kind = tag;

    if (kind == "text") {
        if (!payload.is_string()) return std::nullopt;
        return PreferenceValue(payload.get<std::string>());
    }
    if (kind == "integer") {
        auto n = wholeNumber(payload);
        if (!n) return std::nullopt;
        return PreferenceValue(*n);
    }
    if (kind == "real") {
        if (!payload.is_number()) return std::nullopt;
        double d = payload.get<double>();
        if (!std::isfinite(d)) return std::nullopt;
        return PreferenceValue(d);
    }
    if (kind == "bool") {
        if (!payload.is_boolean()) return std::nullopt;
        return PreferenceValue(payload.get<bool>());
    }
    if (kind == "date") {
        if (!payload.is_number()) return std::nullopt;
        auto date = dateFromSeconds(payload.get<double>());
        if (!date) return std::nullopt;
        return PreferenceValue(*date);
    }
    if (kind == "data") {
        if (!payload.is_string()) return std::nullopt;
        auto bytes = fromBase64(payload.get_ref<const std::string&>());
        if (!bytes) return std::nullopt;
        return PreferenceValue(std::move(*bytes));
    }
    if (kind == "list") {
        if (!payload.is_array()) return std::nullopt;
        return decodeElements(payload);
    }
    // "table"
    if (!payload.is_object()) return std::nullopt;
    return decodeMembers(payload);
}

// One value of the file: a setting object, or plain JSON written by hand, read as the kind it
// plainly is (a string as text, a number as a whole or real number, true/false, an array as a
// list and any other object as a table, their elements read the same way). Nothing for null.
std::optional<PreferenceValue> decodeValue(const json& value) {
    switch (value.type()) {
    case json::value_t::string: return PreferenceValue(value.get<std::string>());
    case json::value_t::boolean: return PreferenceValue(value.get<bool>());
    case json::value_t::number_integer:
    case json::value_t::number_unsigned:
        if (auto n = wholeNumber(value)) return PreferenceValue(*n);
        [[fallthrough]];
    case json::value_t::number_float: {
        double d = value.get<double>();
        if (!std::isfinite(d)) return std::nullopt;
        return PreferenceValue(d);
    }
    case json::value_t::array: return decodeElements(value);
    case json::value_t::object:
        if (auto tagged = decodeTagged(value)) return tagged;
        return decodeMembers(value);
    default: return std::nullopt;  // null, binary
    }
}

std::optional<std::string> readWhole(const fs::path& file, std::string& problem) {
    int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        problem = std::strerror(errno);
        return std::nullopt;
    }
    std::string bytes;
    char buffer[65536];
    while (true) {
        ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            problem = std::strerror(errno);
            ::close(fd);
            return std::nullopt;
        }
        if (n == 0) break;
        bytes.append(buffer, static_cast<size_t>(n));
    }
    ::close(fd);
    return bytes;
}

bool writeAll(int fd, const std::string& bytes) {
    size_t written = 0;
    while (written < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        written += static_cast<size_t>(n);
    }
    return true;
}

// The file a write must replace: the settings file itself, or, when it is a symbolic link (a
// settings file kept in a dotfiles folder), the file the link leads to, so that the link stays.
fs::path writeTarget(const fs::path& file) {
    fs::path target = file;
    for (int hops = 0; hops < 40; ++hops) {
        std::error_code error;
        if (!fs::is_symlink(fs::symlink_status(target, error))) return target;
        // A link another user planted is replaced, not followed.
        if (!PrivateFiles::ownedByUser(target)) return file;
        fs::path next = fs::read_symlink(target, error);
        if (error) return target;
        target = next.is_absolute() ? next : target.parent_path() / next;
    }
    return target;
}

// Temporary files are "." + the file's name + "." + six letters or digits (mkostemp's).
std::string temporaryPrefix(const fs::path& file) { return "." + file.filename().string() + "."; }

bool isOurTemporary(const std::string& name, const std::string& prefix) {
    if (name.size() != prefix.size() + 6 || name.compare(0, prefix.size(), prefix) != 0) return false;
    for (size_t i = prefix.size(); i < name.size(); ++i)
        if (!std::isalnum(static_cast<unsigned char>(name[i]))) return false;
    return true;
}

// Removes temporary files of `file` that a writer killed before its rename left behind. A
// writer holds a lock on its temporary file until the rename, so a live one's is left alone.
void removeStaleTemporaries(const fs::path& file) {
    const std::string prefix = temporaryPrefix(file);
    std::error_code error;
    for (fs::directory_iterator it(file.parent_path(), error), end; !error && it != end; it.increment(error)) {
        const std::string name = it->path().filename().string();
        if (!isOurTemporary(name, prefix)) continue;
        int fd = ::open(it->path().c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) continue;
        struct stat info {};
        if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_uid == ::geteuid() &&
            ::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            if (::unlink(it->path().c_str()) == 0)
                Log::warning("PREFS", "Removed " + it->path().string() + ", left by a write that did not finish.");
        }
        ::close(fd);
    }
}

// Makes a finished rename in `folder` survive a power loss.
void syncFolder(const fs::path& folder) {
    int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

// Writes the file whole: a temporary file in the same folder, then a rename over the old one,
// then the folder is synced.
bool writeAtomically(const fs::path& file, const std::string& bytes, std::string& problem) {
    std::string pattern = (file.parent_path() / (temporaryPrefix(file) + "XXXXXX")).string();
    int fd = ::mkostemp(pattern.data(), O_CLOEXEC);
    if (fd < 0) {
        problem = std::strerror(errno);
        return false;
    }
    ::flock(fd, LOCK_EX);  // held until the rename: tells a starting store this file is in use
    bool ok = writeAll(fd, bytes) && ::fsync(fd) == 0;
    if (!ok) problem = std::strerror(errno);
    if (ok && ::rename(pattern.c_str(), file.c_str()) != 0) {
        ok = false;
        problem = std::strerror(errno);
    }
    if (!ok) ::unlink(pattern.c_str());
    if (::close(fd) != 0 && ok) {
        ok = false;
        problem = std::strerror(errno);
    }
    if (ok) syncFolder(file.parent_path());
    return ok;
}

}  // namespace

FilePreferences::Contents FilePreferences::read(const fs::path& file) {
    Contents contents;
    struct stat info {};
    if (::stat(file.c_str(), &info) != 0) {
        if (errno == ENOENT || errno == ENOTDIR) return contents;  // missing
        contents.state = Contents::State::damaged;
        contents.problem = std::strerror(errno);
        return contents;
    }
    if (!S_ISREG(info.st_mode)) {
        contents.state = Contents::State::empty;
        contents.problem = "not a regular file";
        return contents;
    }
    auto bytes = readWhole(file, contents.problem);
    if (!bytes) {
        contents.state = Contents::State::damaged;
        return contents;
    }
    return decode(*bytes);
}

FilePreferences::Contents FilePreferences::decode(std::string_view bytes) {
    Contents contents;
    if (bytes.find_first_not_of(" \t\r\n") == std::string_view::npos) {
        contents.state = Contents::State::empty;
        return contents;
    }
    // Reading nests once per level: a file nested past the bound is damaged, not read.
    if (!jsonNestsWithin(bytes, maxNesting)) {
        contents.state = Contents::State::damaged;
        contents.problem = "nested deeper than " + std::to_string(maxNesting) + " levels";
        return contents;
    }
    json document = JSONText::parseOrDiscarded(bytes);
    if (document.is_discarded()) {
        contents.state = Contents::State::damaged;
        contents.problem = "not JSON";
        return contents;
    }
    if (!document.is_object()) {
        contents.state = Contents::State::damaged;
        contents.problem = "not a JSON object";
        return contents;
    }
    size_t dropped = 0;
    for (const auto& [key, setting] : document.items()) {
        if (auto value = decodeValue(setting)) {
            contents.values.emplace(key, std::move(*value));
        } else {
            ++dropped;
        }
    }
    if (dropped > 0) {
        contents.state = Contents::State::damaged;
        contents.problem = std::to_string(dropped) + (dropped == 1 ? " entry" : " entries") + " could not be read";
    } else {
        contents.state = Contents::State::complete;
    }
    return contents;
}

std::string FilePreferences::encode(const PreferenceTable& values) {
    json document = json::object();
    for (const auto& [key, value] : values) {
        if (!validUTF8(key)) continue;
        if (auto setting = encodeSetting(value, 2)) document[key] = std::move(*setting);
    }
    return JSONText::print(document, 2) + "\n";
}

FilePreferences::FilePreferences(fs::path file) : file_(std::move(file)) {
    const fs::path target = writeTarget(file_);
    removeStaleTemporaries(target);
    if (target != file_) removeStaleTemporaries(file_);
    // A file another user placed here could point the program at that user's servers.
    struct stat info {};
    if (::stat(file_.c_str(), &info) == 0 && info.st_uid != ::geteuid()) {
        Log::warning("PREFS", "The settings file " + file_.string() + " belongs to another user (uid " +
                                  std::to_string(info.st_uid) + ") and was not read; saved settings will replace it.");
        return;
    }
    auto contents = read(file_);
    values_ = std::move(contents.values);
    if (contents.state == Contents::State::damaged) {
        damaged_ = true;
        Log::warning("PREFS", "The settings file " + file_.string() + " is damaged (" + contents.problem +
                                  "); it will be kept aside before settings are saved.");
    }
}

std::optional<PreferenceValue> FilePreferences::object(const std::string& key) const {
    std::lock_guard guard(lock_);
    auto found = values_.find(key);
    if (found == values_.end()) return std::nullopt;
    return found->second;
}

void FilePreferences::set(std::optional<PreferenceValue> value, const std::string& key) {
    bool changed = false;
    {
        std::lock_guard guard(lock_);
        if (value) {
            values_.insert_or_assign(key, std::move(*value));
        } else {
            values_.erase(key);
        }
        changed = save();
    }
    if (changed) failureChanged();
}

void FilePreferences::removeObject(const std::string& key) {
    bool changed = false;
    {
        std::lock_guard guard(lock_);
        values_.erase(key);
        changed = save();
    }
    if (changed) failureChanged();
}

std::optional<PreferencesWriteFailure> FilePreferences::writeFailure() const {
    std::lock_guard guard(lock_);
    return failure_;
}

int FilePreferences::watchWriteFailure(std::function<void()> listener) {
    std::lock_guard guard(listenerLock_);
    listeners_.emplace(++lastWatch_, std::move(listener));
    return lastWatch_;
}

void FilePreferences::unwatchWriteFailure(int watch) {
    std::lock_guard guard(listenerLock_);
    listeners_.erase(watch);
}

void FilePreferences::failureChanged() {
    std::lock_guard guard(listenerLock_);
    for (const auto& [watch, listener] : listeners_)
        if (listener) listener();
}

PreferenceTable FilePreferences::dictionaryRepresentation() const {
    std::lock_guard guard(lock_);
    return values_;
}

bool FilePreferences::keepDamagedFile() {
    if (!damaged_) return true;
    std::error_code error;
    if (!fs::exists(fs::symlink_status(file_, error))) {
        damaged_ = false;  // gone meanwhile: nothing to keep
        return true;
    }
    // "<name>.corrupt", or "<name>.corrupt.2", ... when earlier ones are kept already.
    fs::path aside;
    for (int n = 1; n <= 100; ++n) {
        fs::path candidate = file_;
        candidate += n == 1 ? ".corrupt" : ".corrupt." + std::to_string(n);
        if (!fs::exists(fs::symlink_status(candidate, error))) {
            aside = candidate;
            break;
        }
    }
    if (aside.empty()) {
        Log::error("PREFS", "Settings were not saved: no free name to keep the damaged file " + file_.string() + ".");
        return false;
    }
    // Copy when possible so that the damaged file stays in place until the new one replaces it;
    // a file that cannot be read is moved instead.
    if (!fs::copy_file(file_, aside, fs::copy_options::none, error)) {
        fs::remove(aside, error);
        if (::rename(file_.c_str(), aside.c_str()) != 0) {
            Log::error("PREFS", "Settings were not saved: could not keep the damaged file " + file_.string() +
                                    " as " + aside.string() + " (" + std::strerror(errno) + ").");
            return false;
        }
    }
    Log::warning("PREFS", "Kept the damaged settings file as " + aside.string() + ".");
    damaged_ = false;
    return true;
}

bool FilePreferences::save() {
    const auto before = failure_;
    const auto failed = [&](std::string reason) {
        Log::warning("PREFS", "Could not write the settings file " + file_.string() + " (" + reason + ").");
        failure_ = PreferencesWriteFailure{file_.string(), std::move(reason)};
    };
    std::string bytes;
    try {
        bytes = encode(values_);
    } catch (const std::exception& error) {
        Log::error("PREFS", std::string("Settings were not saved: ") + error.what());
        failure_ = PreferencesWriteFailure{file_.string(), error.what()};
        return failure_ != before;
    }
    std::string folderProblem;
    if (!PrivateFiles::ensureFolder(file_.parent_path(), &folderProblem)) {
        failed(folderProblem);
        return failure_ != before;
    }
    // The rename would replace a file whatever its permissions: a read-only mark is the user's
    // word that the file stays as it is.
    const fs::path target = writeTarget(file_);
    struct stat info {};
    if (::stat(target.c_str(), &info) == 0 && S_ISREG(info.st_mode) && (info.st_mode & S_IWUSR) == 0) {
        failed("the file is marked read-only");
        return failure_ != before;
    }
    if (!keepDamagedFile()) {
        failure_ = PreferencesWriteFailure{file_.string(), "the damaged file could not be kept aside"};
        return failure_ != before;
    }
    std::string problem;
    if (!writeAtomically(target, bytes, problem)) {
        failed(problem);
    } else {
        failure_.reset();
    }
    return failure_ != before;
}

}  // namespace moxel
