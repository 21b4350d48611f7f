/*
 * Builds the start-up configuration in layers: built-in keys first, the optional file's keys over
 * them, then the typed configuration and the environment switches drawn from the result.
 */
#include "Shell/ShellConfiguration.h"

#include "Platform/JSONText.h"

#include <fstream>
#include <sstream>

extern char** environ;

namespace moxel {

const char* ShellConfiguration::builtVersion() {
#ifdef MOXEL_VERSION
    return MOXEL_VERSION;
#else
    return "0.1.0";
#endif
}

nlohmann::json ShellConfiguration::builtInInfo() {
    return nlohmann::json{{"CFBundleName", name},
                          {"CFBundleIdentifier", bundleIdentifier},
                          {AppConfiguration::versionName, builtVersion()}};
}

ShellConfiguration ShellConfiguration::read(std::map<std::string, std::string> environment,
                                            const std::optional<std::filesystem::path>& infoFile) {
    ShellConfiguration shell;
    shell.environment = std::move(environment);
    shell.info = builtInInfo();
    if (infoFile) {
        std::ifstream in(*infoFile, std::ios::binary);
        if (in) {
            std::stringstream text;
            text << in.rdbuf();
            auto extra = JSONText::parseOrDiscarded(text.str());
            // The overlay works on top-level keys only: a nested object in the file replaces the
            // built-in value whole and is not merged.
            if (!extra.is_discarded() && extra.is_object())
                for (auto& [key, value] : extra.items()) shell.info[key] = value;
        }
    }
    // Must follow the overlay, or the file's keys would not reach the typed configuration.
    shell.configuration = AppConfiguration::fromInfo(shell.info);
    // Only "1" counts; "true" or an empty value leaves this false.
    shell.runningUnderTests = shell.variable("MOXEL_UNDER_TESTS") == std::optional<std::string>("1");
    if (auto path = shell.variable("MOXEL_LATENCY_LOG"); path && !path->empty()) shell.latencyLog = *path;
    return shell;
}

std::map<std::string, std::string> ShellConfiguration::processEnvironment() {
    std::map<std::string, std::string> values;
    for (char** entry = environ; entry && *entry; ++entry) {
        std::string text(*entry);
        auto equals = text.find('=');
        if (equals == std::string::npos) continue;
        // Splits at the first equals sign, so "A=b=c" gives A the value "b=c". With a repeated
        // name, emplace keeps the first entry.
        values.emplace(text.substr(0, equals), text.substr(equals + 1));
    }
    return values;
}

std::optional<std::string> ShellConfiguration::variable(const std::string& key) const {
    auto found = environment.find(key);
    if (found == environment.end()) return std::nullopt;
    return found->second;
}

}  // namespace moxel
