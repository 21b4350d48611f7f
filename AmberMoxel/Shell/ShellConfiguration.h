#pragma once
// The application's configuration: the information dictionary (compiled in, with the keys a
// build supplies in the shipped "info.json" laid over it) and the process environment, read
// once at start.
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "Library/LibraryKeys.h"

namespace moxel {

struct ShellConfiguration {
    static constexpr const char* name = "Amber Moxel";
    static constexpr const char* bundleIdentifier = "app.ambermoxel";
    static const char* builtVersion();

    std::map<std::string, std::string> environment;
    nlohmann::json info = nlohmann::json::object();
    AppConfiguration configuration;
    // MOXEL_UNDER_TESTS=1: the program runs under its test suite.
    bool runningUnderTests = false;
    // MOXEL_LATENCY_LOG: the file finished latency records are appended to.
    std::optional<std::filesystem::path> latencyLog;

    // The compiled-in information dictionary.
    static nlohmann::json builtInInfo();
    // `infoFile`'s object laid over the built-in dictionary; a missing or unreadable file, or one
    // that is not an object, adds nothing.
    static ShellConfiguration read(std::map<std::string, std::string> environment,
                                   const std::optional<std::filesystem::path>& infoFile);

    static std::map<std::string, std::string> processEnvironment();
    std::optional<std::string> variable(const std::string& name) const;
};

}  // namespace moxel
