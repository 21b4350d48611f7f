// The pack tool's fill records and its checks of the model list.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Library/PackTool.h"
#include "Library/SignedFile.h"
#include "models/FeedKeys.h"

namespace moxel {
namespace {

using Score = PackTool::FillRecord::Score;

// recording() takes the earlier results and returns the new ones, so each step feeds the next. The
// braces fill a Score in the order right, answerable, invented, unanswerable, offered.
TEST(PackToolRecords, RecordingKeepsScoresOfTheSameVersionOnly) {
    PackTool::FillResults results;
    results = PackTool::recording({52, 60, 1, 8, 3}, "quenta-pro-q4", "sales.replies", "aaa", results);
    // The same digest with another model adds a score beside the first.
    results = PackTool::recording({47, 60, 2, 8, std::nullopt}, "derure-8b-q1", "sales.replies", "aaa", results);
    ASSERT_EQ(results.at("sales.replies").models.size(), 2u);
    // The same digest and the same model replace the score, so the count of right answers goes
    // from 47 to 40 and the pack still has two models.
    results = PackTool::recording({40, 60, 0, 8, std::nullopt}, "derure-8b-q1", "sales.replies", "aaa", results);
    EXPECT_EQ(results.at("sales.replies").models.at("derure-8b-q1").right, 40);
    // A new digest drops the scores measured on the old file.
    results = PackTool::recording({50, 60, 0, 8, 0}, "quenta-pro-q4", "sales.replies", "bbb", results);
    EXPECT_EQ(results.at("sales.replies").sha256, "bbb");
    // Only the newly measured model is left: the other score was not measured on "bbb" and goes
    // with the old digest.
    EXPECT_EQ(results.at("sales.replies").models.size(), 1u);
}

// An absent offered count and a count of 0 are different facts and must stay so through writing
// and reading. Absent leaves the member out, while 0 is written as 0.
TEST(PackToolRecords, ResultsFileRoundTripAndAbsentOffered) {
    PackTool::FillResults results =
        PackTool::recording({47, 60, 2, 8, std::nullopt}, "derure-8b-q1", "p", "aaa", {});
    results = PackTool::recording({1, 2, 3, 4, 0}, "quenta-pro-q4", "p", "aaa", results);
    nlohmann::json json = PackTool::json(results);
    // contains() is used because indexing a non-const json value with a missing key would insert
    // that key as null.
    EXPECT_FALSE(json["p"]["models"]["derure-8b-q1"].contains("offered"));
    EXPECT_EQ(json["p"]["models"]["quenta-pro-q4"]["offered"], 0);
    EXPECT_EQ(PackTool::fillResults(json), results);
    // A score with its offered count absent equals only another without one.
    EXPECT_NE((Score{1, 2, 3, 4, std::nullopt}), (Score{1, 2, 3, 4, 0}));

    // One bad entry makes the whole file unreadable; nothing is skipped. The samples are a top
    // level that is no object, a record that is no object, a record without a digest, a score
    // lacking counts, and a count that is not a whole number.
    for (const char* broken : {R"([])", R"({"p": 1})", R"({"p": {"models": {}}})",
                               R"({"p": {"sha256": "a", "models": {"m": {"right": 1}}}})",
                               R"({"p": {"sha256": "a", "models": {"m": {"right": 1.5, "answerable": 1, "invented": 0, "unanswerable": 0}}}})"}) {
        SCOPED_TRACE(broken);
        EXPECT_EQ(PackTool::fillResults(nlohmann::json::parse(broken)), std::nullopt);
    }
}

TEST(PackToolRecords, PercentagesRoundSharesAndCutGates) {
    // Shares are rounded to the nearest whole percent: 84.9 becomes 85, and 47/60 = 78.3 becomes
    // 78.
    EXPECT_EQ(PackTool::percent(0.849), 85);
    EXPECT_EQ(PackTool::percent(47.0 / 60), 78);
    EXPECT_EQ(PackTool::percent(0.125), 13);  // halves away from zero
    EXPECT_EQ(PackTool::percent(2.0 / 8), 25);
    // The gates are compared in the order fillGates() returns them, so reordering that list fails
    // here even when the values stay the same.
    std::vector<int64_t> gates;
    for (const auto& gate : PackTool::fillGates()) gates.push_back(PackTool::gatePercent(gate.right));
    EXPECT_EQ(gates, (std::vector<int64_t>{85, 80}));
    EXPECT_EQ(PackTool::gatePercent(PackTool::fillGates()[0].invented), 20);
}

// The revision is the first 40 characters of the 64-character digest, and n keeps the file names
// and sizes of the builds apart.
nlohmann::json modelBuild(const std::string& digest, int n) {
    return {{"revision", digest.substr(0, 40)}, {"file", "model-" + std::to_string(n) + ".gguf"},
            {"bytes", 1000 + n}, {"sha256", digest}, {"source", "gateway"}, {"minApp", "1.0"}};
}

TEST(PackToolModels, UnsignedAndSignedListsAreSummarised) {
    test::TemporaryFolder folder;
    test::FeedKey key = test::FeedKey::make(folder.path(), "models");
    // Each digest is 64 characters long and the summary shows the first eight. The second one
    // changes letter right after those eight, so showing more than ebbbbbbb would be noticed.
    const std::string first = "e" + std::string(63, 'a');
    const std::string second = "e" + std::string(7, 'b') + std::string(56, 'c');
    const std::string third = "e" + std::string(63, 'd');
    // The second build of tork is listed as withdrawn by its digest, which is what puts the "!"
    // behind its short form. A json object keeps its keys sorted, so quenta-1b-q4 is printed
    // before tork.
    nlohmann::json models = {{"tork", {{"builds", {modelBuild(first, 1), modelBuild(second, 2)}}, {"withdrawn", {second}}}},
                             {"quenta-1b-q4", {{"builds", {modelBuild(third, 3)}}, {"withdrawn", nlohmann::json::array()}}}};
    nlohmann::json document = {{"schemaVersion", 1}, {"source", "library"}, {"shelf", "models"},
                               {"published", "2026-10-26T12:00:00Z"}, {"models", models}};
    const std::string sealed = SignedFile::seal(document.dump(), "k", key.key);

    EXPECT_EQ(PackTool::openModels(sealed, key.publicKey),
              PackTool::Outcome::summary("published 2026-10-26T12:00:00Z, 2 models\n  quenta-1b-q4: eddddddd\n"
                                         "  tork: eaaaaaaa ebbbbbbb!"));
    // With no key at all the answer is a fixed sentence, while a wrong key, tried next, need only
    // fail.
    EXPECT_EQ(PackTool::openModels(sealed, std::nullopt),
              PackTool::Outcome::failure("This version of Amber Moxel has no key for the library."));
    EXPECT_FALSE(PackTool::openModels(sealed, test::FeedKey::make(folder.path(), "other").publicKey).ok);

    // The unsigned list has no source, shelf or published date, so its summary counts models,
    // builds and withdrawals and shows no date.
    nlohmann::json library = {{"schemaVersion", 1}, {"models", models}};
    EXPECT_EQ(PackTool::validateModels(library.dump()), PackTool::Outcome::summary("2 models, 3 builds, 1 withdrawn"));
    EXPECT_FALSE(PackTool::validateModels("not json").ok);
    // This is the well-known SHA-256 test value for "abc"; it also fixes the form of digests as
    // lower-case hexadecimal.
    EXPECT_EQ(PackTool::sha256("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

}  // namespace
}  // namespace moxel
