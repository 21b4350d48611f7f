// Where the built-in model server can be reached, and what happens when it dies: another local
// user never gets the key or the text, and the runtime notices the death at once.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <functional>
#include <cstdlib>
#include <fstream>
#include <future>
#include <sstream>
#include <thread>

#include "HostFixture.h"
#include "Platform/HTTPStreaming.h"
#include "Platform/LocalServerRoutes.h"
#include "Platform/Platform.h"
#include "Runtime/BuiltInRuntime.h"
#include "Runtime/ServerListener.h"
#include "SecondUser.h"

using nlohmann::json;
using namespace std::chrono_literals;

namespace moxel::test {
namespace {

using Purpose = BuiltInModel::Purpose;
using RuntimeError = BuiltInRuntime::RuntimeError;

bool eventually(const std::function<bool()>& check, std::chrono::seconds limit = 30s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!check()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(10ms);
    }
    return true;
}

// Sets an environment variable for one test.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const std::optional<std::string>& value) : name_(name) {
        if (const char* old = std::getenv(name)) old_ = old;
        if (value) ::setenv(name, value->c_str(), 1);
        else ::unsetenv(name);
    }
    ~ScopedVariable() {
        if (old_) ::setenv(name_, old_->c_str(), 1);
        else ::unsetenv(name_);
    }

private:
    const char* name_;
    std::optional<std::string> old_;
};

