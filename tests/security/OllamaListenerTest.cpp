// The Ollama source sends text to its loopback port only when the program listening there is the
// user's own (or a system service's): another user listening there while Ollama is not running
// gets nothing.
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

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
