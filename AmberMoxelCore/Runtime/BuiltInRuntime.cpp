/*
 * Runs a model server as a child process and sends it completion, transform and warm-up requests.
 * Both start() and replace() check the model files, launch a child, wait until it is ready and
 * only then install its address and key for use; start() ends the old server first, replace()
 * keeps it serving until the new one is ready. The state sits behind mutex_, which is released
 * during the slow steps, so each of them is followed by a check that nobody took over meanwhile.
 * stopLocked() raises generation_ for that purpose. Requests work on a copy of the address, key
 * and model taken by serving().
 */
#include "Runtime/BuiltInRuntime.h"

#include <arpa/inet.h>
#include <sched.h>
#include <netinet/in.h>
#include <sys/random.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <stdexcept>
#include <thread>

#include "Completion/BuiltInRequest.h"
#include "Completion/CompletionPrompt.h"
#include "Models/ModelFiles.h"
#include "Platform/HTTPStreaming.h"
#include "Platform/JSONText.h"
#include "Platform/LocalServerRoutes.h"
#include "Platform/Log.h"
#include "Platform/Platform.h"
#include "Platform/PrivateFiles.h"
#include "Platform/TaskLocal.h"
#include "Completion/ModelErrors.h"
#include "Completion/StreamFormat.h"
#include "Completion/StreamingCompletionClient.h"
#include "Runtime/HostProcess.h"
#include "Runtime/ServerListener.h"
#include "Platform/ThreadName.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace moxel {

namespace {

constexpr const char* hostName = "moxel-model-host";
constexpr const char* chatPath = "v1/chat/completions";
constexpr const char* completionPath = "completion";

// The text with every occurrence of the key replaced.
std::string blotted(std::string text, std::string_view key) {
    // An empty key is found at every position, so the loop below would insert stars without end.
    if (key.empty()) return text;
    for (std::size_t at = text.find(key); at != std::string::npos; at = text.find(key, at))
        text.replace(at, key.size(), "****");
    return text;
}

HTTPError cancelled() { return HTTPError(HTTPError::Kind::cancelled, "The model start was cancelled."); }

// A random (version 4) UUID in its canonical upper-case form.
std::string uuidText() {
    std::array<unsigned char, 16> bytes{};
    std::size_t filled = 0;
    // getrandom() may deliver fewer bytes than asked for or be interrupted by a signal, so the
    // loop continues from the bytes already filled.
    while (filled < bytes.size()) {
        const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            throw BuiltInRuntime::RuntimeError::failed();
        }
        filled += static_cast<std::size_t>(got);
    }
    // The upper half of byte 6 holds the version and the top two bits of byte 8 the variant: 0xA7
    // becomes 0x47, and 0xFF becomes 0xBF.
    bytes[6] = static_cast<unsigned char>((bytes[6] & 0x0F) | 0x40);
    bytes[8] = static_cast<unsigned char>((bytes[8] & 0x3F) | 0x80);
    std::string text;
    // Two hex digits and the terminating null.
    char pair[3];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Dashes before bytes 4, 6, 8 and 10 give groups of 8, 4, 4, 4 and 12 digits, 36
        // characters in all.
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        std::snprintf(pair, sizeof pair, "%02X", bytes[i]);
        text += pair;
    }
    return text;
}

// Puts exactly one slash between the two, whether or not the base ends in one; `path` must come
// without its own.
std::string join(const std::string& base, std::string_view path) {
    std::string url = base;
    if (url.empty() || url.back() != '/') url += '/';
    url += path;
    return url;
}

// Each request built here carries the server's key as a bearer token, so `base` and `key` must
// come from the same server. Callers take both from one serving() snapshot.
HTTPRequest post(const std::string& base, std::string_view path, const std::string& key, const json& body,
                 double timeout) {
    HTTPRequest request;
    request.method = "POST";
    request.url = join(base, path);
    request.timeout = timeout;
    request.setHeader("Authorization", "Bearer " + key);
    request.setHeader("Content-Type", "application/json");
    request.body = JSONText::print(body, -1, JSONText::BadUTF8::replace);
    return request;
}

// Model requests never follow redirects.
HTTPSession loopbackSession(std::optional<double> resourceTimeout) {
    // A redirect would let whoever answers send the request, with the user's text in it, to
    // another address.
    HTTPSession session;
    session.followRedirects = false;
    session.http1Only = true;
    session.resourceTimeout = resourceTimeout;
    return session;
}

}  // namespace

