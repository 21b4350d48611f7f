// How requests find a local model server: a socket address in the URL, and the check of a
// loopback port before every request to it.
#include <gtest/gtest.h>

#include "Platform/HTTPStreaming.h"
#include "Platform/LocalServerRoutes.h"
#include "Platform/Platform.h"
#include "support/LoopbackServer.h"

namespace moxel::test {
namespace {

namespace Routes = LocalServerRoutes;

TEST(LocalServerRoutes, SocketAddressesRoundTrip) {
    struct Case {
        std::string socket;
        std::string path;
    };
    for (const Case& c : {Case{"/run/user/1000/ambermoxel/server-12-1.sock", "/health"},
                          Case{"/tmp/a b%c:d?e#f/s.sock", "/v1/chat/completions"},
                          Case{"/x.sock", ""}}) {
        SCOPED_TRACE(c.socket);
        const std::string base = Routes::unixSocketBase(c.socket);
        EXPECT_EQ(base.find('/', std::string("http+unix://").size()), std::string::npos);
        const auto parsed = Routes::unixSocketURL(base + c.path);
        ASSERT_TRUE(parsed);
        EXPECT_EQ(parsed->socket, c.socket);
        EXPECT_EQ(parsed->url, "http://localhost" + (c.path.empty() ? std::string("/") : c.path));
    }
    for (const char* bad : {"http://127.0.0.1:80/health", "http+unix://relative.sock/health",
                            "http+unix://%2Fa%2/health", "http+unix://%2Fa%00b/health", "http+unix:///health"})
        EXPECT_FALSE(Routes::unixSocketURL(bad)) << bad;
}

// A guarded port whose check fails gets nothing, through the real transport; other ports and
// addresses are not asked about.
TEST(LocalServerRoutes, AGuardedPortIsAskedBeforeEveryRequest) {
    LoopbackServer server;
    server.otherwise([](const RecordedRequest&) { return Reply::json(200, "{}"); });
    bool ours = true;
    int asked = 0;
    Routes::guardPort(server.port(), [&] {
        ++asked;
        return ours;
    });
    HTTPRequest request;
    request.url = "http://127.0.0.1:" + std::to_string(server.port()) + "/health";
    request.setHeader("Authorization", "Bearer secret-key");
    EXPECT_EQ(Platform::http()->data(request, HTTPSession{}).response.status, 200);
    ours = false;
    try {
        Platform::http()->data(request, HTTPSession{});
        ADD_FAILURE() << "sent";
    } catch (const HTTPError& error) {
        EXPECT_EQ(error.kind(), HTTPError::Kind::cannotConnect);
    }
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(server.requestCount(), 1u);
    EXPECT_TRUE(Routes::allowed("http://127.0.0.1:" + std::to_string(server.port() + 1) + "/health"));
    EXPECT_TRUE(Routes::allowed("https://example.org/"));
    Routes::guardPort(server.port(), [] { return true; });
}

// Every spelling of this computer and of the port reaches the guard; addresses elsewhere, and
// other ports, do not.
TEST(LocalServerRoutes, EverySpellingOfAGuardedPortIsAsked) {
    const int port = 47213;
    int asked = 0;
    Routes::guardPort(port, [&] {
        ++asked;
        return false;
    });
    const std::string p = std::to_string(port);
    const std::vector<std::string> guarded = {
        "http://127.0.0.1:" + p + "/health",
        "http://127.0.0.1:" + p,
        "http://127.0.0.1:" + p + "?slots",
        "http://127.0.0.1:" + p + "#x",
        "HTTP://127.0.0.1:" + p + "/health",
        "https://127.0.0.1:" + p + "/health",
        "http://localhost:" + p + "/health",
        "http://LocalHost.:" + p + "/health",
        "http://api.localhost:" + p + "/health",
        "http://127.1:" + p + "/health",
        "http://127.0.0.2:" + p + "/health",
        "http://0x7f000001:" + p + "/health",
        "http://2130706433:" + p + "/health",
        "http://0.0.0.0:" + p + "/health",
        "http://[::1]:" + p + "/health",
        "http://[::ffff:127.0.0.1]:" + p + "/health",
        "http://user:secret@127.0.0.1:" + p + "/health",
        "http://%31%32%37.0.0.1:" + p + "/health",
        "http://127.0.0.1:000" + p + "/health",
    };
    for (const auto& url : guarded) {
        const int before = asked;
        EXPECT_FALSE(Routes::allowed(url)) << url;
        EXPECT_EQ(asked, before + 1) << url;
    }
    const std::vector<std::string> elsewhere = {
        "http://127.0.0.1:" + std::to_string(port + 1) + "/health",
        "http://127.0.0.1/health",
        "http://example.org:" + p + "/health",
        "http://127.0.0.1:" + p + "@example.org/health",
        "http://128.0.0.1:" + p + "/health",
        "http+unix://%2Frun%2Fs.sock/health",
        "ftp://127.0.0.1:" + p + "/",
    };
    for (const auto& url : elsewhere) EXPECT_TRUE(Routes::allowed(url)) << url;
    EXPECT_EQ(asked, int(guarded.size()));
    // A port on this computer that does not read as one is refused without asking.
    for (const char* url : {"http://127.0.0.1:99999999/health", "http://localhost:80a/health", "http://[::1]x/"})
        EXPECT_FALSE(Routes::allowed(url)) << url;
    Routes::guardPort(port, [] { return true; });
}

}  // namespace
}  // namespace moxel::test
