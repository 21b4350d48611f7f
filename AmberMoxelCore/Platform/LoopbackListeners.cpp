#include "Platform/LoopbackListeners.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace moxel::LoopbackListeners {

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

bool allDigits(std::string_view text) {
    return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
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

bool isAny4(const uint8_t* bytes) {
    const uint32_t any = htonl(INADDR_ANY);
    return std::memcmp(bytes, &any, 4) == 0;
}

bool isLoopback4(const uint8_t* bytes) {
    const uint32_t loopback = htonl(INADDR_LOOPBACK);
    return std::memcmp(bytes, &loopback, 4) == 0;
}

bool isAny6(const uint8_t* bytes) {
    static const std::array<uint8_t, 16> any{};
    return std::memcmp(bytes, any.data(), 16) == 0;
}

bool isLoopback6(const uint8_t* bytes) { return std::memcmp(bytes, in6addr_loopback.s6_addr, 16) == 0; }

bool isMapped(const uint8_t* bytes) {
    static const std::array<uint8_t, 12> mapped{0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff};
    return std::memcmp(bytes, mapped.data(), 12) == 0;
}

}  // namespace

std::vector<Listener> parse(const std::string& table, int port, bool ipv6, bool toIPv6Loopback) {
    std::vector<Listener> found;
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
        if (!allDigits(inode) || inode == "0" || !allDigits(uid)) continue;
        std::array<uint8_t, 16> bytes{};
        const std::string address = local.substr(0, colon);
        Listener listener;
        listener.ipv6 = ipv6;
        if (ipv6) {
            if (!addressBytes(address, 16, bytes.data())) continue;
            listener.anyAddress = isAny6(bytes.data());
            const bool takes = toIPv6Loopback
                                   ? listener.anyAddress || isLoopback6(bytes.data())
                                   : listener.anyAddress || (isMapped(bytes.data()) &&
                                                             (isLoopback4(bytes.data() + 12) || isAny4(bytes.data() + 12)));
            if (!takes) continue;
        } else {
            if (toIPv6Loopback || !addressBytes(address, 4, bytes.data())) continue;
            listener.anyAddress = isAny4(bytes.data());
            if (!listener.anyAddress && !isLoopback4(bytes.data())) continue;
        }
        listener.inode = std::stoul(inode);
        listener.uid = static_cast<uid_t>(std::stoul(uid));
        found.push_back(listener);
    }
    return found;
}

std::vector<Listener> at(int port, bool toIPv6Loopback, const fs::path& proc) {
    std::vector<Listener> found = parse(readWhole(proc / "net" / "tcp"), port, false, toIPv6Loopback);
    for (const Listener& listener : parse(readWhole(proc / "net" / "tcp6"), port, true, toIPv6Loopback))
        found.push_back(listener);
    return found;
}

bool trusted(uid_t uid, const char* serviceAccount) {
    if (uid == ::geteuid() || uid == 0) return true;
    if (!serviceAccount) return false;
    // getpwnam_r: other threads may look up accounts at the same time.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    while (::getpwnam_r(serviceAccount, &entry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    return found && found->pw_uid == uid;
}

}  // namespace moxel::LoopbackListeners
