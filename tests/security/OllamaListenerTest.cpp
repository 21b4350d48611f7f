// The Ollama source sends text to its loopback port only when the program listening there is the
// user's own (or a system service's): another user listening there while Ollama is not running
// gets nothing.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Completion/CompletionRequest.h"
#include "Platform/LoopbackListeners.h"
#include "Providers/OllamaClient.h"
#include "Providers/OllamaEndpoint.h"
#include "SecondUser.h"

namespace moxel::test {
namespace {

TEST(OllamaListener, TextGoesOnlyToAListenerOfTheUsersOwn) {
    MOXEL_NEEDS_SECOND_USER();
    const int port = freePort();
    SecondUser squatter({"listen4", std::to_string(port)});
    ASSERT_TRUE(squatter.succeeded()) << squatter.ready;
    const OllamaClient client(OllamaEndpoint("http://localhost:" + std::to_string(port)));
    const std::string sentence = "Another user's program is listening on Ollama's port " + std::to_string(port) +
                                 ", so nothing was sent to it. Start Ollama, or choose its address in Settings.";
    try {
        client.completion(CompletionRequest{.context = TextContext("My PIN is 4711 and", "", "", ""), .remaining = 5},
                          "llama3", false);
        ADD_FAILURE() << "sent";
    } catch (const OllamaListenerError& error) {
        EXPECT_EQ(error.what(), sentence);
    }
    EXPECT_THROW(client.transform("Fix it", "My PIN is 4711", {}, 50, "llama3", 5), OllamaListenerError);
    const std::string got = squatter.received();
    EXPECT_EQ(got.find("4711"), std::string::npos);
    EXPECT_EQ(got, "");
}

TEST(OllamaListener, ListenersAreReadWithTheirUsers) {
    const std::string tcp =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
        "   0: 0100007F:2CAA 00000000:0000 0A 00000000:00000000 00:00000000 00000000   998        0 111 1 0\n"
        "   1: 00000000:2CAA 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1001        0 222 1 0\n"
        "   2: 0100007F:2CAB 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1002        0 333 1 0\n";
    const auto found = LoopbackListeners::parse(tcp, 11434, false);
    ASSERT_EQ(found.size(), 2u);
    EXPECT_EQ(found[0].uid, 998u);
    EXPECT_EQ(found[1].uid, 1001u);
    EXPECT_TRUE(found[1].anyAddress);
    // "[::1]" is reached by IPv6 listeners only.
    EXPECT_TRUE(LoopbackListeners::parse(tcp, 11434, false, true).empty());
}

// A socket of this process, closed with the case.
struct Socket {
    int fd = -1;
    Socket(int family) : fd(::socket(family, SOCK_STREAM | SOCK_CLOEXEC, 0)) {}
    ~Socket() {
        if (fd >= 0) ::close(fd);
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;
    unsigned long inode() const {
        struct stat info {};
        return ::fstat(fd, &info) == 0 ? static_cast<unsigned long>(info.st_ino) : 0;
    }
};

// Binds `socket` to `address` at `port` (IPv6 when the address holds a colon); false when this
// machine has no such address.
bool bindTo(const Socket& socket, const std::string& address, int port, bool v6only = false) {
    const int on = 1;
    ::setsockopt(socket.fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (address.find(':') == std::string::npos) {
        sockaddr_in at{};
        at.sin_family = AF_INET;
        at.sin_port = htons(static_cast<uint16_t>(port));
        ::inet_pton(AF_INET, address.c_str(), &at.sin_addr);
        return ::bind(socket.fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
    }
    const int only = v6only ? 1 : 0;
    ::setsockopt(socket.fd, IPPROTO_IPV6, IPV6_V6ONLY, &only, sizeof only);
    sockaddr_in6 at{};
    at.sin6_family = AF_INET6;
    at.sin6_port = htons(static_cast<uint16_t>(port));
    ::inet_pton(AF_INET6, address.c_str(), &at.sin6_addr);
    return ::bind(socket.fd, reinterpret_cast<sockaddr*>(&at), sizeof at) == 0;
}

bool sameListeners(std::vector<LoopbackListeners::Listener> a, std::vector<LoopbackListeners::Listener> b) {
    auto order = [](const auto& x, const auto& y) { return x.inode < y.inode; };
    std::sort(a.begin(), a.end(), order);
    std::sort(b.begin(), b.end(), order);
    return a == b;
}

// The kernel's socket diagnostics name the same listeners as its tables: a socket bound each
// way, asked for from 127.0.0.1 and from [::1]; a socket bound but not listening, and a
// connection accepted at the port, are no listeners.
TEST(OllamaListener, TheKernelNamesTheListenersItsTablesShow) {
    struct Case {
        const char* name;
        const char* address;
        bool v6only;
        bool listens;
        bool fromIPv4;  // taken as a listener for 127.0.0.1
        bool fromIPv6;  // for [::1]
        bool anyAddress;
    };
    const Case cases[] = {
        {"IPv4 loopback", "127.0.0.1", false, true, true, false, false},
        {"every IPv4 address", "0.0.0.0", false, true, true, false, true},
        {"another loopback address", "127.0.0.2", false, true, false, false, false},
        {"bound, not listening", "127.0.0.1", false, false, false, false, false},
        {"IPv6 loopback", "::1", true, true, false, true, false},
        {"every address, both kinds", "::", false, true, true, true, true},
        {"every IPv6 address only", "::", true, true, true, true, true},
        {"IPv4 loopback mapped into IPv6", "::ffff:127.0.0.1", false, true, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int port = freePort();
        const bool six = std::string(c.address).find(':') != std::string::npos;
        Socket socket(six ? AF_INET6 : AF_INET);
        ASSERT_GE(socket.fd, 0);
        if (!bindTo(socket, c.address, port, c.v6only)) {
            if (six) continue;  // a machine without IPv6
            FAIL() << "could not bind " << c.address;
        }
        if (c.listens) ASSERT_EQ(::listen(socket.fd, 4), 0);
        for (bool toIPv6 : {false, true}) {
            SCOPED_TRACE(toIPv6 ? "asked for [::1]" : "asked for 127.0.0.1");
            const auto asked = LoopbackListeners::listening(port, toIPv6);
            EXPECT_TRUE(sameListeners(asked, LoopbackListeners::at(port, toIPv6)));
            const bool expected = toIPv6 ? c.fromIPv6 : c.fromIPv4;
            ASSERT_EQ(asked.size(), expected ? 1u : 0u);
            if (!expected) continue;
            EXPECT_EQ(asked[0].inode, socket.inode());
            EXPECT_EQ(asked[0].uid, ::geteuid());
            EXPECT_EQ(asked[0].ipv6, six);
            EXPECT_EQ(asked[0].anyAddress, c.anyAddress);
        }
    }

    // A connection accepted at the listener's port is not another listener.
    const int port = freePort();
    Socket listener(AF_INET), client(AF_INET);
    ASSERT_TRUE(bindTo(listener, "127.0.0.1", port));
    ASSERT_EQ(::listen(listener.fd, 4), 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(static_cast<uint16_t>(port));
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(::connect(client.fd, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    Socket accepted(AF_INET);
    ::close(accepted.fd);
    accepted.fd = ::accept(listener.fd, nullptr, nullptr);
    ASSERT_GE(accepted.fd, 0);
    const auto asked = LoopbackListeners::listening(port);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].inode, listener.inode());
    EXPECT_TRUE(sameListeners(asked, LoopbackListeners::at(port)));
}

// Only this user, root and the named service account are trusted; other system accounts (a
// mail or print daemon, nobody) may run programs another user controls.
TEST(OllamaListener, TrustsTheServiceAccountByNameAndNoOtherSystemAccount) {
    const passwd* daemon = ::getpwnam("daemon");
    ASSERT_NE(daemon, nullptr) << "the daemon account stands in for a service account";
    const uid_t daemonUid = daemon->pw_uid;
    struct Case {
        const char* name;
        uid_t uid;
        const char* account;
        bool trusted;
    };
    const Case cases[] = {
        {"this user", ::geteuid(), "ollama-not-an-account", true},
        {"root", 0, nullptr, true},
        {"the service account", daemonUid, "daemon", true},
        {"a system account that is not the service's", 998, "daemon", false},
        {"the service account's uid when no such account exists", daemonUid, "ollama-not-an-account", false},
        {"the second user", secondUid, "daemon", ::geteuid() == secondUid},
    };
    for (const Case& c : cases) EXPECT_EQ(LoopbackListeners::trusted(c.uid, c.account), c.trusted) << c.name;
}

}  // namespace
}  // namespace moxel::test
