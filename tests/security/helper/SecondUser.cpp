// moxel-second-user: what another local user might do to the program, run by the security
// tests under an unprivileged uid (through setpriv). Each command prints "ready" (or "failed
// <reason>") on a line of its own, then holds what it made until its standard input ends.
// Listeners answer every connection as a server would ("200 OK", "{"status":"ok"}") and write
// every byte they receive to standard output after that first line.
//   listen4 PORT        listen at 127.0.0.1:PORT
//   listen6only PORT    listen at [::]:PORT, IPv6 only
//   listenunix PATH     listen on a Unix socket at PATH
//   connectunix PATH    connect to the Unix socket at PATH ("ready" when it could)
//   link TARGET PATH    make PATH a symbolic link to TARGET
//   lock PATH           make PATH (mode 0666) and hold an exclusive lock on it
//   write PATH TEXT     write TEXT to PATH (mode 0644)
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

int failed(const char* what) {
    std::printf("failed %s: %s\n", what, std::strerror(errno));
    std::fflush(stdout);
    return 1;
}

void ready() {
    std::printf("ready\n");
    std::fflush(stdout);
}

// Holds until standard input ends; accepts and records connections on `listener` meanwhile.
int hold(int listener) {
    std::vector<pollfd> watched{{0, POLLIN, 0}};
    if (listener >= 0) watched.push_back({listener, POLLIN, 0});
    for (;;) {
        for (auto& entry : watched) entry.revents = 0;
        if (::poll(watched.data(), watched.size(), -1) < 0) {
            if (errno == EINTR) continue;
            return 1;
        }
        if (watched[0].revents != 0) {
            char byte;
            if (::read(0, &byte, 1) <= 0) return 0;
        }
        for (std::size_t i = 1; i < watched.size(); ++i) {
            if (watched[i].revents == 0) continue;
            if (watched[i].fd == listener) {
                const int client = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
                if (client >= 0) watched.push_back({client, POLLIN, 0});
                continue;
            }
            char buffer[8192];
            const ssize_t n = ::read(watched[i].fd, buffer, sizeof buffer);
            if (n <= 0) {
                ::close(watched[i].fd);
                watched.erase(watched.begin() + static_cast<long>(i));
                --i;
                continue;
            }
            std::fwrite(buffer, 1, static_cast<std::size_t>(n), stdout);
            std::fflush(stdout);
            static const char answer[] =
                "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: 15\r\n\r\n{\"status\":\"ok\"}";
            (void)!::write(watched[i].fd, answer, sizeof answer - 1);
        }
    }
}

int listenInet(int port, bool six) {
    const int fd = ::socket(six ? AF_INET6 : AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return failed("socket");
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    int bound = -1;
    if (six) {
        ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
        sockaddr_in6 address{};
        address.sin6_family = AF_INET6;
        address.sin6_addr = in6addr_any;
        address.sin6_port = htons(static_cast<uint16_t>(port));
        bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    } else {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(static_cast<uint16_t>(port));
        bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    }
    if (bound != 0) return failed("bind");
    if (::listen(fd, 16) != 0) return failed("listen");
    ready();
    return hold(fd);
}

sockaddr_un unixAddress(const char* path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path, sizeof address.sun_path - 1);
    return address;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) return 2;
    const std::string command = argv[1];
    if (command == "listen4" || command == "listen6only") return listenInet(std::atoi(argv[2]), command != "listen4");
    if (command == "listenunix" || command == "connectunix") {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0) return failed("socket");
        sockaddr_un address = unixAddress(argv[2]);
        if (command == "connectunix") {
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return failed("connect");
            ready();
            return hold(-1);
        }
        if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) return failed("bind");
        if (::listen(fd, 16) != 0) return failed("listen");
        ready();
        return hold(fd);
    }
    if (command == "link" && argc >= 4) {
        if (::symlink(argv[2], argv[3]) != 0) return failed("symlink");
        ready();
        return hold(-1);
    }
    if (command == "lock") {
        const int fd = ::open(argv[2], O_RDWR | O_CREAT | O_CLOEXEC, 0666);
        if (fd < 0) return failed("open");
        ::fchmod(fd, 0666);
        if (::flock(fd, LOCK_EX) != 0) return failed("flock");
        (void)!::write(fd, "1\n", 2);  // names a process that exists: the first one
        ready();
        return hold(-1);
    }
    if (command == "write" && argc >= 4) {
        const int fd = ::open(argv[2], O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return failed("open");
        const std::size_t size = std::strlen(argv[3]);
        if (::write(fd, argv[3], size) != static_cast<ssize_t>(size)) return failed("write");
        ::close(fd);
        ready();
        return hold(-1);
    }
    return 2;
}
