#pragma once
// Names the calling thread, as the system's tools show it (/proc/<pid>/task/*/comm, top -H,
// debuggers), so that every thread of the program can be told apart. Call it first thing on a
// thread the program starts. Linux keeps at most 15 bytes: a queue label loses its
// "app.ambermoxel." start, and a longer name is cut at 15 bytes.
#include <pthread.h>

#include <string>
#include <string_view>

namespace moxel {

inline std::string threadNameFor(std::string_view name) {
    constexpr std::string_view ours = "app.ambermoxel.";
    if (name.substr(0, ours.size()) == ours) name.remove_prefix(ours.size());
    return std::string(name.substr(0, 15));
}

inline void nameThisThread(std::string_view name) { pthread_setname_np(pthread_self(), threadNameFor(name).c_str()); }

}  // namespace moxel
