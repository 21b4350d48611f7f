#pragma once
// Whether a shared library is mapped into this process, as /proc/self/maps tells it: `name` is
// the start of the file's name, "libcurl.so" for /usr/lib/.../libcurl.so.4.8.0.
#include <fstream>
#include <string>
#include <string_view>

namespace moxel::test {

inline bool libraryMapped(std::string_view name) {
    std::ifstream maps("/proc/self/maps");
    std::string line;
    const std::string part = "/" + std::string(name);
    while (std::getline(maps, line))
        if (line.find(part) != std::string::npos) return true;
    return false;
}

}  // namespace moxel::test