BuiltInRuntime::RuntimeError::RuntimeError(Kind kind, std::string reason) : kind_(kind), reason_(std::move(reason)) {
    // The kind picks the sentence and the reason, if there is one, follows in brackets. The
    // parameter was moved from in the initialiser list, so only reason_ may be read here.
    text_ = kind_ == Kind::missing ? "The built-in engine is missing. Rebuild or reinstall Amber Moxel."
                                   : "The built-in model could not start. Try loading it again.";
    if (!reason_.empty()) text_ += " (" + reason_ + ")";
}

BuiltInRuntime::BuiltInRuntime(fs::path stamps, HostLocator host, Seams seams)
    : stamps_(std::move(stamps)), host_(std::move(host)), seams_(std::move(seams)) {
    // A caller may leave the clock out; ready() uses it without a check of its own.
    if (!seams_.clock) seams_.clock = Clock::continuous();
}

BuiltInRuntime::~BuiltInRuntime() { stop(); }

// installLocked() has copied the key into key_ by the time an installed child goes away, so this
// wipes just the child's own copy.
BuiltInRuntime::Child::~Child() { LocalServerRoutes::wipe(key); }

BuiltInRuntime::Serving::~Serving() { LocalServerRoutes::wipe(key); }

// Tries the session's runtime folder, then the user's cache folder. With neither, launch() falls
// back to a loopback port.
std::optional<fs::path> BuiltInRuntime::socketFolder() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime && PrivateFiles::isPrivateFolder(runtime)) {
        const fs::path folder = fs::path(runtime) / "ambermoxel";
        if (PrivateFiles::ensureFolder(folder)) return folder;
    }
    fs::path cache;
    // Only absolute paths count: a relative XDG_CACHE_HOME is passed over in favour of HOME, since
    // it would depend on the current directory.
    if (const char* home = std::getenv("XDG_CACHE_HOME"); home && *home == '/') cache = home;
    else if (const char* user = std::getenv("HOME"); user && *user == '/') cache = fs::path(user) / ".cache";
    else return std::nullopt;
    const fs::path folder = cache / "ambermoxel" / "sockets";
    std::string problem;
    // The parent must be private as well, because whoever can write to it could rename the socket
    // folder and put another in its place.
    if (PrivateFiles::ensureFolder(folder, &problem) && PrivateFiles::isPrivateFolder(folder.parent_path()))
        return folder;
    Log::warning("MODEL", "No private folder for the model server's socket (" + problem + ").");
    return std::nullopt;
}

std::optional<fs::path> BuiltInRuntime::defaultHost() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    if (error || !self.has_parent_path()) return std::nullopt;
    if (auto found = hostIn(self.parent_path())) return found;
    // None found: the place beside the program, so that the error names what is missing.
    return self.parent_path() / hostName;
}

std::optional<fs::path> BuiltInRuntime::hostIn(const fs::path& programFolder) {
    for (const fs::path& folder : {programFolder, programFolder / ".." / "libexec" / "ambermoxel",
                                   programFolder / ".." / "model-host"}) {
        // Folding the ".." gives a clean path: from "/opt/x/bin" the second candidate is
        // "/opt/x/libexec/ambermoxel/moxel-model-host". The first match in the list wins.
        const fs::path candidate = (folder / hostName).lexically_normal();
        std::error_code error;
        // The regular-file test matters because a directory can also pass the execute check.
        if (fs::is_regular_file(candidate, error) && ::access(candidate.c_str(), X_OK) == 0) return candidate;
    }
    return std::nullopt;
}

