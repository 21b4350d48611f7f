// Each "scripts/test.sh -L <label>" line of the README names tests that CTest has registered.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/SourceTree.h"

namespace fs = std::filesystem;

namespace moxel {
namespace {

// Every test CTest has registered in the build folder with its labels, as `ctest --show-only`
// lists them (one listing for all the labels asked about); nothing when it cannot be read.
std::optional<std::vector<std::vector<std::string>>> registeredLabels(const fs::path& build) {
    const std::string command = "cd '" + build.string() + "' && ctest --show-only=json-v1 2>/dev/null";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return std::nullopt;
    QByteArray output;
    char chunk[65536];
    while (const std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) output.append(chunk, qsizetype(n));
    ::pclose(pipe);
    const QJsonDocument listing = QJsonDocument::fromJson(output);
    if (!listing.isObject() || !listing.object().value("tests").isArray()) return std::nullopt;
    std::vector<std::vector<std::string>> tests;
    for (const QJsonValue& test : listing.object().value("tests").toArray()) {
        std::vector<std::string>& labels = tests.emplace_back();
        for (const QJsonValue& property : test.toObject().value("properties").toArray())
            if (property.toObject().value("name").toString() == "LABELS")
                for (const QJsonValue& label : property.toObject().value("value").toArray())
                    labels.push_back(label.toString().toStdString());
    }
    return tests;
}

// How many tests `ctest -N -L label` picks by their labels: those with a label the expression
// `label` is found in (it lists the set-ups of their fixtures too, which an empty pick has none of).
int testsLabelled(const std::vector<std::vector<std::string>>& tests, const std::string& label) {
    const std::regex wanted(label);
    return int(std::count_if(tests.begin(), tests.end(), [&](const std::vector<std::string>& labels) {
        return std::any_of(labels.begin(), labels.end(), [&](const std::string& l) { return std::regex_search(l, wanted); });
    }));
}

TEST(ReadmeLabels, EveryAreaTheReadmeNamesHasTests) {
    std::ifstream readme(fs::path(test::sourceDir()) / "README.md");
    std::stringstream text;
    text << readme.rdbuf();
    const std::string all = text.str();
    // The program is build/AmberMoxel/ambermoxel: its build folder is two up.
    const fs::path build = fs::path(MOXEL_PROGRAM).parent_path().parent_path();
    const auto tests = registeredLabels(build);
    ASSERT_TRUE(tests && !tests->empty()) << "ctest listed no tests in " << build.string();
    static const std::regex line("scripts/test\\.sh -L ([A-Za-z0-9_/]+)");
    int named = 0;
    for (auto it = std::sregex_iterator(all.begin(), all.end(), line); it != std::sregex_iterator(); ++it) {
        const std::string label = (*it)[1];
        EXPECT_GT(testsLabelled(*tests, label), 0) << "the README names the label \"" << label << "\" but no test has it";
        ++named;
    }
    EXPECT_GT(named, 10) << "the README's list of labels was not found";
}

}  // namespace
}  // namespace moxel
