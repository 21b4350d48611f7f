#include "support/AppUnderTest.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "Models/BuiltInModel.h"
#include "Models/ModelFiles.h"
#include "Platform/FilePreferences.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace moxel::test {

namespace {

// Hard link when the file system allows it, else a copy; keeps the executable bits.
bool placeExecutable(const fs::path& from, const fs::path& to) {
    std::error_code error;
    // A hard link shares its content with the source, so nothing may write into a placed file in
    // place. Linking fails across file systems and also when the target already exists; the copy
    // then replaces it.
    fs::create_hard_link(from, to, error);
    if (!error) return true;
    fs::copy_file(from, to, fs::copy_options::overwrite_existing, error);
    if (error) return false;
    fs::permissions(to, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                            fs::perms::others_read | fs::perms::others_exec, error);
    return !error;
}

std::string readWhole(const fs::path& path) {
    // A file that can't be opened reads as an empty string, so callers can't tell it from an empty
    // file.
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

bool writeWhole(const fs::path& path, const std::string& text) {
    // The text goes to a neighbour file that is then renamed over the target, so a reader finds
    // the old file or the new one, not a half-written one. The inner block closes the stream, and
    // so flushes it, before the rename.
    fs::path temporary = path;
    temporary += ".part";
    {
        std::ofstream out(temporary, std::ios::binary);
        if (!(out << text)) return false;
    }
    std::error_code error;
    fs::rename(temporary, path, error);
    return !error;
}

// A loopback port bound but never listened on; its socket, and the port.
std::pair<int, int> closedLoopbackPort() {
    int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // Without a socket the caller gets -1, which the destructor takes as nothing to close, and a
    // fixed port.
    if (fd < 0) return {-1, 9};
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    // The port in the address is still zero, so bind lets the system pick a free one and
    // getsockname reads back which it was.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        ::close(fd);
        return {-1, 9};
    }
    return {fd, ntohs(address.sin_port)};
}

}  // namespace

AppUnderTest::AppUnderTest(AppUnderTestSetup setup) : setup_(std::move(setup)) {
    // mkdtemp replaces the six X in place, hence a string of our own to write into. If it fails,
    // root_ stays empty and prepareFolders() reports that.
    std::string pattern = (fs::temp_directory_path() / "moxel-app-XXXXXX").string();
    if (::mkdtemp(pattern.data())) root_ = pattern;
}

AppUnderTest::~AppUnderTest() {
    // The program has to be gone before its folders are removed, and the port stays held until
    // then so that no other process can take it and start answering.
    if (program_ && program_->running()) program_->stop(SIGKILL, std::chrono::seconds(5));
    program_.reset();
    if (closedPort_ >= 0) ::close(closedPort_);
    std::error_code error;
    // The variable counts as soon as it is set, even to an empty value.
    if (!root_.empty() && !std::getenv("MOXEL_KEEP_APP_FOLDERS")) fs::remove_all(root_, error);
}

fs::path AppUnderTest::preferencesFile() const { return root_ / "config" / "ambermoxel" / "preferences.json"; }
fs::path AppUnderTest::dataFolder() const { return root_ / "data" / "ambermoxel"; }
bool AppUnderTest::underTests() const {
    // An explicit choice wins; otherwise an Ollama source means under tests and the built-in
    // source means not.
    return setup_.underTests.value_or(setup_.source != AppUnderTestSetup::Source::builtIn);
}

// Under tests ModelFiles::hub of the program's process: in its temporary folder, by process id.
fs::path AppUnderTest::hub() const {
    if (!underTests()) return root_ / "hub";
    // Under tests the path is empty until start() has read the process id. With id 4242 it is
    // "tmp/AmberMoxelTests-hub-4242" below root_, which fits the TMPDIR that start() sets.
    return pid_ > 0 ? root_ / "tmp" / ("AmberMoxelTests-hub-" + std::to_string(pid_)) : fs::path();
}
pid_t AppUnderTest::pid() const { return pid_; }

bool AppUnderTest::running() { return program_ && program_->running(); }

