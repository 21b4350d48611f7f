#pragma once
// The machine's physical memory, as the model recommendations count it. Linux reports a little
// less than what is installed (the kernel and firmware keep some), so the reported figure is
// rounded up to whole gibibytes: a 16 GiB machine that reports 15.6 GiB counts as 16 GiB.
#include <cstdint>
#include <optional>
#include <string_view>

namespace moxel {

class SystemMemory {
public:
    SystemMemory() = delete;

    // The memory to pass to the recommendations, in bytes: the injected figure when one is set,
    // else the reported figure rounded up to whole gibibytes; 0 when the system reports nothing.
    static uint64_t physical();
    // What the system reports, in bytes: physical pages times the page size, else MemTotal of
    // /proc/meminfo; 0 when neither can be read.
    static uint64_t reported();
    // Bytes rounded up to a whole number of gibibytes (0 stays 0).
    static uint64_t rounded(uint64_t bytes);
    // MemTotal of a /proc/meminfo text, in bytes; nothing when the line is missing or unreadable.
    static std::optional<uint64_t> memTotal(std::string_view meminfo);
    // Tests: makes physical() answer `bytes` as given (no rounding); nothing restores the system's figure.
    static void inject(std::optional<uint64_t> bytes);
};

}  // namespace moxel