std::string BuiltInRuntime::reasonIn(std::string_view output, std::string_view key) {
    // The key is removed before anything is cut or picked, so no part of it can reach the message.
    const std::string text = blotted(std::string(output), key);

    // The lines, trimmed, without the server's "<time> <level> " prefix; whether each was
    // logged at the error level.
    struct Line {
        std::string text;
        bool error = false;
    };
    std::vector<Line> lines;
    std::size_t start = 0;
    // The <= lets the loop look at the text after a final newline, which is blank and skipped. At
    // the last line `end` is the size and `start` moves past it, which ends the loop.
    while (start <= text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        start = end + 1;
        const auto first = line.find_first_not_of(" \t\r");
        if (first == std::string::npos) continue;
        line = line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
        Line entry;
        const auto space = line.find(' ');
        // The first word must be digits and dots only, followed by a single capital letter between
        // spaces. "0.12.345 E failed to load" is an error entry with the text "failed to load";
        // "12 files read" has no such prefix and stays whole.
        if (space != std::string::npos && space > 0 && line.find_first_not_of("0123456789.") == space &&
            line.size() > space + 2 && std::isupper(static_cast<unsigned char>(line[space + 1])) &&
            line[space + 2] == ' ') {
            entry.error = line[space + 1] == 'E';
            line = line.substr(space + 3);
        }
        entry.text = std::move(line);
        if (!entry.text.empty()) lines.push_back(std::move(entry));
    }
    if (lines.empty()) return {};

    auto tells = [](const Line& line) {
        // The level decides by itself; the words below serve lines logged at another level or with
        // no prefix at all.
        if (line.error) return true;
        std::string lower = line.text;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return std::tolower(c); });
        return lower.find("error") != std::string::npos || lower.find("failed") != std::string::npos ||
               lower.find("cannot") != std::string::npos;
    };
    // Fitting the model to the memory loads it once ahead and reports that load's failure in
    // general words; the cause follows.
    auto general = [](const Line& line) { return line.text.find("fit params") != std::string::npos; };
    // Order of choice: the first telling line that is not general, then the first telling line of
    // either sort, then simply the last line.
    auto told = std::find_if(lines.begin(), lines.end(), [&](const Line& l) { return tells(l) && !general(l); });
    if (told == lines.end()) told = std::find_if(lines.begin(), lines.end(), tells);
    std::string reason = told != lines.end() ? told->text : lines.back().text;

    // At most 300 bytes, cut before a character, not inside one.
    constexpr std::size_t limit = 300;
    if (reason.size() > limit) {
        // Bytes of the form 10xxxxxx continue a UTF-8 character. If a three-byte character starts
        // at byte 299, byte 300 is such a byte, so the cut moves back to 299 and drops the
        // character whole.
        std::size_t cut = limit;
        while (cut > 0 && (static_cast<unsigned char>(reason[cut]) & 0xC0) == 0x80) --cut;
        reason = reason.substr(0, cut) + "…";
    }
    return reason;
}

int BuiltInRuntime::serverThreads() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // The affinity mask counts the processors this process may use: pinned to 4 of 16, it gives 4.
    // If the call fails, the machine's count is used; that may be 0, which the clamp raises to 1.
    int processors = sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed) : 0;
    if (processors <= 0) processors = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(processors, 1, mostServerThreads);
}

int BuiltInRuntime::availablePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) throw RuntimeError::failed();
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the kernel pick a free port, and getsockname() then tells which one.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        throw RuntimeError::failed();
    }
    ::close(fd);
    // The socket is closed by now, so the port was free but is not reserved. Another program can
    // take it before the server binds it; ready() detects that and the callers try another port.
    // The number is stored in network byte order, hence ntohs().
    return ntohs(address.sin_port);
}

// ---- State

std::optional<BuiltInModel> BuiltInRuntime::loaded() const {
    // The accessors return copies made under the lock, since another thread may change the members
    // right afterwards.
    std::lock_guard lock(mutex_);
    return loaded_;
}

std::optional<std::string> BuiltInRuntime::base() const {
    std::lock_guard lock(mutex_);
    return base_;
}

std::string BuiltInRuntime::key() const {
    std::lock_guard lock(mutex_);
    return key_;
}

void BuiltInRuntime::whenServerEnds(std::function<void(const BuiltInModel&)> listener) {
    // There is one listener, and a new one replaces it. It hears only of an installed server that
    // ended by itself; stop() and replace() take the process out of process_ first, so ended()
    // ignores it.
    std::lock_guard lock(mutex_);
    endedListener_ = std::move(listener);
}

// While start() is waiting for its server this already gives that child's process, though base()
// and loaded() stay empty until installLocked().
std::optional<pid_t> BuiltInRuntime::hostProcessID() const {
    std::lock_guard lock(mutex_);
    if (!process_) return std::nullopt;
    return process_->pid();
}

bool BuiltInRuntime::runs(const BuiltInModel& model) const {
    std::lock_guard lock(mutex_);
    return runsLocked(model);
}

