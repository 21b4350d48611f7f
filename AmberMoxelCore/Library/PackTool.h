#pragma once
// The maintainers' checker of a working copy of the library: one template pack, the model list
// (unsigned and signed), and a whole pack folder with its triggers, template ids, languages,
// blank hints, named fields, phrasebooks, fill cases and recorded fill results held to the
// quality gates. Every finding is a finished sentence; nothing is written. Synchronous on the
// caller's thread; calls may run on several threads at once.
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "Security/SignedToken.h"

namespace moxel {

class PackTool {
public:
    PackTool() = delete;

    // A summary, or the sentence of the error that the check met.
    struct Outcome {
        bool ok = false;
        std::string text;
        static Outcome summary(std::string text) { return {true, std::move(text)}; }
        static Outcome failure(std::string text) { return {false, std::move(text)}; }
        bool operator==(const Outcome&) const = default;
    };

    // What library() found: report lines and problem sentences, each in the order made.
    struct Report {
        std::vector<std::string> lines;
        std::vector<std::string> problems;
        bool operator==(const Report&) const = default;
    };

    // The recorded fill results of one version of a pack.
    struct FillRecord {
        struct Score {
            int64_t right = 0;
            int64_t answerable = 0;
            int64_t invented = 0;
            int64_t unanswerable = 0;
            std::optional<int64_t> offered;
            bool operator==(const Score&) const = default;
        };
        std::string sha256;
        std::map<std::string, Score> models;
        bool operator==(const FillRecord&) const = default;
    };
    using FillResults = std::map<std::string, FillRecord>;

    // A model's quality gate: the least right share and the greatest invented share that pass.
    struct Gate {
        std::string model;
        double right = 0;
        double invented = 0;
    };
    static const std::vector<Gate>& fillGates();
    static constexpr const char* fillRecordPath = "tests/results/fill.json";
    static constexpr int64_t unanswerableMinimum = 5;

    // Decodes and counts one pack file: "<id> <version>: <n> templates, <m> blanks".
    static Outcome validate(std::string_view bytes);
    // The unsigned model list: "<n> models, <m> builds, <w> withdrawn".
    static Outcome validateModels(std::string_view bytes);
    // The signed model list opened with `key`: "published <text>, <n> models" and a line per model.
    static Outcome openModels(std::string_view bytes, const std::optional<P256PublicKey>& key);
    // 64 lowercase hexadecimal characters.
    static std::string sha256(std::string_view bytes);
    // The named-field problems of a library template's text.
    static std::vector<std::string> fieldProblems(std::string_view text);
    // Checks the pack folder of a working copy; never throws.
    static Report library(const std::filesystem::path& packFolder);

    // The results with `score` recorded for `model` on `pack` at digest `sha256`; scores measured
    // on another version of the pack are dropped.
    static FillResults recording(const FillRecord::Score& score, const std::string& model, const std::string& pack,
                                 const std::string& sha256, FillResults results);
    static nlohmann::json json(const FillResults& results);
    // The results file's object; nothing when it is not that shape.
    static std::optional<FillResults> fillResults(const nlohmann::json& json);

    // A share as a whole percentage (nearest, halves away from zero) and a gate's value as one
    // (cut toward zero).
    static int64_t percent(double share);
    static int64_t gatePercent(double gate);
};

}  // namespace moxel
