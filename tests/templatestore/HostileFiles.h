#pragma once
// Pieces of the hostile-file tests: giant files that take no room, and the count of bytes this
// process has read, to show a giant was not read.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

namespace moxel::test {

// Bytes this process has read from files so far ("rchar"); nothing where the kernel keeps no count.
inline std::optional<uint64_t> bytesReadSoFar() {
    std::ifstream io("/proc/self/io");
    std::string key;
    uint64_t value = 0;
    while (io >> key >> value) {
        if (key == "rchar:") return value;
    }
    return std::nullopt;
}

// Reading the count is counted too.
inline constexpr uint64_t countReads = 4096;

// A file of `size` zero bytes that takes no room on the disk.
inline void sparseFile(const std::filesystem::path& file, uintmax_t size) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary).flush();
    std::filesystem::resize_file(file, size);
}

inline constexpr uintmax_t giant = uintmax_t(64) << 20;

}  // namespace moxel::test