// Call with mutex_ held. A child that is still getting ready does not count, because loaded_ is
// set only on installation. The same id with a different engineKey() does not count either, so
// start() launches again.
bool BuiltInRuntime::runsLocked(const BuiltInModel& model) const {
    return process_ && process_->isRunning() && loaded_ && loaded_->id == model.id &&
           loaded_->engineKey() == model.engineKey();
}

void BuiltInRuntime::answersInline(bool answers) {
    std::lock_guard lock(mutex_);
    // Takes effect at the next launch: a running server keeps the arguments it was started with.
    answersInline_ = answers;
}

bool BuiltInRuntime::drafts() const {
    std::lock_guard lock(mutex_);
    return !answersInline_;
}

// Call with mutex_ held. base_ is what tells an installed server from one that start() is still
// waiting for.
bool BuiltInRuntime::runningLocked() const { return process_ && process_->isRunning() && base_; }

std::optional<BuiltInRuntime::Serving> BuiltInRuntime::serving() const {
    std::lock_guard lock(mutex_);
    if (!runningLocked()) return std::nullopt;
    // One locked copy keeps address, key and model together. A request that is already under way
    // keeps using them even if the server is replaced, and then fails at the old address instead
    // of mixing the two.
    return Serving{*base_, key_, loaded_};
}

// ---- Children

void BuiltInRuntime::end(const std::shared_ptr<HostProcess>& process, int, const fs::path& socket) {
    // A port's check stays: a request still on its way to a gone server must find it refused
    // once another program takes the port.
    if (!process) return;
    process->closeInput();
    process->terminate();
    // The server leaves its socket behind; nobody else could use it, but it is ours to tidy.
    if (!socket.empty()) ::unlink(socket.c_str());
}

// Call without mutex_, since drafts() locks it. Reading large files can take long, which is why
// callers check generation_ again afterwards.
void BuiltInRuntime::verify(const BuiltInModel& model, std::stop_token stop) const {
    std::vector<BuiltInModel> files = model.files();
    if (model.instructionsID)
        std::erase_if(files, [&](const BuiltInModel& file) { return file.id == *model.instructionsID; });
    // A server without drafting never reads the draft model.
    if (model.draftID && !drafts())
        std::erase_if(files, [&](const BuiltInModel& file) { return file.id == *model.draftID; });
    for (const BuiltInModel& file : files) {
        const fs::path path = ModelFiles::url(file, ModelFiles::hub());
        if (file.isLocalFile()) {
            // A file of the user's own has no digest to check; it must still be the file chosen.
            if (ModelFiles::byteCount(path) != file.bytes)
                throw std::runtime_error("The model file " + file.file + " is gone or has changed. Choose it again.");
            continue;
        }
        ModelFiles::verifyOnce(path, file.bytes, file.sha256, stamps_, stop);
    }
    // A stop that arrives during the last file still ends the start here, before a process is
    // launched.
    if (stop.stop_requested()) throw cancelled();
}

// Leaves the runtime's state alone: the child belongs to the caller, who must either install it or
// end() it. Call without mutex_, since drafts() locks it.
BuiltInRuntime::Child BuiltInRuntime::launch(const BuiltInModel& model, bool onPort) const {
    const std::optional<fs::path> host = host_ ? host_() : std::nullopt;
    std::error_code error;
    if (!host || !fs::is_regular_file(*host, error) || ::access(host->c_str(), X_OK) != 0)
        throw RuntimeError::missing();

    // Shared by all runtimes in this process. With the process id it gives each launch its own
    // name, such as "server-4711-1.sock" and then "server-4711-2.sock"; replace() needs that
    // because two servers run side by side.
    static std::atomic<unsigned> launches{0};
    Child child;
    // Two UUIDs make a fresh key of 72 characters for each launch.
    child.key = uuidText() + uuidText();
    const std::optional<fs::path> folder =
        onPort ? std::nullopt : seams_.socketFolder ? seams_.socketFolder() : socketFolder();
    if (folder) {
        const fs::path socket = *folder / ("server-" + std::to_string(::getpid()) + "-" +
                                           std::to_string(launches.fetch_add(1) + 1) + ".sock");
        // The server takes a comma as a separator of several addresses.
        if (socket.string().size() <= socketPathLimit && socket.string().find(',') == std::string::npos) {
            child.socket = socket;
            ::unlink(socket.c_str());  // left by a copy of ours that was killed
        }
    }
    const int threads = seams_.threads.value_or(serverThreads());
    std::vector<std::string> arguments;
    if (!child.socket.empty()) {
        child.base = LocalServerRoutes::unixSocketBase(child.socket);
        arguments = model.serverArguments(child.socket, threads, {}, ModelFiles::hub(), drafts());
    } else {
        // A port other than 0 marks a child on loopback TCP; with a socket it stays 0. The log,
        // ready() and the retry rules rely on this.
        child.port = seams_.port ? seams_.port() : availablePort();
        child.base = "http://127.0.0.1:" + std::to_string(child.port);
        arguments = model.serverArguments(child.port, threads, {}, ModelFiles::hub(), drafts());
    }
    // The key goes through the environment only, never on the command line.
    HostProcess::Environment environment{{"PATH", "/usr/bin:/bin"}, {"LLAMA_API_KEY", child.key}};
    try {
        child.process = HostProcess::launch(host->string(), arguments, environment);
    } catch (...) {
        // Entry 1 is the key, so the order of the list above matters. This copy is wiped on
        // failure as well as on success; child.key remains for the requests.
        LocalServerRoutes::wipe(environment[1].second);
        throw;
    }
    LocalServerRoutes::wipe(environment[1].second);
    if (child.port != 0) {
        Log::info("MODEL", "Started the model server for " + model.id + " on port " + std::to_string(child.port));
    } else {
        Log::info("MODEL", "Started the model server for " + model.id + " on " + child.socket.string());
    }
    return child;
}

