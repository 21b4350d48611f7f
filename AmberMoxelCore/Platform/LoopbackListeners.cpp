/*
 * Finds the TCP sockets that would take a connection to a loopback address at a port, and judges
 * the user who holds one. listening() asks the kernel over netlink for the IPv4 sockets and then
 * the IPv6 ones; if either answer is incomplete it drops both, and at() reads the text tables,
 * which parse() takes apart. Both ways pass each address through takesLoopback() and skip sockets
 * with inode 0. Nothing is kept between calls.
 */
#include "Platform/LoopbackListeners.h"

#include <arpa/inet.h>
#include <linux/inet_diag.h>
#include <linux/netlink.h>
#include <linux/sock_diag.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <fstream>
#include <optional>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace moxel::LoopbackListeners {

namespace {

// The tables print the state in hex: 0A is 10, TCP_LISTEN, the state the netlink request also asks
// for.
constexpr const char* listenState = "0A";

// A file that cannot be opened reads as empty text, which parse() turns into no listeners.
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
        // On a little-endian machine "0100007F" becomes 0x0100007F, which lies in memory as 7F 00
        // 00 01, that is 127.0.0.1. The digit check above keeps stoul from throwing.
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

// Whether a socket bound to `bytes` (4 bytes from the IPv4 table, 16 from the IPv6 one) takes
// connections to 127.0.0.1, or with `toIPv6Loopback` to [::1]; `any` tells whether it is bound
// to every address.
bool takesLoopback(const uint8_t* bytes, bool ipv6, bool toIPv6Loopback, bool& any) {
    if (ipv6) {
        any = isAny6(bytes);
        return toIPv6Loopback ? any || isLoopback6(bytes)
                              : any || (isMapped(bytes) && (isLoopback4(bytes + 12) || isAny4(bytes + 12)));
    }
    any = isAny4(bytes);
    // An IPv4 socket cannot take a connection to [::1], so with `toIPv6Loopback` the whole IPv4
    // table yields nothing.
    return !toIPv6Loopback && (any || isLoopback4(bytes));
}

// One table's listeners at `port` as the kernel's socket diagnostics give them; nothing when the
// kernel does not answer in full.
std::optional<std::vector<Listener>> asked(int port, bool ipv6, bool toIPv6Loopback) {
    const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_SOCK_DIAG);
    if (fd < 0) return std::nullopt;
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // The kernel answers at once; a second is only a bound.
    timeval limit{1, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);

    struct {
        nlmsghdr head;
        inet_diag_req_v2 body;
    } request{};
    constexpr uint32_t sequence = 1;
    request.head.nlmsg_len = sizeof request;
    request.head.nlmsg_type = SOCK_DIAG_BY_FAMILY;
    // A dump answers with a run of messages, possibly over several datagrams, closed by
    // NLMSG_DONE.
    request.head.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.head.nlmsg_seq = sequence;
    request.body.sdiag_family = ipv6 ? AF_INET6 : AF_INET;
    request.body.sdiag_protocol = IPPROTO_TCP;
    // The field holds one bit per state, so 1 << 10 asks for listening sockets only.
    request.body.idiag_states = 1u << TCP_LISTEN;
    sockaddr_nl kernel{};
    kernel.nl_family = AF_NETLINK;
    if (::sendto(fd, &request, sizeof request, 0, reinterpret_cast<const sockaddr*>(&kernel), sizeof kernel) !=
        static_cast<ssize_t>(sizeof request))
        return std::nullopt;

