#pragma once
// Shared pieces of the template tests: the schema's sample moment pinned as "now", templates
// and packs made in a line, and Python's json module as the outside reader of written files.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

#include <nlohmann/json.hpp>

#include "Fill/Calendar.h"
#include "Templates/MomentSource.h"
#include "Templates/TemplatePack.h"

namespace moxel::test {

// Saturday 17 October 2026, 14:05 in London, British English.
inline SnippetMoment sampleMoment() {
    return SnippetMoment{dateFromSeconds(1792242300), Calendar{"Europe/London", "en_GB"}, "en_GB"};
}

// Pins the shared moment for the life of the object.
class PinnedMoment {
public:
    explicit PinnedMoment(SnippetMoment moment = sampleMoment()) : before_(MomentSource::shared()) {
        MomentSource::setShared(std::make_shared<FixedMomentSource>(moment));
    }
    ~PinnedMoment() { MomentSource::setShared(before_); }

private:
    std::shared_ptr<MomentSource> before_;
};

// The locale's pattern for a weekday, day and month is the ICU data's: with or without a comma
// after the weekday ("Saturday, 17 October"). Comparisons of such dates leave commas out.
inline std::string withoutCommas(std::string text) {
    text.erase(std::remove(text.begin(), text.end(), ','), text.end());
    return text;
}

inline Template makeTemplate(std::string trigger, std::string text, std::string id = {}) {
    Template t;
    t.id = id.empty() ? Template::newID() : std::move(id);
    t.trigger = std::move(trigger);
    t.text = std::move(text);
    return t;
}

inline TemplatePack makePack(std::string id, std::string name, std::vector<Template> templates,
                             std::string version = "1.0.0") {
    return TemplatePack(std::move(id), std::move(name), std::move(version), "Fernhill", "", std::nullopt,
                        std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::move(templates));
}

inline std::string fileText(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void writeText(const std::filesystem::path& file, const std::string& text) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

// Python's json reads each file whole; for a file marked sorted, every object's keys stand in
// ascending order as written, no value is null and no "/" is escaped. One Python process reads
// them all; the message of a success holds Python's sorted-keys dump of each, one per line.
inline ::testing::AssertionResult pythonReads(const std::vector<std::pair<std::filesystem::path, bool>>& files) {
    std::string script =
        "import json,sys\n"
        "args = sys.argv[1:]\n"
        "for path, flag in zip(args[0::2], args[1::2]):\n"
        "    sorted_keys = flag == '1'\n"
        "    def hook(pairs):\n"
        "        keys = [k for k, _ in pairs]\n"
        "        if sorted_keys and keys != sorted(keys): raise SystemExit('%s: keys out of order: %r' % (path, keys))\n"
        "        return dict(pairs)\n"
        "    text = open(path, encoding='utf-8').read()\n"
        "    data = json.loads(text, object_pairs_hook=hook)\n"
        "    def walk(x):\n"
        "        if x is None: raise SystemExit('%s: a null value' % path)\n"
        "        if isinstance(x, dict): [walk(v) for v in x.values()]\n"
        "        if isinstance(x, list): [walk(v) for v in x]\n"
        "    if sorted_keys:\n"
        "        walk(data)\n"
        "        if '\\\\/' in text: raise SystemExit('%s: an escaped slash' % path)\n"
        "    print(json.dumps(data, sort_keys=True, ensure_ascii=False))\n";
    auto scriptFile = std::filesystem::temp_directory_path() / ("moxel-json-oracle-" + std::to_string(::getpid()) + ".py");
    writeText(scriptFile, script);
    std::string command = "python3 -S -E '" + scriptFile.string() + "'";
    for (const auto& [file, sorted] : files) command += " '" + file.string() + "' " + (sorted ? "1" : "0");
    command += " 2>&1";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return ::testing::AssertionFailure() << "python3 did not start";
    std::string output;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) output.append(buffer, n);
    int status = ::pclose(pipe);
    if (status != 0) return ::testing::AssertionFailure() << output;
    return ::testing::AssertionSuccess() << output;
}

inline ::testing::AssertionResult pythonReads(const std::filesystem::path& file, bool sortedKeys = true) {
    return pythonReads(std::vector<std::pair<std::filesystem::path, bool>>{{file, sortedKeys}});
}

}  // namespace moxel::test