std::string readWhole(const std::filesystem::path& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A request as one already on its way when the server went: the old address and key, the text.
HTTPRequest inFlight(const std::string& base, const std::string& key) {
    HTTPRequest request;
    request.method = "POST";
    request.url = base + "/completion";
    request.timeout = 5;
    request.setHeader("Authorization", "Bearer " + key);
    request.body = R"({"prompt":"My bank PIN is 4711 and my sentence goes on"})";
    return request;
}

class ModelServerReach : public ::testing::Test {
protected:
    void SetUp() override {
        writing = installedModel("security-writing", Purpose::writing, "writing weights");
        tool = installedModel("security-tool", Purpose::tool, "tool weights");
        std::string pattern = (std::filesystem::temp_directory_path() / "moxel-stamps-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(pattern.data()));
        stamps = pattern;
    }
    void TearDown() override {
        removeModelFile(writing);
        removeModelFile(tool);
        std::error_code error;
        std::filesystem::remove_all(stamps, error);
    }
    std::unique_ptr<BuiltInRuntime> make(const HostFolder& folder, BuiltInRuntime::Seams seams = {}) {
        const std::filesystem::path host = folder.host();
        return std::make_unique<BuiltInRuntime>(stamps, [host] { return std::optional<std::filesystem::path>(host); },
                                                std::move(seams));
    }

    // Seams that put the server's socket in a private folder of the test's own.
    BuiltInRuntime::Seams privateSockets() const {
        const std::filesystem::path sockets = stamps / "sockets";
        std::filesystem::create_directories(sockets);
        std::filesystem::permissions(sockets, std::filesystem::perms::owner_all);
        BuiltInRuntime::Seams seams;
        seams.socketFolder = [sockets] { return std::optional<std::filesystem::path>(sockets); };
        return seams;
    }

    BuiltInModel writing, tool;
    std::filesystem::path stamps;
};

// The socket lies in a folder of the user's own with mode 0700 under a private runtime folder,
// else under the cache folder; the command line names no port; another user can neither bind
// a socket there nor connect to the server.
TEST_F(ModelServerReach, TheServerListensWhereNoOtherUserReaches) {
    SharedFolder runtimeFolder(0700);
    SharedFolder worldWritable(01777);
    SharedFolder cache(0755);
    ScopedVariable cacheHome("XDG_CACHE_HOME", cache.path().string());
    {
        ScopedVariable runtime("XDG_RUNTIME_DIR", worldWritable.path().string());
        EXPECT_EQ(BuiltInRuntime::socketFolder(), cache.path() / "ambermoxel" / "sockets");
        EXPECT_EQ(modeOf(cache.path() / "ambermoxel"), 0700u);
    }
    ScopedVariable runtime("XDG_RUNTIME_DIR", runtimeFolder.path().string());
    ::chmod(runtimeFolder.path().c_str(), 0700);
    const std::filesystem::path sockets = runtimeFolder.path() / "ambermoxel";
    ASSERT_EQ(BuiltInRuntime::socketFolder(), sockets);
    EXPECT_EQ(modeOf(sockets), 0700u);

    HostFolder folder;
    auto runtime_ = make(folder);
    runtime_->start(tool);
    auto server = folder.waitForServer();
    ASSERT_TRUE(server);
    const auto arguments = (*server)["arguments"].get<std::vector<std::string>>();
    EXPECT_EQ(std::count(arguments.begin(), arguments.end(), "--port"), 0);
    const std::filesystem::path socket = (*server)["socket"].get<std::string>();
    EXPECT_EQ(socket.parent_path(), sockets);
    EXPECT_EQ(*runtime_->base(), LocalServerRoutes::unixSocketBase(socket));

    MOXEL_NEEDS_SECOND_USER();
    // The runtime folder is made passable for the second user: only the private folder stops it.
    ::chmod(runtimeFolder.path().c_str(), 0711);
    SecondUser connect({"connectunix", socket.string()});
    EXPECT_FALSE(connect.succeeded()) << connect.ready;
    SecondUser plant({"listenunix", (sockets / "server-1-1.sock").string()});
    EXPECT_FALSE(plant.succeeded()) << plant.ready;
    runtime_->stop();
}

// A server that cannot listen on a socket (an older build) is started again on a loopback port.
TEST_F(ModelServerReach, AServerWithoutSocketsListensOnAPort) {
    HostFolder folder(json{{"noSockets", true}});
    BuiltInRuntime::Seams seams = privateSockets();
    auto runtime = make(folder, seams);
    runtime->start(writing);
    ASSERT_TRUE(runtime->base());
    EXPECT_EQ(runtime->base()->rfind("http://127.0.0.1:", 0), 0u) << *runtime->base();
    EXPECT_EQ(folder.servers().size(), 2u);
    EXPECT_FALSE(runtime->transform("Shorten", "A long sentence.", {}, 20, 30).empty());
    runtime->stop();
}

// The server dies mid-typing: the runtime notices at once, from the host's end, reaps the host,
// tells its listener, and a request already on its way reaches nobody.
TEST_F(ModelServerReach, ADeadServerIsNoticedAtOnceAndLeavesNoZombie) {
    HostFolder folder;
    BuiltInRuntime::Seams seams = privateSockets();
    auto runtime = make(folder, seams);
    std::promise<BuiltInModel> ended;
    runtime->whenServerEnds([&](const BuiltInModel& model) { ended.set_value(model); });
    runtime->start(writing);
    const std::string base = *runtime->base();
    const std::string key = runtime->key();
    const pid_t host = *runtime->hostProcessID();
    auto server = folder.waitForServer();
    ASSERT_TRUE(server);

    ::kill((*server)["pid"].get<pid_t>(), SIGKILL);
    auto told = ended.get_future();
    ASSERT_EQ(told.wait_for(30s), std::future_status::ready);
    EXPECT_EQ(told.get().id, writing.id);
    EXPECT_FALSE(runtime->base());
    EXPECT_FALSE(runtime->hostProcessID());
    EXPECT_EQ(runtime->key(), "");
    // Reaped, not a zombie: the process is gone altogether.
    EXPECT_TRUE(eventually([&] { return ::kill(host, 0) != 0 && errno == ESRCH; }));
    EXPECT_THROW(runtime->completion(CompletionRequest{.context = TextContext("Thank you for", "", "", "")}),
                 RuntimeError);
    EXPECT_THROW(Platform::http()->data(inFlight(base, key), HTTPSession{}), HTTPError);
}

// The port the server was to take is held by another user: the server starts on another port,
// and the squatter gets neither key nor text.
TEST_F(ModelServerReach, ATakenPortIsLeftForAnother) {
    MOXEL_NEEDS_SECOND_USER();
    const int taken = freePort();
    SecondUser squatter({"listen4", std::to_string(taken)});
    ASSERT_TRUE(squatter.succeeded()) << squatter.ready;

    HostFolder folder;
    BuiltInRuntime::Seams seams;
    seams.socketFolder = [] { return std::nullopt; };
    int launches = 0;
    seams.port = [&] { return ++launches == 1 ? taken : BuiltInRuntime::availablePort(); };
    auto runtime = make(folder, seams);
    runtime->start(writing);
    EXPECT_EQ(launches, 2);
    ASSERT_TRUE(runtime->base());
    EXPECT_NE(*runtime->base(), "http://127.0.0.1:" + std::to_string(taken));
    const std::string key = runtime->key();
    runtime->stop();
    const std::string got = squatter.received();
    EXPECT_EQ(got.find(key), std::string::npos);
    EXPECT_EQ(got.find("Bearer"), std::string::npos);
}

// Another user listens at [::]:PORT, IPv6 only, beside the server's 127.0.0.1:PORT: that
// listener never gets a loopback IPv4 connection, and the server is still ours.
TEST_F(ModelServerReach, AnIPv6OnlyNeighbourDoesNotTakeThePort) {
    MOXEL_NEEDS_SECOND_USER();
    HostFolder folder;
    BuiltInRuntime::Seams seams;
    seams.socketFolder = [] { return std::nullopt; };
    const int port = freePort();
    SecondUser neighbour({"listen6only", std::to_string(port)});
    ASSERT_TRUE(neighbour.succeeded()) << neighbour.ready;
    seams.port = [port] { return port; };
    auto runtime = make(folder, seams);
    runtime->start(writing);
    ASSERT_TRUE(runtime->hostProcessID());
    EXPECT_TRUE(ServerListener::ownedBy(port, *runtime->hostProcessID()));
    const std::string key = runtime->key();
    runtime->stop();
    EXPECT_EQ(neighbour.received().find(key), std::string::npos);
}

// On the loopback port (the fallback), the server dies and another user takes its port at once:
// a request still on its way is refused before it sends anything.
TEST_F(ModelServerReach, AGonePortServersRequestsReachNoSquatter) {
    MOXEL_NEEDS_SECOND_USER();
    HostFolder folder;
    BuiltInRuntime::Seams seams;
    seams.socketFolder = [] { return std::nullopt; };
    auto runtime = make(folder, seams);
    std::promise<void> ended;
    runtime->whenServerEnds([&](const BuiltInModel&) { ended.set_value(); });
    runtime->start(writing);
    const std::string base = *runtime->base();
    const std::string key = runtime->key();
    const int port = std::stoi(base.substr(base.rfind(':') + 1));
    auto server = folder.waitForServer();
    ASSERT_TRUE(server);

    ::kill((*server)["pid"].get<pid_t>(), SIGKILL);
    ASSERT_EQ(ended.get_future().wait_for(30s), std::future_status::ready);
    std::unique_ptr<SecondUser> squatter;
    ASSERT_TRUE(eventually([&] {
        squatter = std::make_unique<SecondUser>(std::vector<std::string>{"listen4", std::to_string(port)});
        return squatter->succeeded();
    }));
    try {
        Platform::http()->data(inFlight(base, key), HTTPSession{});
        ADD_FAILURE() << "the request went out";
    } catch (const HTTPError& error) {
        EXPECT_EQ(error.kind(), HTTPError::Kind::cannotConnect);
    }
    const std::string got = squatter->received();
    EXPECT_EQ(got.find(key), std::string::npos);
    EXPECT_EQ(got.find("4711"), std::string::npos);
}

// Neither the host nor the server may leave a core dump, whatever limit the program had.
TEST_F(ModelServerReach, TheServerLeavesNoCoreDump) {
    rlimit before{};
    ASSERT_EQ(::getrlimit(RLIMIT_CORE, &before), 0);
    rlimit raised = before;
    raised.rlim_cur = before.rlim_max == RLIM_INFINITY ? 1 << 20 : before.rlim_max;
    ::setrlimit(RLIMIT_CORE, &raised);
    HostFolder folder;
    BuiltInRuntime::Seams seams = privateSockets();
    auto runtime = make(folder, seams);
    runtime->start(tool);
    ::setrlimit(RLIMIT_CORE, &before);
    auto server = folder.waitForServer();
    ASSERT_TRUE(server);
    for (const pid_t pid : {*runtime->hostProcessID(), (*server)["pid"].get<pid_t>()}) {
        const std::string limits = readWhole("/proc/" + std::to_string(pid) + "/limits");
        const auto line = limits.find("Max core file size");
        ASSERT_NE(line, std::string::npos);
        std::istringstream fields(limits.substr(line + std::string("Max core file size").size()));
        std::string soft, hard;
        fields >> soft >> hard;
        EXPECT_EQ(soft, "0") << pid;
    }
    runtime->stop();
}

}  // namespace
}  // namespace moxel::test