// Returns once the server is healthy, shown to be ours and, for a writing model, has answered a
// trial request. NotBound means a new launch may help; other exceptions end the attempt. It does
// not end the child, which is left to the caller, and needs mutex_ free because `owned` takes it.
void BuiltInRuntime::ready(const Child& child, const BuiltInModel& model, const std::function<bool()>& owned,
                           std::stop_token stop) const {
    const int tries = model.purpose == BuiltInModel::Purpose::tool ? toolReadyTries : readyTries;
    const HTTPSession session = loopbackSession(healthTimeout);
    auto http = Platform::http();

    HTTPRequest health;
    // The health request carries no key, as it is not yet known who will answer.
    health.method = "GET";
    health.url = join(child.base, "health");
    health.timeout = healthTimeout;

    // A server that ended by itself: its host reported the server's last lines; they say why.
    auto endedError = [&] {
        // The log gets the whole output and the error a single line of it, both with the key
        // blotted out. Status 127 is reported as a missing engine, other endings as a failed
        // start.
        const std::string output = child.process->errorOutput();
        const std::string shown = blotted(output, child.key);
        const auto code = child.process->exitCode();
        Log::warning("MODEL", "The model server for " + model.id + " ended" +
                                  (code ? " with status " + std::to_string(*code) : std::string(" by a signal")) +
                                  (shown.empty() ? std::string(".") : ":\n" + shown));
        std::string reason = reasonIn(output, child.key);
        return code == 127 ? RuntimeError::missing(std::move(reason)) : RuntimeError::failed(std::move(reason));
    };
    // A port another program took before the server could bind it is tried again elsewhere; a
    // server that cannot listen on a socket (an older build) is tried again on a port.
    auto failEnded = [&]() {
        if (child.process->errorOutput().find("couldn't bind") != std::string::npos) {
            if (child.port != 0)
                Log::warning("MODEL", "Port " + std::to_string(child.port) +
                                          " is held by another program; the model server starts on another port.");
            else
                Log::warning("MODEL", "The model server could not listen on " + child.socket.string() +
                                          "; it starts on a loopback port.");
            // True when the child was on a socket; the callers then launch on a port from there
            // on.
            throw NotBound{child.port == 0};
        }
        throw endedError();
    };

    for (int attempt = 1;; ++attempt) {
        if (stop.stop_requested()) throw cancelled();
        if (!owned()) throw RuntimeError::failed();
        // Checked before each health request, so a server that ended is reported with its own
        // reason instead of using up the remaining tries.
        if (!child.process->isRunning()) failEnded();

        bool healthy = false;
        try {
            // Only status 200 counts. Until the server listens the request throws, which simply
            // means "not yet" unless a stop was asked for.
            healthy = http->data(health, session, stop).response.status == 200;
        } catch (const std::exception&) {
            if (stop.stop_requested()) throw cancelled();
        }
        if (!healthy) {
            if (!seams_.clock->sleepFor(duration(readyPause), stop)) throw cancelled();
            if (attempt >= tries) {
                // The server may have ended during the last pause; its own reason then goes before
                // the general failure.
                if (!child.process->isRunning()) failEnded();
                throw RuntimeError::failed();
            }
            continue;
        }

        // Something answers: before the key goes out, make sure it is our server and not a
        // process that took the port after we found it free.
        if (child.port != 0 && !ServerListener::ownedBy(child.port, child.process->pid())) {
            Log::warning("MODEL", "Port " + std::to_string(child.port) +
                                      " is held by another program; the model server starts on another port.");
            // False because the port was at fault, not a socket: the next launch just picks
            // another port.
            throw NotBound{false};
        }
        // From here on every request to the port asks first whether our server still holds it.
        if (child.port != 0)
            LocalServerRoutes::guardPort(child.port, [port = child.port, pid = child.process->pid()] {
                return ServerListener::ownedBy(port, pid);
            });
        if (!child.socket.empty()) {
            struct stat info {};
            // lstat() does not follow a symbolic link, so a link to some other socket is refused.
            // The entry must be a socket owned by the user this process runs as.
            if (::lstat(child.socket.c_str(), &info) != 0 || !S_ISSOCK(info.st_mode) || info.st_uid != ::geteuid()) {
                Log::warning("MODEL", "The model server's socket " + child.socket.string() + " is not ours.");
                throw RuntimeError::failed();
            }
        }

        // The trial completion shows that the model can generate before the server is put into
        // use. An empty answer is good enough, since the server did respond; other errors make the
        // start fail.
        if (model.purpose == BuiltInModel::Purpose::writing) {
            try {
                BuiltInRequest::complete(child.base, child.key,
                                         CompletionRequest{.context = TextContext("Thank you for", "", "", ""),
                                                           .remaining = 30},
                                         true, 1.0, std::nullopt, false, true, true,
                                         StreamingCompletionClient::local(), stop);
            } catch (const InferenceError& error) {
                if (error.kind() != InferenceError::Kind::empty) throw;
            }
        }
        // The trial may have taken a while, so the three checks from the top of the loop are
        // repeated before success is reported.
        if (stop.stop_requested()) throw cancelled();
        if (!owned()) throw RuntimeError::failed();
        if (!child.process->isRunning()) failEnded();
        return;
    }
}

