#pragma once
// Shared pieces of the import tests: fixtures read from tests/imports/data, a fixed "now", the
// triggers and texts of a report in a line, and a Python process as an outside reader.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "Imports/TemplateImport.h"
#include "support/SourceTree.h"

namespace moxel::test {

inline std::string importFixture(const std::string& name) {
    std::ifstream in(std::filesystem::path(sourceDir()) / "tests" / "imports" / "data" / name, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

inline Date importMoment() { return dateFromSeconds(1792242300); }

inline std::vector<std::string> reportTriggers(const TemplateImport::Report& report) {
    std::vector<std::string> out;
    for (const auto& t : report.templates) out.push_back(t.trigger);
    return out;
}

inline std::vector<std::string> textsOf(const std::vector<TemplateImport::Item>& items) {
    std::vector<std::string> out;
    for (const auto& item : items) out.push_back(item.text);
    return out;
}

inline Template::Blank describedBlank(std::optional<Template::Blank::Kind> type, std::optional<std::string> hint,
                                      std::optional<std::string> format = std::nullopt,
                                      std::optional<bool> on = std::nullopt) {
    Template::Blank blank;
    blank.type = type;
    blank.hint = std::move(hint);
    blank.format = std::move(format);
    blank.on = on;
    return blank;
}

// Runs a Python script with the file as its argument; the output, or a failure with it.
inline ::testing::AssertionResult pythonOutput(const std::string& script, const std::string& input, std::string& output) {
    auto base = std::filesystem::temp_directory_path() / ("moxel-import-oracle-" + std::to_string(::getpid()));
    {
        std::ofstream(base.string() + ".py") << script;
        std::ofstream(base.string() + ".in", std::ios::binary) << input;
    }
    std::string command = "python3 -E '" + base.string() + ".py' '" + base.string() + ".in' 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return ::testing::AssertionFailure() << "python3 did not start";
    output.clear();
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    int status = ::pclose(pipe);
    std::filesystem::remove(base.string() + ".py");
    std::filesystem::remove(base.string() + ".in");
    if (status != 0) return ::testing::AssertionFailure() << output;
    return ::testing::AssertionSuccess();
}

// A zip archive made by Python's zipfile: the body writes into `z` (a ZipFile, deflated); `data`,
// the archive's bytes, may then be changed before they are returned.
inline std::string zipMadeBy(const std::string& body, const std::string& after = "") {
    std::string script =
        "import io, sys, warnings, zipfile\n"
        "warnings.simplefilter('ignore')\n"
        "buffer = io.BytesIO()\n"
        "z = zipfile.ZipFile(buffer, 'w', zipfile.ZIP_DEFLATED)\n" +
        body +
        "z.close()\n"
        "data = bytearray(buffer.getvalue())\n" + after + "sys.stdout.buffer.write(bytes(data))\n";
    std::string output;
    EXPECT_TRUE(pythonOutput(script, "", output));
    return output;
}

}  // namespace moxel::test
