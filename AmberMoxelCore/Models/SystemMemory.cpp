/*
 * Works out how much memory the machine has, unless a set figure takes its place. physical()
 * returns that figure if there is one, else passes reported() through rounded(); reported() asks
 * sysconf first and has memTotal() parse /proc/meminfo when that gives no usable answer. The mutex
 * guards the set figure, the one piece of shared state.
 */
#include "Models/SystemMemory.h"

#include <unistd.h>

#include <fstream>
#include <limits>
#include <mutex>
#include <sstream>

namespace moxel {

namespace {

constexpr uint64_t gib = uint64_t{1} << 30;

std::mutex injectedLock;
std::optional<uint64_t> injected;

}  // namespace

uint64_t SystemMemory::physical() {
    {
        std::lock_guard lock(injectedLock);
        if (injected) return *injected;
    }
    return rounded(reported());
}

uint64_t SystemMemory::reported() {
    long pages = ::sysconf(_SC_PHYS_PAGES);
    long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages > 0 && pageSize > 0) {
        uint64_t count = static_cast<uint64_t>(pages);
        uint64_t size = static_cast<uint64_t>(pageSize);
        // Divides first, since the product itself could wrap past 64 bits; one that is too large
        // falls through to /proc/meminfo.
        if (count <= std::numeric_limits<uint64_t>::max() / size) return count * size;
    }
    std::ifstream file("/proc/meminfo");
    if (!file) return 0;
    std::stringstream text;
    text << file.rdbuf();
    return memTotal(text.str()).value_or(0);
}

uint64_t SystemMemory::rounded(uint64_t bytes) {
    // Counts a remainder as one more instead of adding gib - 1 to bytes, which could overflow:
    // 15.6 GiB gives 15 + 1 = 16.
    uint64_t whole = bytes / gib + (bytes % gib != 0 ? 1 : 0);
    // True for bytes above 2^64 - 2^30, where the next whole gibibyte doesn't fit in 64 bits.
    if (whole > std::numeric_limits<uint64_t>::max() / gib) return bytes;
    return whole * gib;
}

std::optional<uint64_t> SystemMemory::memTotal(std::string_view meminfo) {
    constexpr std::string_view key = "MemTotal:";
    size_t at = 0;
    while (at < meminfo.size()) {
        size_t end = meminfo.find('\n', at);
        if (end == std::string_view::npos) end = meminfo.size();
        std::string_view line = meminfo.substr(at, end - at);
        at = end + 1;
        if (line.substr(0, key.size()) != key) continue;
        line.remove_prefix(key.size());
        size_t digits = line.find_first_not_of(" \t");
        if (digits == std::string_view::npos) return std::nullopt;
        line.remove_prefix(digits);
        uint64_t value = 0;
        size_t count = 0;
        while (count < line.size() && line[count] >= '0' && line[count] <= '9') {
            // Keeps value * 10 + 9 within 64 bits, whatever the next digit is.
            if (value > (std::numeric_limits<uint64_t>::max() - 9) / 10) return std::nullopt;
            value = value * 10 + static_cast<uint64_t>(line[count] - '0');
            ++count;
        }
        if (count == 0) return std::nullopt;
        std::string_view unit = line.substr(count);
        size_t unitStart = unit.find_first_not_of(" \t");
        unit = unitStart == std::string_view::npos ? std::string_view{} : unit.substr(unitStart);
        while (!unit.empty() && (unit.back() == ' ' || unit.back() == '\t' || unit.back() == '\r')) unit.remove_suffix(1);
        uint64_t scale = 1;
        // Here kB means 1024 bytes, so "16384 kB" gives 16777216. A bare number counts as bytes,
        // and another unit is refused.
        if (unit == "kB" || unit == "KB" || unit == "kb") scale = 1024;
        else if (!unit.empty()) return std::nullopt;
        if (value > std::numeric_limits<uint64_t>::max() / scale) return std::nullopt;
        return value * scale;
    }
    return std::nullopt;
}

void SystemMemory::inject(std::optional<uint64_t> bytes) {
    std::lock_guard lock(injectedLock);
    injected = bytes;
}

}  // namespace moxel
