#pragma once
// The threads of this process, as /proc/self/task tells them: how many there are (a thread is
// listed once made, before it runs), and how many carry a name (once it has named itself).
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace moxel::test {

inline int threadCount() {
    int count = 0;
    std::error_code error;
    for (auto it = std::filesystem::directory_iterator("/proc/self/task", error);
         !error && it != std::filesystem::directory_iterator(); it.increment(error))
        ++count;
    return count;
}

inline int threadsNamed(std::string_view name) {
    int count = 0;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream comm(task.path() / "comm");
        std::string line;
        if (std::getline(comm, line) && line == name) ++count;
    }
    return count;
}

}  // namespace moxel::test