// ---- Start, replace, stop

std::shared_ptr<HostProcess> BuiltInRuntime::stopLocked() {
    // Raised even when no process is running: a start() or replace() still checking files compares
    // its saved number and gives up. Call with mutex_ held.
    ++generation_;
    end(process_, port_, socket_);
    // Handed to the caller so that the last reference can be released after mutex_ is unlocked,
    // not in here.
    std::shared_ptr<HostProcess> dropped = std::exchange(process_, nullptr);
    port_ = 0;
    socket_.clear();
    base_.reset();
    LocalServerRoutes::wipe(key_);
    loaded_.reset();
    return dropped;
}

void BuiltInRuntime::stop() {
    // Locals are destroyed in reverse order, so it has to be declared before the lock.
    std::shared_ptr<HostProcess> dropped;  // dropped after the lock is released
    std::lock_guard lock(mutex_);
    dropped = stopLocked();
}

void BuiltInRuntime::installLocked(const Child& child, const BuiltInModel& model) {
    // Call with mutex_ held, after ready() has succeeded. The key is copied because the child
    // wipes its own. generation_ stays as it is, so a second replace() in progress is not called
    // off and swaps again when its server is ready.
    process_ = child.process;
    port_ = child.port;
    socket_ = child.socket;
    key_ = child.key;
    base_ = child.base;
    loaded_ = model;
    // Noticed the moment the host ends (it ends right after its server), not at the next request.
    const HostProcess* watched = child.process.get();
    // The raw pointer serves only for comparison in ended(). Holding a shared_ptr in the process's
    // own callback would make the process keep itself alive.
    child.process->whenEnded([this, watched] { ended(watched); });
}

void BuiltInRuntime::ended(const HostProcess* process) {
    std::shared_ptr<HostProcess> dropped;
    std::optional<BuiltInModel> model;
    std::function<void(const BuiltInModel&)> listener;
    {
        std::lock_guard lock(mutex_);
        // A late notice from an old process must not stop its successor.
        if (process_.get() != process) return;  // replaced or stopped meanwhile
        // Output, model and listener are read before stopLocked(), which wipes the key and clears
        // the rest.
        const std::string output = blotted(process_->errorOutput(), key_);
        Log::warning("MODEL", "The model server for " + (loaded_ ? loaded_->id : std::string("a model")) +
                                  " ended by itself" + (output.empty() ? std::string(".") : ":\n" + output));
        model = loaded_;
        listener = endedListener_;
        dropped = stopLocked();
    }
    // Called after the lock is released, so the listener may use methods that take mutex_.
    if (model && listener) listener(*model);
}

