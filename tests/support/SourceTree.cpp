#include "support/SourceTree.h"

#include <deque>
#include <mutex>

namespace moxel::test {

namespace {

// Paths handed out live as long as the program: callers keep the pointers.
const char* joined(const char* base, const char* relative) {
    static std::mutex lock;
    static std::deque<std::string> paths;
    std::string path = base;
    if (relative && *relative) path += std::string("/") + relative;
    std::lock_guard<std::mutex> hold(lock);
    for (const std::string& known : paths)
        if (known == path) return known.c_str();
    return paths.emplace_back(std::move(path)).c_str();
}

}  // namespace

// Only this file carries the tree's and the build's paths, so every other compile is the same in
// any checkout.
std::string sourceDir() { return MOXEL_SOURCE_DIR; }
const char* sourcePath(const char* relative) { return joined(MOXEL_SOURCE_DIR, relative); }
const char* buildPath(const char* relative) { return joined(MOXEL_BINARY_DIR, relative); }

}  // namespace moxel::test