std::optional<std::string> AppUnderTest::prepareFolders() {
    if (root_.empty()) return "no temporary folder";
    std::error_code error;
    for (const char* folder : {"home", "config/ambermoxel", "data/ambermoxel", "cache", "bin", "runtime", "tmp", "hub"})
        fs::create_directories(root_ / folder, error);
    // The XDG rules want the runtime folder open to its owner alone.
    fs::permissions(root_ / "runtime", fs::perms::owner_all, error);

    PreferenceTable values = setup_.preferences;
    // emplace keeps a value the test has set, while the assignments below overwrite it. So a test
    // can choose its own "builtInModel", but the source, and for Ollama the address and model,
    // come from the setup's own fields.
    values.emplace("onboardingComplete", true);
    if (setup_.source == AppUnderTestSetup::Source::ollama) {
        values["inferenceSource"] = "ollama";
        values["ollamaAddress"] = setup_.ollamaAddress;
        values["model"] = setup_.ollamaModel;
    } else {
        values["inferenceSource"] = "builtIn";
        values.emplace("builtInModel", std::string(BuiltInModel::defaultWritingID));
    }
    if (!setup_.firstRun && !writeWhole(preferencesFile(), FilePreferences::encode(values)))
        return "the settings file was not written";

    if (!placeExecutable(setup_.program, programFolder() / setup_.program.filename()))
        return "the program could not be placed in " + programFolder().string();
    if (setup_.source == AppUnderTestSetup::Source::builtIn) {
        std::error_code made;
        // hostFolder() is either the program's own folder, which exists by now, or "model-host"
        // beside it, which is made here.
        fs::create_directories(hostFolder(), made);
        if (!placeExecutable(setup_.modelHost, hostFolder() / "moxel-model-host"))
            return "the model host could not be placed";
        if (!placeExecutable(setup_.standInServer, hostFolder() / "llama-server"))
            return "the stand-in model server could not be placed";
        if (!writeWhole(hostFolder() / "standin.json", setup_.standInConfig.dump()))
            return "the stand-in's settings were not written";
    }
    return std::nullopt;
}