// Ends a different running server before anything else, so two models are not in memory together;
// the price is that nothing is served until the new one is ready. If the same model already runs,
// it is left alone.
void BuiltInRuntime::start(const BuiltInModel& model, std::stop_token stop) {
    if (stop.stop_requested()) throw cancelled();
    int64_t generation = 0;
    {
        std::shared_ptr<HostProcess> dropped;
        std::lock_guard lock(mutex_);
        if (runsLocked(model)) return;
        dropped = stopLocked();
        // Read under the same lock as the stop, so a later difference can only come from somebody
        // else's call.
        generation = generation_;
    }

    verify(model, stop);

    bool onPort = false;
    for (int attempt = 1;; ++attempt) {
        // A stop() or another start while the files were verified takes over: launch nothing.
        {
            std::lock_guard lock(mutex_);
            if (generation_ != generation) throw cancelled();
        }
        Child child = launch(model, onPort);
        {
            std::lock_guard lock(mutex_);
            // A stop() during the launch could not see this child, as it was not in process_ yet,
            // so it must be ended here.
            if (generation_ != generation) {
                end(child);
                throw cancelled();
            }
            // Current while it readies, so that a stop() ends it; served once ready.
            process_ = child.process;
        }

        // False as soon as a stop() or another start or replacement has changed process_; ready()
        // then gives up.
        auto owned = [this, process = child.process] {
            std::lock_guard lock(mutex_);
            return process_ == process;
        };
        auto abandon = [&] {
            end(child);
            std::lock_guard lock(mutex_);
            // Cleared only if it is still this child, because another call may have put its own
            // process there by now.
            if (process_ == child.process) process_.reset();
        };
        try {
            ready(child, model, owned, stop);
        } catch (const NotBound& failure) {
            abandon();
            // At most portTries launches: with a limit of 3, the first two failures try again and
            // the third is final.
            if (attempt >= portTries) throw RuntimeError::failed();
            // Once a socket has failed the flag stays set, so later attempts do not return to
            // sockets.
            onPort = onPort || failure.socket;
            continue;
        } catch (...) {
            abandon();
            throw;
        }

        std::lock_guard lock(mutex_);
        // Covers a stop() that came between the last check in ready() and this lock.
        if (process_ != child.process) {
            end(child);
            throw RuntimeError::failed();
        }
        installLocked(child, model);
        return;
    }
}

// The old server answers requests until the new one is ready, and stays if the new one fails. Both
// are loaded for a while, so this needs memory for two models.
void BuiltInRuntime::replace(const BuiltInModel& model, std::stop_token stop) {
    if (stop.stop_requested()) throw cancelled();
    int64_t generation = 0;
    {
        std::unique_lock lock(mutex_);
        if (!process_ || !process_->isRunning()) {
            // start() takes mutex_ itself, so it must be released first.
            lock.unlock();
            start(model, stop);
            return;
        }
        if (runsLocked(model)) return;
        generation = generation_;
    }

    verify(model, stop);
    {
        std::lock_guard lock(mutex_);
        if (generation_ != generation) throw cancelled();
    }

    bool onPort = false;
    for (int attempt = 1;; ++attempt) {
        Child child = launch(model, onPort);
        // Here it is the old server that is watched: if it is stopped or ends by itself, the
        // replacement is given up too.
        auto owned = [this, generation] {
            std::lock_guard lock(mutex_);
            return generation_ == generation && process_ && process_->isRunning();
        };
        try {
            ready(child, model, owned, stop);
        } catch (const NotBound& failure) {
            // process_ still holds the old server, so ending the child is all the cleaning up
            // there is.
            end(child);
            if (attempt >= portTries) throw RuntimeError::failed();
            onPort = onPort || failure.socket;
            continue;
        } catch (...) {
            end(child);
            throw;
        }

        std::shared_ptr<HostProcess> old;
        int oldPort = 0;
        fs::path oldSocket;
        {
            std::lock_guard lock(mutex_);
            if (generation_ != generation || !process_ || !process_->isRunning()) {
                end(child);
                throw cancelled();
            }
            // The old process, port and socket are saved before installLocked() overwrites them.
            old = std::exchange(process_, nullptr);
            oldPort = port_;
            oldSocket = socket_;
            installLocked(child, model);
        }
        // Ended only after the new server is installed, so there is no gap in service, and the old
        // one's ended() finds another process in process_ and tells the listener nothing.
        end(old, oldPort, oldSocket);
        return;
    }
}

