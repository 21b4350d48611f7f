// The map of the tree is docs/ARCHITECTURE.md: every folder of the two libraries has a row of its
// own in the tables of its section on layers and folders (a mention in the prose is no row), and
// every top-level folder is named somewhere on the page, so that a folder added without a word
// there fails here.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "support/SourceTree.h"

namespace fs = std::filesystem;

namespace moxel {
namespace {

std::string treeMapText(const fs::path& file) {
    std::ifstream in(file);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(TreeMap, EveryFolderIsNamedOnTheArchitecturePage) {
    const fs::path root = test::sourceDir();
    const std::string page = treeMapText(root / "docs" / "ARCHITECTURE.md");
    const auto from = page.find("## 2. Layers and folders");
    const auto to = page.find("\n## 3.", from);
    ASSERT_NE(from, std::string::npos) << "the page's section on layers and folders was not found";
    const std::string folders = page.substr(from, to - from);

    int checked = 0;
    for (const char* library : {"AmberMoxelCore", "AmberMoxel"}) {
        for (const auto& entry : fs::directory_iterator(root / library)) {
            if (!entry.is_directory()) continue;
            const std::string name = entry.path().filename().string();
            EXPECT_NE(folders.find("\n| `" + name + "/` |"), std::string::npos)
                << library << "/" << name << "/ has no row in the section on layers and folders";
            ++checked;
        }
    }
    for (const auto& entry : fs::directory_iterator(root)) {
        const std::string name = entry.path().filename().string();
        // Hidden folders and build folders (build/, build-fuzz/) are not part of the tree's map.
        if (!entry.is_directory() || name.front() == '.' || name.rfind("build", 0) == 0) continue;
        EXPECT_NE(page.find("`" + name + "/`"), std::string::npos) << name << "/ is not named on the page";
        ++checked;
    }
    EXPECT_GT(checked, 60);
}

}  // namespace
}  // namespace moxel
