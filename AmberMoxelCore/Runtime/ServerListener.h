#pragma once
// Whether the socket that listens on a loopback port belongs to the model server we started.
// Between finding a free port and the server binding it, another local process could take the
// port and would then receive every prompt and the server's key; the runtime asks this before
// it sends anything with the key.
#include <sys/types.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace moxel::ServerListener {

// The socket inodes of the TCP listeners that accept connections to 127.0.0.1 at `port`
// (bound to 127.0.0.1, to any address, or to their IPv6 forms), read from the kernel's tables
// under `proc` ("/proc" unless a test gives a copy).
std::set<unsigned long> listeners(int port, const std::filesystem::path& proc = "/proc");

// The inodes of the sockets open in process `pid`.
std::set<unsigned long> sockets(pid_t pid, const std::filesystem::path& proc = "/proc");

// The processes whose parent is `pid`.
std::vector<pid_t> children(pid_t pid, const std::filesystem::path& proc = "/proc");

// True when at least one socket listens at 127.0.0.1:`port` and every such socket is open in
// `host` or one of its children.
bool ownedBy(int port, pid_t host, const std::filesystem::path& proc = "/proc");

// Parses one table of /proc/net/tcp or /proc/net/tcp6; for tests.
std::set<unsigned long> listenersIn(const std::string& table, int port, bool ipv6);

}  // namespace moxel::ServerListener
