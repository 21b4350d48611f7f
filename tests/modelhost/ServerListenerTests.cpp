// Finding who listens on a loopback port.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <unistd.h>

#include "HostFixture.h"
#include "Runtime/ServerListener.h"

namespace moxel::test {
namespace {

TEST(ServerListener, ReadsTheListenersThatTakeLoopbackConnections) {
    const std::string tcp =
        "  sl  local_address rem_address   st tx_queue rx_queue tr tm->when retrnsmt   uid  timeout inode\n"
        "   0: 0100007F:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 111 1 0 100 0 0 10 0\n"
        "   1: 00000000:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 222 1 0 100 0 0 10 0\n"
        "   2: 0200007F:1F90 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 333 1 0 100 0 0 10 0\n"
        "   3: 0100007F:1F91 00000000:0000 0A 00000000:00000000 00:00000000 00000000  1000        0 444 1 0 100 0 0 10 0\n"
        "   4: 0100007F:1F90 0100007F:D431 01 00000000:00000000 00:00000000 00000000  1000        0 555 1 0 100 0 0 10 0\n"
        "   5: garbage line\n";
    EXPECT_EQ(ServerListener::listenersIn(tcp, 8080, false), (std::set<unsigned long>{111, 222}));

    const std::string tcp6 =
        "  sl  local_address                         remote_address                        st tx_queue rx_queue tr "
        "tm->when retrnsmt   uid  timeout inode\n"
        "   0: 00000000000000000000000000000000:1F90 00000000000000000000000000000000:0000 0A 00000000:00000000 "
        "00:00000000 00000000  1000        0 666 1 0 100 0 0 10 0\n"
        "   1: 0000000000000000FFFF00000100007F:1F90 00000000000000000000000000000000:0000 0A 00000000:00000000 "
        "00:00000000 00000000  1000        0 777 1 0 100 0 0 10 0\n"
        "   2: 00000000000000000000000001000000:1F90 00000000000000000000000000000000:0000 0A 00000000:00000000 "
        "00:00000000 00000000  1000        0 888 1 0 100 0 0 10 0\n";
    // "::1" takes no IPv4 connection.
    EXPECT_EQ(ServerListener::listenersIn(tcp6, 8080, true), (std::set<unsigned long>{666, 777}));
}

TEST(ServerListener, OwnershipFollowsTheProcessThatHoldsTheSocket) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(fd, 0);
    // The port stays 0, so the system picks a free one and tests running side by side do not
    // collide; getsockname then tells which.
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length), 0);
    const int port = ntohs(address.sin_port);

    // Bound but not listening: nobody owns the port yet.
    EXPECT_FALSE(ServerListener::ownedBy(port, ::getpid()));
    ASSERT_EQ(::listen(fd, 4), 0);
    // Only listen has happened since the check above, so the listening state alone makes the
    // difference.
    EXPECT_TRUE(ServerListener::ownedBy(port, ::getpid()));
    // Another process does not hold it (the socket is closed when it starts its program).
    pid_t other = 0;
    // Writable arrays, because posix_spawn takes its arguments as pointers to non-const char.
    char sleepPath[] = "/bin/sleep";
    char seconds[] = "60";
    char* argv[] = {sleepPath, seconds, nullptr};
    char* envp[] = {nullptr};
    ASSERT_EQ(posix_spawn(&other, sleepPath, nullptr, nullptr, argv, envp), 0);
    EXPECT_FALSE(ServerListener::ownedBy(port, other));
    ::kill(other, SIGKILL);
    // Reaps the killed child, so that no zombie outlasts the test.
    waitForExit(other);
    ::close(fd);
    // The process is the same as before, but its listening socket is gone.
    EXPECT_FALSE(ServerListener::ownedBy(port, ::getpid()));
}

}  // namespace
}  // namespace moxel::test
