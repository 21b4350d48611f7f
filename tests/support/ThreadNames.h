#pragma once
// The threads of this process, as /proc/self/task tells them: how many there are (a thread is
// listed once made, before it runs), and how many carry a name (once it has named itself).
#include <filesystem>
#include <fstream>
#include <set>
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

// The ids of the threads that carry `name` now. A count can stay the same while one thread
// names itself and another is made; ids tell a new thread from an old one.
inline std::set<std::string> threadIdsNamed(std::string_view name) {
    std::set<std::string> ids;
    std::error_code error;
    for (const auto& task : std::filesystem::directory_iterator("/proc/self/task", error)) {
        std::ifstream comm(task.path() / "comm");
        std::string line;
        if (std::getline(comm, line) && line == name) ids.insert(task.path().filename().string());
    }
    return ids;
}

// Whether a thread carrying `name` now is none of `before`.
inline bool newThreadNamed(std::string_view name, const std::set<std::string>& before) {
    for (const auto& id : threadIdsNamed(name))
        if (!before.count(id)) return true;
    return false;
}

}  // namespace moxel::test
