#pragma once
// A benchmark over several applications runs each of them on a desktop of its own: started
// outside a desktop, the program runs itself again inside the desktop tests' wrapper once per
// application (MOXEL_REACH_APP names it to the inner run; only that one when set already),
// under openbox.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "support/SourceTree.h"

namespace moxel::bench {

// Outside a desktop: runs each application's desktop in turn and answers the exit status (1 when
// any run failed). Inside one: nothing, and the caller benchmarks MOXEL_REACH_APP's application.
inline std::optional<int> onADesktopEach(int argc, char** argv, const std::vector<std::string>& applications) {
    const char* display = std::getenv("DISPLAY");
    if ((display && *display) || std::getenv("MOXEL_DESKTOP_INNER")) return std::nullopt;
    const char* only = std::getenv("MOXEL_REACH_APP");
    std::string wrapper = moxel::test::sourceDir() + "/tests/accessibility/run-desktop.sh";
    std::error_code error;
    std::string self = std::filesystem::read_symlink("/proc/self/exe", error).string();
    int failed = 0;
    for (const auto& name : applications) {
        if (only && name != only) continue;
        pid_t child = ::fork();
        if (child == 0) {
            ::setenv("MOXEL_REACH_APP", name.c_str(), 1);
            ::setenv("MOXEL_DESKTOP_WM", "openbox", 1);
            std::vector<char*> args{wrapper.data(), self.data()};
            for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
            args.push_back(nullptr);
            ::execv(wrapper.c_str(), args.data());
            std::perror("run-desktop.sh");
            ::_exit(1);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        failed += !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    return failed ? 1 : 0;
}

}  // namespace moxel::bench
