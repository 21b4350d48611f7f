#include <gtest/gtest.h>

#include <sys/wait.h>

#include "Permissions/A11yBus.h"
#include "support/SpawnedProgram.h"
#include "support/SourceTree.h"

namespace moxel {
namespace {

struct ProbeRun {
    std::optional<std::string> line;
    std::optional<int> status;
};

ProbeRun probe() {
    test::SpawnedProgram::Launch launch;
    launch.program = MOXEL_PROGRAM;
    launch.arguments = {"--ax-probe"};
    test::SpawnedProgram program(launch);
    ProbeRun run;
    run.line = program.readLine(std::chrono::seconds(30));
    run.status = program.stop(0, std::chrono::seconds(30));
    return run;
}

// A fresh copy answers from the session as it is now: switching accessibility off and on again
// changes the answer and the exit status.
TEST(ShellProbeDesktop, FreshCopyAnswersFromTheSession) {
    ASSERT_TRUE(A11yBus::address(2000).has_value()) << "the desktop session has no accessibility bus";
    struct Case {
        bool enabled;
        const char* line;
        int exit;
    };
    const Case cases[] = {{true, "trusted", 0}, {false, "not trusted", 1}, {true, "trusted", 0}};
    for (const auto& c : cases) {
        ASSERT_TRUE(A11yBus::setEnabled(c.enabled, 2000));
        auto run = probe();
        EXPECT_EQ(run.line, c.line);
        ASSERT_TRUE(run.status);
        EXPECT_TRUE(WIFEXITED(*run.status) && WEXITSTATUS(*run.status) == c.exit) << test::describeStatus(*run.status);
    }
}

}  // namespace
}  // namespace moxel
