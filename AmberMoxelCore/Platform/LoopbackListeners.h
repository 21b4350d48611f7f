#pragma once
// The TCP sockets that listen for connections to a loopback address at a port, as the kernel
// shows them (its tables under /proc/net, or its socket diagnostics): which socket (its inode),
// which user holds it, and how it is bound. Any thread.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

namespace moxel::LoopbackListeners {

struct Listener {
    unsigned long inode = 0;
    uid_t uid = 0;
    bool ipv6 = false;       // from the IPv6 table
    bool anyAddress = false;  // bound to every address ("0.0.0.0" or "[::]")
    bool operator==(const Listener&) const = default;
};

// The listeners of one table ("net/tcp" when `ipv6` is false, else "net/tcp6") that take
// connections to 127.0.0.1:`port` (bound to 127.0.0.1, to any address, or to their IPv6
// forms), or, with `toIPv6Loopback`, to [::1]:`port` (bound to ::1 or to any address).
std::vector<Listener> parse(const std::string& table, int port, bool ipv6, bool toIPv6Loopback = false);

// Both tables read from `proc`.
std::vector<Listener> at(int port, bool toIPv6Loopback = false, const std::filesystem::path& proc = "/proc");

// The same listeners asked of the kernel through its socket diagnostics (netlink), which hands
// over listening sockets only: reading the tables makes the kernel walk its whole table of
// connections, milliseconds of its time on every request. Where the kernel will not answer,
// the tables under /proc are read.
std::vector<Listener> listening(int port, bool toIPv6Loopback = false);

// Whether a listener's user may receive this user's text: this user, root, or the system
// account named `serviceAccount` (looked up by name; none when no such account exists). Other
// system accounts are not trusted: any of them may be a program another user can run.
bool trusted(uid_t uid, const char* serviceAccount);

}  // namespace moxel::LoopbackListeners
