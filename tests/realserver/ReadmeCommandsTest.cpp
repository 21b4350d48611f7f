// The README's commands for the built-in source, run as it gives them: the script that puts
// llama-server beside the model host (built or cached, or a server of one's own), and the
// installed tree, whose program finds the model host and its server and runs a model with them.
#include <stdio.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <fstream>

#include "Models/ExtensionModels.h"
#include "RealServerFixture.h"
#include "support/SourceTree.h"

namespace fs = std::filesystem;

namespace moxel::test::realserver {
namespace {

struct Ran {
    int status = -1;
    std::string output;  // standard output and standard error together
};

// Runs a shell command line from the source folder.
Ran run(const std::string& command) {
    Ran ran;
    FILE* pipe = ::popen(("cd '" + moxel::test::sourceDir() + "' && " + command + " 2>&1").c_str(), "r");
    if (!pipe) return ran;
    char chunk[4096];
    while (const std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) ran.output.append(chunk, n);
    const int status = ::pclose(pipe);
    ran.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return ran;
}

std::string bytesOf(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST_F(RealServer, TheServerScriptPutsAServerBesideTheHost) {
    const fs::path own = stamps / "own" / "llama-server";
    fs::create_directories(own.parent_path());
    fs::create_symlink(server(), own);
    const fs::path notAProgram = stamps / "notes.txt";
    std::ofstream(notAProgram) << "notes";

    struct Case {
        const char* name;
        std::string environment;  // before the command
        int status;
        std::optional<bool> linked;  // the folder's llama-server links to the named one
        std::string said;          // in the output
    };
    const std::vector<Case> cases{
        {"built once, then taken from the cache", "", 0, std::nullopt, ""},
        {"a server of one's own", "MOXEL_LLAMA_SERVER='" + own.string() + "'", 0, true, ""},
        {"a file that cannot run", "MOXEL_LLAMA_SERVER='" + notAProgram.string() + "'", 1, false,
         "is not a program"},
        {"nothing there", "MOXEL_LLAMA_SERVER='" + (stamps / "none").string() + "'", 1, false, "is not a program"},
    };
    int index = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path folder = stamps / ("host-" + std::to_string(index++));
        const Ran ran = run(c.environment + " scripts/llama-server.sh '" + folder.string() + "'");
        ASSERT_EQ(ran.status, c.status) << ran.output;
        EXPECT_NE(ran.output.find(c.said), std::string::npos) << ran.output;
        const fs::path placed = folder / "llama-server";
        if (c.status != 0) {
            EXPECT_FALSE(fs::exists(fs::symlink_status(placed)));
            continue;
        }
        // The script prints where the server now lies.
        EXPECT_EQ(ran.output.substr(ran.output.rfind('\n', ran.output.size() - 2) + 1), placed.string() + "\n");
        if (c.linked) EXPECT_EQ(fs::is_symlink(placed), *c.linked);
        if (c.linked == true) EXPECT_EQ(fs::read_symlink(placed), fs::canonical(own));
        EXPECT_EQ(bytesOf(placed), bytesOf(server()));
    }
}

// `cmake --install build`: the program in <prefix>/bin finds the model host in
// <prefix>/libexec/ambermoxel, whose llama-server runs the tiny model.
TEST_F(RealServer, TheInstalledTreeRunsAModel) {
    const fs::path prefix = stamps / "prefix";
    const Ran ran = run("cmake --install '" + std::string(MOXEL_BUILD_DIR) + "' --prefix '" + prefix.string() + "'");
    ASSERT_EQ(ran.status, 0) << ran.output;
    const fs::path libexec = prefix / "libexec" / "ambermoxel";
    EXPECT_TRUE(fs::exists(prefix / "bin" / "ambermoxel"));
    ASSERT_TRUE(fs::exists(libexec / "llama-server"));
    const auto host = BuiltInRuntime::hostIn(prefix / "bin");
    ASSERT_EQ(host, libexec / "moxel-model-host");

    BuiltInRuntime::Seams seams;
    seams.threads = 1;
    BuiltInRuntime runtime(stamps, [host] { return host; }, seams);
    runtime.answersInline(true);
    const BuiltInModel local = ExtensionModels::trial(tinyModel());
    runtime.start(local);
    EXPECT_EQ(runtime.loaded(), local);
    runtime.stop();
}

}  // namespace
}  // namespace moxel::test::realserver
