// Plain http is allowed only to this computer, and "this computer" is the whole host of the
// address: a loopback name before a user part ("http://127.0.0.1@other/") or inside a longer
// name is another host. The updater's feed and its redirects against servers on 127.0.0.1 and
// 127.0.0.2, which must never be asked.
#include <gtest/gtest.h>

#include <httplib.h>

#include <atomic>
#include <thread>

#include "Models/BuiltInModel.h"
#include "Updater/Updater.h"

namespace moxel {
namespace {

TEST(LoopbackAddresses, OnlyAWholeLoopbackHostCountsAsThisComputer) {
    struct Case {
        const char* address;
        bool loopback;
    };
    const Case cases[] = {
        {"http://127.0.0.1", true},
        {"http://127.0.0.1:8080/appcast.xml", true},
        {"http://localhost:9/", true},
        {"http://[::1]:80/gw?x=1", true},
        {"http://127.0.0.1?x", true},
        {"http://127.0.0.1@127.0.0.2:18082/appcast.xml", false},
        {"http://127.0.0.1:80@other.example/", false},
        {"http://127.0.0.1.other.example/", false},
        {"http://localhost.other.example:80/", false},
        {"http://127.0.0.10/", false},
        {"http://127.0.0.1:80x/", false},
        {"http://127.0.0.1\\@other.example/", false},
        {"http://other.example/127.0.0.1", false},
        {"https://127.0.0.1/", false},
        {"HTTP://127.0.0.1/", false},
        {"", false},
    };
    for (const Case& c : cases) EXPECT_EQ(ModelGateway::isLoopbackHTTP(c.address), c.loopback) << c.address;
}

// An httplib server on one loopback address that answers every path with `reply` and counts
// the requests.
struct CountingServer {
    httplib::Server server;
    std::thread thread;
    int port = 0;
    std::atomic<int> asked{0};

    explicit CountingServer(const std::string& address) {
        server.Get(".*", [this](const httplib::Request& request, httplib::Response& response) {
            ++asked;
            if (request.path == "/hop") {
                response.status = 302;
                response.set_header("Location", hop);
                return;
            }
            response.set_content("<rss><channel></channel></rss>", "application/xml");
        });
        port = server.bind_to_any_port(address);
        if (port <= 0) return;
        thread = std::thread([this] { server.listen_after_bind(); });
        while (!server.is_running()) std::this_thread::yield();
    }
    ~CountingServer() {
        server.stop();
        if (thread.joinable()) thread.join();
    }
    std::string hop;
};

TEST(LoopbackAddresses, UpdatesGoOverPlainHttpOnlyToThisComputer) {
    CountingServer home("127.0.0.1");
    CountingServer other("127.0.0.2");
    ASSERT_GT(home.port, 0);
    ASSERT_GT(other.port, 0) << "127.0.0.2 cannot be bound here";
    const std::string disguised = "http://127.0.0.1@127.0.0.2:" + std::to_string(other.port) + "/appcast.xml";
    home.hop = disguised;
    const std::string atHome = "http://127.0.0.1:" + std::to_string(home.port);
    struct Case {
        const char* name;
        std::string feed;
        std::optional<std::string> refusal;  // nothing: the feed is read
    };
    const Case cases[] = {
        {"loopback", atHome + "/appcast.xml", std::nullopt},
        {"another host behind a user part", disguised, "Updates come only over https."},
        {"a redirect to it", atHome + "/hop", "The update could not be downloaded."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Updater::Configuration configuration;
        configuration.feedURL = c.feed;
        configuration.currentVersion = "1.0";
        Updater updater(std::move(configuration));
        try {
            EXPECT_EQ(updater.check(), std::nullopt);
            EXPECT_FALSE(c.refusal) << "the feed was read";
        } catch (const UpdateError& error) {
            EXPECT_EQ(std::optional<std::string>(error.what()), c.refusal);
        }
        EXPECT_EQ(other.asked.load(), 0) << "the other host was asked";
    }
    EXPECT_EQ(home.asked.load(), 2);
}

}  // namespace
}  // namespace moxel
