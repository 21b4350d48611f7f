#include "HostFixture.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "Models/ModelFiles.h"
#include "support/HubStandIn.h"
#include "support/SourceTree.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace moxel::test {

namespace {

// Model files of these tests go to a private hub, also when the program runs outside CTest.
const bool privateHub = ::setenv("MOXEL_UNDER_TESTS", "1", 0) == 0;

// Bounded polls for events (a process ending, a file appearing): short steps, a generous cap.
constexpr auto pollStep = std::chrono::milliseconds(5);
// 6000 steps of 5 ms make about 30 seconds at the least before a wait gives up.
constexpr int pollSteps = 6000;

// A file that cannot be opened reads as empty text. requests() relies on this before the first
// request, and processGone() for a process that no longer exists.
std::string readWhole(const fs::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}


}  // namespace

HostFolder::HostFolder(const json& config, bool withServer) {
    std::string pattern = (fs::temp_directory_path() / "moxel-host-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("no temporary folder");
    path_ = pattern;
    // A copy, not a link: the host finds the server beside its own real location.
    fs::copy_file(MOXEL_MODEL_HOST_PATH, host());
    // A link will do here, as only the host looks for a neighbour by its own location. Without it
    // the host finds no server to run.
    if (withServer) fs::create_symlink(MOXEL_STANDIN_SERVER_PATH, server());
    configure(config);
}

HostFolder::~HostFolder() {
    std::error_code error;
    fs::remove_all(path_, error);
}

// Writes a second file and renames it over the old one, so a server starting at that moment reads
// either the old settings or the new, never half of them. The inner block closes the stream first,
// which puts the text on disk before the rename.
void HostFolder::configure(const json& config) const {
    const fs::path temporary = path_ / "standin.json.part";
    {
        std::ofstream out(temporary);
        out << config.dump();
    }
    fs::rename(temporary, path_ / "standin.json");
}

std::vector<json> HostFolder::servers() const {
    std::vector<std::pair<fs::file_time_type, json>> found;
    for (const auto& entry : fs::directory_iterator(path_)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("server-", 0) != 0 || entry.path().extension() != ".json") continue;
        // Parsing without exceptions turns a half-written record into a value that is no object.
        // It is left out now and picked up by a later poll.
        json record = json::parse(readWhole(entry.path()), nullptr, false);
        if (record.is_object()) found.emplace_back(entry.last_write_time(), std::move(record));
    }
    // Directory order means nothing, so the records are put in order of writing, which lets
    // waitForServer() speak of the n-th server.
    std::stable_sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<json> records;
    for (auto& [time, record] : found) records.push_back(std::move(record));
    return records;
}

// Counts from 1 and returns that server's record, or nothing when the time is up.
std::optional<json> HostFolder::waitForServer(std::size_t n) const {
    for (int step = 0; step < pollSteps; ++step) {
        auto records = servers();
        if (records.size() >= n) return records[n - 1];
        std::this_thread::sleep_for(pollStep);
    }
    return std::nullopt;
}

std::vector<json> HostFolder::requests() const {
    std::vector<json> lines;
    std::istringstream text(readWhole(path_ / "requests.jsonl"));
    std::string line;
    while (std::getline(text, line)) {
        json parsed = json::parse(line, nullptr, false);
        // A last line that is still being written does not parse and is skipped.
        if (parsed.is_object()) lines.push_back(std::move(parsed));
    }
    return lines;
}

bool processGone(pid_t pid) {
    const std::string stat = readWhole("/proc/" + std::to_string(pid) + "/stat");
    if (stat.empty()) return true;
    // The state follows the process name, which stands in brackets and may contain brackets or
    // spaces itself, so the last one is searched for. In "42 (a) b) Z 1" that is position 8, and
    // the state is at 10.
    const auto close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size()) return true;
    const char state = stat[close + 2];
    // A zombie has ended and only waits for its parent to collect it, so it counts as gone. A host
    // killed by a test can stay in that state.
    return state == 'Z' || state == 'X';
}