    std::vector<Listener> found;
    std::vector<char> buffer(65536);
    for (;;) {
        sockaddr_nl from{};
        iovec part{buffer.data(), buffer.size()};
        msghdr message{};
        message.msg_name = &from;
        message.msg_namelen = sizeof from;
        message.msg_iov = &part;
        message.msg_iovlen = 1;
        const ssize_t got = ::recvmsg(fd, &message, 0);
        if (got < 0 && errno == EINTR) continue;
        // Part of a list must not pass for the whole: a timeout, a datagram cut to the buffer or a
        // sender other than the kernel (port id 0) discards what was found, and listening() turns
        // to the tables.
        if (got <= 0 || (message.msg_flags & MSG_TRUNC) || from.nl_pid != 0) return std::nullopt;
        int left = static_cast<int>(got);
        for (auto* head = reinterpret_cast<nlmsghdr*>(buffer.data()); NLMSG_OK(head, left); head = NLMSG_NEXT(head, left)) {
            if (head->nlmsg_seq != sequence) continue;
            // Only this mark completes the answer. When a datagram runs out without it, the outer
            // loop receives the next one.
            if (head->nlmsg_type == NLMSG_DONE) return found;
            if (head->nlmsg_type != SOCK_DIAG_BY_FAMILY) return std::nullopt;  // an error, or not an answer
            if (head->nlmsg_len < NLMSG_LENGTH(sizeof(inet_diag_msg))) return std::nullopt;
            const auto* socket = static_cast<const inet_diag_msg*>(NLMSG_DATA(head));
            // The request names no port, so the listeners of every port arrive and are sifted
            // here. The kernel gives the port in network byte order.
            if (socket->idiag_state != TCP_LISTEN || ntohs(socket->id.idiag_sport) != port) continue;
            if (socket->idiag_inode == 0) continue;
            std::array<uint8_t, 16> bytes{};
            // An IPv4 address fills only the first 4 of the 16 source bytes.
            std::memcpy(bytes.data(), socket->id.idiag_src, ipv6 ? 16 : 4);
            Listener listener;
            listener.ipv6 = ipv6;
            if (!takesLoopback(bytes.data(), ipv6, toIPv6Loopback, listener.anyAddress)) continue;
            listener.inode = socket->idiag_inode;
            listener.uid = static_cast<uid_t>(socket->idiag_uid);
            found.push_back(listener);
        }
    }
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
        // The queue pair and the timer pair are each joined by a colon, without a space, so each
        // reads as one field. A line with fewer than ten fields is skipped.
        if (!(fields >> slot >> local >> remote >> state >> queues >> timer >> retransmits >> uid >> timeout >> inode))
            continue;
        if (state != listenState) continue;
        const auto colon = local.find(':');
        if (colon == std::string::npos) continue;
        const std::string portHex = local.substr(colon + 1);
        // The port is in hex: "1F90" matches 8080. allHex comes first because stoul throws on text
        // without digits.
        if (!allHex(portHex) || std::stoul(portHex, nullptr, 16) != static_cast<unsigned long>(port)) continue;
        // Inode 0 identifies no socket; both numbers must be plain decimal before stoul reads them
        // below.
        if (!allDigits(inode) || inode == "0" || !allDigits(uid)) continue;
        std::array<uint8_t, 16> bytes{};
        const std::string address = local.substr(0, colon);
        Listener listener;
        listener.ipv6 = ipv6;
        if (!addressBytes(address, ipv6 ? 16 : 4, bytes.data())) continue;
        if (!takesLoopback(bytes.data(), ipv6, toIPv6Loopback, listener.anyAddress)) continue;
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

std::vector<Listener> listening(int port, bool toIPv6Loopback) {
    auto found = asked(port, false, toIPv6Loopback);
    // The second question is asked only if the first was answered, since half an answer is never
    // used.
    auto found6 = found ? asked(port, true, toIPv6Loopback) : std::nullopt;
    if (!found || !found6) return at(port, toIPv6Loopback);
    found->insert(found->end(), found6->begin(), found6->end());
    // `found` is an optional, so returning *found without the move would copy the vector.
    return std::move(*found);
}

// This user and root pass before any account lookup. A null `serviceAccount` admits nobody else.
bool trusted(uid_t uid, const char* serviceAccount) {
    if (uid == ::geteuid() || uid == 0) return true;
    if (!serviceAccount) return false;
    // getpwnam_r: other threads may look up accounts at the same time.
    long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
    // sysconf may answer -1 for no fixed limit; 16384 bytes is then the first try.
    std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
    passwd entry{};
    passwd* found = nullptr;
    // ERANGE means the entry did not fit. The buffer doubles until it holds at least 1 MiB, six
    // times from 16384; if that is still too small, `found` stays null and the answer is false, as
    // for an unknown account.
    while (::getpwnam_r(serviceAccount, &entry, buffer.data(), buffer.size(), &found) == ERANGE && buffer.size() < (1u << 20))
        buffer.resize(buffer.size() * 2);
    return found && found->pw_uid == uid;
}

}  // namespace moxel::LoopbackListeners
