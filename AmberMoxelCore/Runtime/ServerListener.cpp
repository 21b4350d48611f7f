#include "Runtime/ServerListener.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <unistd.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <system_error>

namespace fs = std::filesystem;

namespace moxel::ServerListener {

namespace {

constexpr const char* listenState = "0A";

std::string readWhole(const fs::path& path) {
    std::ifstream in(path);
    if (!in) return {};
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

bool allHex(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text)
        if (!std::isxdigit(static_cast<unsigned char>(c))) return false;
    return true;
}

// The kernel prints each 32-bit word of the address as it lies in memory, read as a host-order
// number; writing the numbers back in host order gives the address bytes.
bool addressBytes(std::string_view hex, std::size_t count, uint8_t* out) {
    if (hex.size() != count * 2 || !allHex(hex)) return false;
    for (std::size_t word = 0; word < count / 4; ++word) {
        const uint32_t value = static_cast<uint32_t>(std::stoul(std::string(hex.substr(word * 8, 8)), nullptr, 16));
        std::memcpy(out + word * 4, &value, 4);
    }
    return true;
}

bool acceptsLoopback4(const uint8_t* bytes) {
    const uint32_t loopback = htonl(INADDR_LOOPBACK);
    const uint32_t any = htonl(INADDR_ANY);
    return std::memcmp(bytes, &loopback, 4) == 0 || std::memcmp(bytes, &any, 4) == 0;
}

bool acceptsLoopback6(const uint8_t* bytes) {
    static const std::array<uint8_t, 16> any{};
    static const std::array<uint8_t, 12> mapped{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    if (std::memcmp(bytes, any.data(), 16) == 0) return true;
    return std::memcmp(bytes, mapped.data(), 12) == 0 && acceptsLoopback4(bytes + 12);
}

}  // namespace

std::set<unsigned long> listenersIn(const std::string& table, int port, bool ipv6) {
    std::set<unsigned long> found;
    std::istringstream lines(table);
    std::string line;
    std::getline(lines, line);  // heading
    while (std::getline(lines, line)) {
        std::istringstream fields(line);
        std::string slot, local, remote, state, queues, timer, retransmits, uid, timeout, inode;
        if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode))
            continue;
        if (state != listenState) continue;
        const auto colon = local.find(':');
        if (colon == std::string::npos) continue;
        const std::string portHex = local.substr(colon + 1);
        if (!allHex(portHex) || std::stoul(portHex, nullptr, 16) != static_cast<unsigned long>(port)) continue;
        std::array<uint8_t, 16> bytes{};
        const std::string address = local.substr(0, colon);
        if (ipv6) {
            if (!addressBytes(address, 16, bytes.data()) || !acceptsLoopback6(bytes.data())) continue;
        } else {
            if (!addressBytes(address, 4, bytes.data()) || !acceptsLoopback4(bytes.data())) continue;
        }
        if (inode.empty() || inode.find_first_not_of("0123456789") != std::string::npos || inode == "0") continue;
        found.insert(std::stoul(inode));
    }
    return found;
}

std::set<unsigned long> listeners(int port, const fs::path& proc) {
    std::set<unsigned long> found = listenersIn(readWhole(proc / "net" / "tcp"), port, false);
    found.merge(listenersIn(readWhole(proc / "net" / "tcp6"), port, true));
    return found;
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
    const std::set<unsigned long> listening = listeners(port, proc);
    if (listening.empty()) return false;
    std::set<unsigned long> ours = sockets(host, proc);
    for (pid_t child : children(host, proc)) ours.merge(sockets(child, proc));
    for (unsigned long inode : listening)
        if (!ours.contains(inode)) return false;
    return true;
}

}  // namespace moxel::ServerListener