bool waitUntilGone(pid_t pid) {
    for (int step = 0; step < pollSteps; ++step) {
        if (processGone(pid)) return true;
        std::this_thread::sleep_for(pollStep);
    }
    return false;
}

// Collects the child and returns its raw wait status, to be read with WIFEXITED and its like.
// Nothing is returned both when waitpid fails and when the time is up.
std::optional<int> waitForExit(pid_t child) {
    for (int step = 0; step < pollSteps; ++step) {
        int status = 0;
        const pid_t answer = waitpid(child, &status, WNOHANG);
        if (answer == child) return status;
        if (answer < 0) return std::nullopt;
        std::this_thread::sleep_for(pollStep);
    }
    return std::nullopt;
}

// Reads until each write end of the pipe is closed, then closes `fd` itself, so the caller must
// not use it again.
std::string readToEnd(int fd) {
    std::string text;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return text;
}

StartedHost startHost(const HostFolder& folder, const std::vector<std::string>& arguments, HostInput input,
                      const std::vector<std::string>& environment, bool captureErrors) {
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    int errors[2] = {-1, -1};
    if (captureErrors) {
        // Close-on-exec keeps the child from inheriting the pipe's own descriptors; the copy made
        // by dup2 stays open in it. The same holds for the input pipe, where a write end left in
        // the child would keep it from ever seeing the end of its input.
        if (pipe2(errors, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
        posix_spawn_file_actions_adddup2(&actions, errors[1], 2);
    }
    int pipe[2] = {-1, -1};
    switch (input) {
        case HostInput::pipe:
            if (pipe2(pipe, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
            posix_spawn_file_actions_adddup2(&actions, pipe[0], 0);
            break;
        case HostInput::nullDevice:
            posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
            break;
        case HostInput::closed:
            posix_spawn_file_actions_addclose(&actions, 0);
            break;
    }
    std::vector<std::string> texts{folder.host().string()};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers lead into `texts`, so they are taken only once that list is complete; adding to
    // it later could move the strings.
    for (auto& text : texts) argv.push_back(text.data());
    argv.push_back(nullptr);
    std::vector<std::string> environmentTexts = environment;
    std::vector<char*> envp;
    for (auto& text : environmentTexts) envp.push_back(text.data());
    envp.push_back(nullptr);

    StartedHost started;
    const int error = posix_spawn(&started.pid, texts[0].c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    // The child has its own copies by now. If this process kept the write end for errors,
    // readToEnd() on the other end would never finish.
    if (pipe[0] >= 0) ::close(pipe[0]);
    if (errors[1] >= 0) ::close(errors[1]);
    // posix_spawn returns the error number itself and does not report through errno.
    if (error != 0) throw std::runtime_error("the host could not be started");
    // Both descriptors now belong to the caller and are -1 where no pipe was asked for.
    started.input = pipe[1];
    started.errors = errors[0];
    return started;
}

BuiltInModel installedModel(const std::string& id, BuiltInModel::Purpose purpose, const std::string& content) {
    BuiltInModel model;
    model.id = id;
    model.name = id;
    model.repository = "larkspindle/" + id + "-GGUF";
    model.revision = "0123456789abcdef0123456789abcdef01234567";
    model.file = id + ".gguf";
    // Size and digest are worked out from the content written below, so the file passes the
    // runtime's checks unless a test alters one or the other.
    model.bytes = static_cast<int64_t>(content.size());
    model.sha256 = sha256Hex(content);
    model.purpose = purpose;
    const fs::path file = ModelFiles::snapshotPath(model, ModelFiles::hub());
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << content;
    return model;
}

// Removes the model's whole repository folder, not just the one file. A folder that is already
// gone is no error.
void removeModelFile(const BuiltInModel& model) {
    std::error_code error;
    fs::remove_all(ModelFiles::repositoryFolder(model, ModelFiles::hub()), error);
}

}  // namespace moxel::test
