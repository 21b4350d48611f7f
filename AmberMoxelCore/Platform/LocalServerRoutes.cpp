#include "Platform/LocalServerRoutes.h"

#include <string.h>

#include <cstdio>
#include <map>
#include <memory>
#include <mutex>

namespace moxel::LocalServerRoutes {
namespace {

constexpr std::string_view unixScheme = "http+unix://";
constexpr std::string_view loopback = "http://127.0.0.1:";

struct Guards {
    std::mutex mutex;
    std::map<int, std::shared_ptr<const std::function<bool()>>> checks;
};

Guards& guards() {
    static Guards shared;
    return shared;
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string unixSocketBase(const std::filesystem::path& socket) {
    std::string base(unixScheme);
    char escaped[4];
    for (const char c : socket.string()) {
        if (c == '%' || c == '/' || c == ':' || c == '?' || c == '#' || static_cast<unsigned char>(c) <= 0x20) {
            std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
            base += escaped;
        } else {
            base += c;
        }
    }
    return base;
}

std::optional<UnixSocketURL> unixSocketURL(std::string_view url) {
    if (url.substr(0, unixScheme.size()) != unixScheme) return std::nullopt;
    url.remove_prefix(unixScheme.size());
    const std::size_t slash = url.find('/');
    const std::string_view encoded = url.substr(0, slash);
    UnixSocketURL out;
    for (std::size_t i = 0; i < encoded.size(); ++i) {
        if (encoded[i] != '%') {
            out.socket += encoded[i];
            continue;
        }
        if (i + 2 >= encoded.size()) return std::nullopt;
        const int high = hexValue(encoded[i + 1]);
        const int low = hexValue(encoded[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        out.socket += static_cast<char>(high * 16 + low);
        i += 2;
    }
    if (out.socket.empty() || out.socket.front() != '/' || out.socket.find('\0') != std::string::npos)
        return std::nullopt;
    out.url = "http://localhost";
    out.url += slash == std::string_view::npos ? std::string_view("/") : url.substr(slash);
    return out;
}

void guardPort(int port, std::function<bool()> check) {
    auto& shared = guards();
    std::lock_guard lock(shared.mutex);
    shared.checks[port] = std::make_shared<const std::function<bool()>>(std::move(check));
}

bool allowed(std::string_view url) {
    if (url.substr(0, loopback.size()) != loopback) return true;
    url.remove_prefix(loopback.size());
    int port = 0;
    std::size_t digits = 0;
    while (digits < url.size() && digits < 6 && url[digits] >= '0' && url[digits] <= '9')
        port = port * 10 + (url[digits++] - '0');
    if (digits == 0 || (digits < url.size() && url[digits] != '/')) return true;
    std::shared_ptr<const std::function<bool()>> check;
    {
        auto& shared = guards();
        std::lock_guard lock(shared.mutex);
        const auto found = shared.checks.find(port);
        if (found == shared.checks.end()) return true;
        check = found->second;
    }
    try {
        return (*check)();
    } catch (...) {
        return false;
    }
}

void wipe(std::string& text) {
    if (!text.empty()) explicit_bzero(text.data(), text.size());
    text.clear();
}

}  // namespace moxel::LocalServerRoutes