// Places the files of the chosen writing model (sparse, of the catalogue's sizes; the model's own
// file begins with the given weights when there are some) in the hub of the program's process,
// with the stamps that spare them a check of their content.
std::optional<std::string> AppUnderTest::placeModel() {
    std::string id = BuiltInModel::defaultWritingID;
    // A "builtInModel" setting that isn't text is passed over and the default model stays.
    if (auto it = setup_.preferences.find("builtInModel"); it != setup_.preferences.end() && it->second.text())
        id = *it->second.text();
    const BuiltInModel* model = nullptr;
    for (const BuiltInModel& row : BuiltInModel::catalog())
        if (row.id == id) model = &row;
    if (!model) return "no catalogue model " + id;
    if (underTests()) return "the stamps of a program under tests lie in a folder of a random name";
    const fs::path hubFolder = hub();
    std::error_code error;
    fs::create_directories(stamps(), error);
    for (const BuiltInModel& file : model->files()) {
        fs::path blob = ModelFiles::blobPath(file, hubFolder);
        fs::path snapshot = ModelFiles::snapshotPath(file, hubFolder);
        fs::create_directories(blob.parent_path(), error);
        fs::create_directories(snapshot.parent_path(), error);
        // copy_file without an overwrite option fails on an existing file, so an old blob has to
        // go first.
        fs::remove(blob, error);
        // A model may need several files; the given weights go only to the one that carries the
        // model's own id, and the others become pure holes.
        if (!setup_.modelWeights.empty() && file.id == model->id) {
            fs::copy_file(setup_.modelWeights, blob, error);
            if (error) return "cannot copy " + setup_.modelWeights.string();
        }
        // There is no O_TRUNC, so weights copied just before survive the open. ftruncate then sets
        // the catalogue's size: 10 MB of weights for a 100 MB file leave a 90 MB hole that takes
        // no disk space.
        int fd = ::open(blob.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
        if (fd < 0) return "cannot make " + blob.string();
        bool sized = ::ftruncate(fd, off_t(file.bytes)) == 0;
        ::close(fd);
        if (!sized) return "cannot size " + blob.string();
        fs::remove(snapshot, error);
        // The link is relative and resolves from the snapshot's own folder, two levels up and into
        // "blobs".
        fs::create_symlink(fs::path("../../blobs") / file.sha256, snapshot, error);
        if (error) return "cannot link " + snapshot.string();
        // The stamp is taken last, when the blob has its final size and the link leads to it.
        auto stamp = ModelFiles::stamp(ModelFiles::url(file, hubFolder));
        if (!stamp || !writeWhole(stamps() / (file.sha256 + ".stamp"), *stamp)) return "cannot stamp " + blob.string();
    }
    return std::nullopt;
}

std::optional<std::string> AppUnderTest::start() {
    if (auto problem = prepareFolders()) return problem;

    SpawnedProgram::Launch launch;
    // The shell tells its process id (which the program keeps through exec) and waits until the
    // model files of that process are in place.
    launch.program = "/bin/sh";
    // After the script, sh takes the next argument as $0 and the rest as "$@". The program's path
    // is $0 and the setup's arguments follow, so names with spaces come through whole.
    launch.arguments = {"-c", "echo \"pid $$\"; read go; exec \"$0\" \"$@\"",
                        (programFolder() / setup_.program.filename()).string()};
    launch.arguments.insert(launch.arguments.end(), setup_.arguments.begin(), setup_.arguments.end());
    // A nullopt removes the variable. HF_HUB_CACHE names the same folder that hub() returns when
    // the program isn't under tests, so placeModel() and the program meet there.
    launch.environment = {
        {"HOME", home().string()},
        {"XDG_CONFIG_HOME", (root_ / "config").string()},
        {"XDG_DATA_HOME", (root_ / "data").string()},
        {"XDG_CACHE_HOME", (root_ / "cache").string()},
        {"XDG_RUNTIME_DIR", (root_ / "runtime").string()},
        {"TMPDIR", (root_ / "tmp").string()},
        {"MOXEL_LOG", "debug"},
        {"QT_QUICK_BACKEND", "software"},
        {"HF_HOME", std::nullopt},
        {"HF_HUB_CACHE", (root_ / "hub").string()},
    };
    if (underTests()) launch.environment["MOXEL_UNDER_TESTS"] = "1";
    else launch.environment["MOXEL_UNDER_TESTS"] = std::nullopt;
    // Nothing the program fetches leaves the machine (the shipped library, the update feed):
    // every outside address goes through a proxy on a loopback port held and never listened on,
    // which refuses at once; the stand-ins on loopback are reached directly.
    auto [fd, port] = closedLoopbackPort();
    // Held for the life of this object: once closed, the port could go to a listener and the proxy
    // address would no longer refuse.
    closedPort_ = fd;
    const std::string nowhere = "http://127.0.0.1:" + std::to_string(port);
    // Both spellings are set because programs differ in which they read; curl, for one, takes
    // http_proxy only in lower case.
    for (const char* name : {"http_proxy", "https_proxy", "all_proxy", "HTTP_PROXY", "HTTPS_PROXY", "ALL_PROXY"})
        launch.environment[name] = nowhere;
    launch.environment["no_proxy"] = "127.0.0.1,localhost,::1";
    launch.environment["NO_PROXY"] = "127.0.0.1,localhost,::1";
    // The order decides who wins: the tests' own MOXEL_LOG replaces "debug", and the setup's
    // variables come last and can replace any of those above, the proxies too.
    if (const char* keep = std::getenv("MOXEL_LOG")) launch.environment["MOXEL_LOG"] = keep;
    for (const auto& [name, value] : setup_.environment) launch.environment[name] = value;
    launch.errorFile = root_ / "program.log";
    program_ = std::make_unique<SpawnedProgram>(launch);
    if (!program_->started()) return "the program did not start";
    auto line = program_->waitForLine("pid ", std::chrono::seconds(10));
    if (!line) return "the program's shell never told its process id";
    // Skips the four characters of "pid ", so "pid 4242" gives 4242. atoi returns 0 when no number
    // follows, which the next line turns into an error.
    pid_ = pid_t(std::atoi(line->c_str() + 4));
    if (pid_ <= 0) return "unreadable process id: " + *line;
    // If this fails, the shell is still waiting at its read and the destructor ends it.
    if (setup_.source == AppUnderTestSetup::Source::builtIn && setup_.placeModelFiles)
        if (auto problem = placeModel()) return problem;
    if (!program_->write("go")) return "the program's shell went away";
    return std::nullopt;
}

std::optional<int> AppUnderTest::stop() {
    if (!program_) return std::nullopt;
    // A signal that comes before the program has set up its handlers ends it on the spot; its
    // single-copy lock is taken after them, so wait for that first.
    const fs::path lock = root_ / "runtime" / "app.ambermoxel.lock";
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    std::error_code error;
    // Ends when the lock appears, the program is gone or 20 seconds have passed. With the wait in
    // stop() below, the whole call can take about 40 seconds.
    while (!fs::exists(lock, error) && program_->running() && std::chrono::steady_clock::now() < limit)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    return program_->stop(SIGTERM, std::chrono::seconds(20));
}

std::string AppUnderTest::errorText() const { return readWhole(root_ / "program.log"); }

std::string AppUnderTest::errorTail(std::size_t lines) const {
    std::string text = errorText();
    // The start of the last `lines` lines (a final line break ends the last line).
    std::size_t end = !text.empty() && text.back() == '\n' ? text.size() - 1 : text.size();
    // Steps back one line break per line. For "a\nb\nc\n" and two lines, end is 5, start moves to
    // 3 and then 1, and the result is "b\nc\n". A text with fewer lines is returned whole.
    std::size_t start = end;
    for (std::size_t n = 0; n < lines && start > 0; ++n) {
        std::size_t at = text.rfind('\n', start - 1);
        if (at == std::string::npos) return text;
        start = at;
    }
    return start < text.size() && text[start] == '\n' ? text.substr(start + 1) : text.substr(start);
}

std::vector<json> AppUnderTest::standInRequests() const {
    std::vector<json> out;
    std::ifstream in(hostFolder() / "requests.jsonl");
    std::string line;
    while (std::getline(in, line)) {
        // With exceptions off, a line that doesn't parse, such as one still being written, is
        // dropped. A missing file gives an empty list.
        json request = json::parse(line, nullptr, false);
        if (!request.is_discarded()) out.push_back(std::move(request));
    }
    return out;
}

std::vector<json> AppUnderTest::standInServers() const {
    std::vector<json> out;
    std::error_code error;
    // Directory order is unspecified, so the records come in no particular order. A missing folder
    // gives no entries instead of an exception.
    for (const auto& entry : fs::directory_iterator(hostFolder(), error)) {
        std::string name = entry.path().filename().string();
        if (name.rfind("server-", 0) != 0 || entry.path().extension() != ".json") continue;
        json record = json::parse(readWhole(entry.path()), nullptr, false);
        if (!record.is_discarded()) out.push_back(std::move(record));
    }
    return out;
}

OllamaStandIn::Responder continuingChat(std::vector<std::string> pieces) {
    return [pieces](const OllamaStandIn::Request& request) {
        // Copied for each request, so that the start inserted for one prompt isn't left in the
        // reply to the next.
        std::vector<std::string> all = pieces;
        std::string start = requiredReplyStart(request.body);
        if (!start.empty()) all.insert(all.begin(), start);
        return OllamaStandIn::chatReply(all)(request);
    };
}

std::unique_ptr<OllamaStandIn> writingOllama(std::vector<std::string> pieces) {
    auto ollama = std::make_unique<OllamaStandIn>();
    ollama->on(OllamaStandIn::tags, OllamaStandIn::models({OllamaStandIn::local("moxel-writer:1b", 1'000'000'000)}));
    ollama->on(OllamaStandIn::chat, continuingChat(pieces));
    // The compatible endpoint sends the pieces as they are, without the start that
    // continuingChat() puts in front.
    ollama->on(OllamaStandIn::compatible, OllamaStandIn::compatibleReply(pieces));
    return ollama;
}

void chooseOllama(Preferences& store, const OllamaStandIn& ollama) {
    store.set(PreferenceValue(std::string("ollama")), "inferenceSource");
    store.set(PreferenceValue(ollama.base()), "ollamaAddress");
    // Has to be the name that writingOllama() lists, or the chosen model would not be among the
    // server's models.
    store.set(PreferenceValue(std::string("moxel-writer:1b")), "model");
}

}  // namespace moxel::test
