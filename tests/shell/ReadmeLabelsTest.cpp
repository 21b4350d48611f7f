// Each "scripts/test.sh -L <label>" line of the README names tests that CTest has registered.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>

#include "support/SourceTree.h"

namespace fs = std::filesystem;

namespace moxel {
namespace {

// How many tests `ctest -N -L label` lists in the build folder.
int testsLabelled(const fs::path& build, const std::string& label) {
    const std::string command = "cd '" + build.string() + "' && ctest -N -L '" + label + "' 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return -1;
    std::string output;
    char chunk[4096];
    while (const std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) output.append(chunk, n);
    ::pclose(pipe);
    std::smatch total;
    static const std::regex totalLine("Total Tests: ([0-9]+)");
    return std::regex_search(output, total, totalLine) ? std::stoi(total[1]) : -1;
}

TEST(ReadmeLabels, EveryAreaTheReadmeNamesHasTests) {
    std::ifstream readme(fs::path(test::sourceDir()) / "README.md");
    std::stringstream text;
    text << readme.rdbuf();
    const std::string all = text.str();
    // The program is build/AmberMoxel/ambermoxel: its build folder is two up.
    const fs::path build = fs::path(MOXEL_PROGRAM).parent_path().parent_path();
    static const std::regex line("scripts/test\\.sh -L ([A-Za-z0-9_/]+)");
    int named = 0;
    for (auto it = std::sregex_iterator(all.begin(), all.end(), line); it != std::sregex_iterator(); ++it) {
        const std::string label = (*it)[1];
        EXPECT_GT(testsLabelled(build, label), 0) << "the README names the label \"" << label << "\" but no test has it";
        ++named;
    }
    EXPECT_GT(named, 10) << "the README's list of labels was not found";
}

}  // namespace
}  // namespace moxel
