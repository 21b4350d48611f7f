#include "Runtime/ServerListener.h"

#include <unistd.h>

#include <fstream>
#include <sstream>
#include <system_error>

#include "Platform/LoopbackListeners.h"

namespace fs = std::filesystem;

namespace moxel::ServerListener {

namespace {

std::string readWhole(const fs::path& path) {
    std::ifstream in(path);
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

std::set<unsigned long> inodes(const std::vector<LoopbackListeners::Listener>& found) {
    std::set<unsigned long> out;
    for (const auto& listener : found) out.insert(listener.inode);
    return out;
}

}  // namespace

std::set<unsigned long> listenersIn(const std::string& table, int port, bool ipv6) {
    return inodes(LoopbackListeners::parse(table, port, ipv6));
}

std::set<unsigned long> listeners(int port, const fs::path& proc) {
    return inodes(LoopbackListeners::at(port, false, proc));
}

std::set<unsigned long> sockets(pid_t pid, const fs::path& proc) {
    std::set<unsigned long> found;
    std::error_code error;
    fs::directory_iterator entries(proc / std::to_string(pid) / "fd", error);
    if (error) return found;
    constexpr std::string_view prefix = "socket:[";
    for (const auto& entry : entries) {
        std::error_code linkError;
        const std::string target = fs::read_symlink(entry.path(), linkError).string();
        if (linkError || target.rfind(prefix, 0) != 0 || target.back() != ']') continue;
        const std::string number = target.substr(prefix.size(), target.size() - prefix.size() - 1);
        if (number.empty() || number.find_first_not_of("0123456789") != std::string::npos) continue;
        found.insert(std::stoul(number));
    }
    return found;
}

std::vector<pid_t> children(pid_t pid, const fs::path& proc) {
    std::vector<pid_t> found;
    std::error_code error;
    fs::directory_iterator entries(proc, error);
    if (error) return found;
    for (const auto& entry : entries) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || name.find_first_not_of("0123456789") != std::string::npos) continue;
        const std::string stat = readWhole(entry.path() / "stat");
        // "pid (name) state ppid ...": the name may hold spaces and parentheses.
        const auto close = stat.rfind(')');
        if (close == std::string::npos) continue;
        std::istringstream rest(stat.substr(close + 1));
        std::string state;
        long parent = 0;
        if (rest >> state >> parent && parent == pid) found.push_back(static_cast<pid_t>(std::stol(name)));
    }
    return found;
}

bool ownedBy(int port, pid_t host, const fs::path& proc) {
    const auto found = LoopbackListeners::at(port, false, proc);
    // The listeners that certainly take IPv4 connections: IPv4 ones and IPv4-mapped ones.
    // "[::]" takes them too unless it was bound IPv6-only, which the tables do not show.
    std::set<unsigned long> certain, any6;
    for (const auto& listener : found) (listener.ipv6 && listener.anyAddress ? any6 : certain).insert(listener.inode);
    if (certain.empty() && any6.empty()) return false;
    std::set<unsigned long> ours = sockets(host, proc);
    for (pid_t child : children(host, proc)) ours.merge(sockets(child, proc));
    for (unsigned long inode : certain)
        if (!ours.contains(inode)) return false;
    // Beside a listening IPv4 socket of ours, a foreign "[::]" socket at the same port can only
    // be IPv6-only (a dual-stack one could not have been bound): it never gets our connections.
    if (!certain.empty()) return true;
    for (unsigned long inode : any6)
        if (!ours.contains(inode)) return false;
    return true;
}

}  // namespace moxel::ServerListener