// ---- Requests

std::string BuiltInRuntime::completion(const CompletionRequest& request, std::stop_token stop) {
    const auto server = serving();
    if (!server) throw RuntimeError::failed();
    // A snapshot without a model falls back to chat suggestions, a guidance of 1.0 and no field
    // turn.
    const bool chatSuggestions = server->model ? server->model->chatSuggestions : true;
    const double guidance = server->model ? server->model->fieldGuidance : 1.0;
    const std::optional<FieldTurn> turn = server->model ? server->model->fieldTurn : std::nullopt;
    return BuiltInRequest::complete(server->base, server->key, request, chatSuggestions, guidance, turn, false, true,
                                    true, StreamingCompletionClient::local(), std::move(stop));
}

std::string BuiltInRuntime::transform(std::string_view instruction, std::string_view text,
                                      const std::vector<BuiltInRequest::Shot>& examples, int maxTokens,
                                      double remainingSeconds, std::stop_token stop) {
    const auto server = serving();
    if (!server) throw RuntimeError::failed();
    const json body = BuiltInRequest::transformBody(instruction, text, examples, maxTokens,
                                                    server->model ? &*server->model : nullptr, true);
    // With no time left the request still goes out, with the shortest limit.
    const double seconds = std::max(remainingSeconds, 0.01);
    const HTTPRequest request = post(server->base, chatPath, server->key, body, seconds);
    return StreamingCompletionClient::local().rawText(request, StreamFormat::chat, seconds, transformLimit,
                                                      std::move(stop));
}

// Has the server read the prompt ahead of the real request. It is only a help: it reports no
// failure, does nothing unless a writing model is being served, and returns when its requests have
// finished.
void BuiltInRuntime::warm(const CompletionRequest& request, std::stop_token stop) {
    try {
        const CompletionPrompt prompt = request.prompt();
        const auto server = serving();
        const bool chatSuggestions = server && server->model ? server->model->chatSuggestions : true;
        const bool raw = BuiltInRequest::continues(request.context, chatSuggestions, request.directive);
        if (!server || !server->model || server->model->purpose != BuiltInModel::Purpose::writing) return;
        const BuiltInModel& model = *server->model;

        std::vector<json> bodies;
        if (raw) {
            json main = BuiltInRequest::continuation(prompt, false, "", model.fieldTurn);
            // One token is the least to ask for, so nearly all the work goes into reading the
            // prompt. The two endpoints name this limit differently, hence "max_tokens" in the
            // chat body.
            main["n_predict"] = 1;
            bodies.push_back(std::move(main));
            if (auto plain = BuiltInRequest::plainReadingWarm(prompt, model.fieldGuidance))
                bodies.push_back(std::move(*plain));
        } else {
            json main = BuiltInRequest::body(prompt, true, false, "");
            main["max_tokens"] = 1;
            bodies.push_back(std::move(main));
        }

        const HTTPSession session = loopbackSession(warmTimeout);
        auto http = Platform::http();
        std::vector<std::jthread> requests;
        // One or two requests, each on its own thread so that they run side by side.
        for (const json& body : bodies) {
            HTTPRequest request = post(server->base, raw ? completionPath : chatPath, server->key, body, warmTimeout);
            requests.push_back(startChild([http, session, request = std::move(request), stop](std::stop_token own) {
                nameThisThread("model request");
                // Joins two ways to stop, the caller's token and the thread's own. The source is
                // declared before the callbacks that refer to it, so it outlives them.
                std::stop_source either;
                std::stop_callback outer(stop, [&] { either.request_stop(); });
                std::stop_callback inner(own, [&] { either.request_stop(); });
                try {
                    http->data(request, session, either.get_token());
                } catch (...) {
                }
            }));
        }
        // Joined here, not by the destructor, which would cancel the requests first.
        for (auto& thread : requests) thread.join();
    } catch (...) {
    }
}

}  // namespace moxel
