// The pack tool's command line: each command's output and exit status, the fill results file it
// records into, and the program itself.
#include <gtest/gtest.h>

#include <sstream>

#include <nlohmann/json.hpp>

#include "Library/PackTool.h"
#include "Library/PackToolCommand.h"
#include "Library/SignedFile.h"
#include "models/FeedKeys.h"
#include "support/SpawnedProgram.h"
#include "support/SourceTree.h"

namespace moxel {
namespace {

// Most checks call the command in this process and compare its exit status, standard output and
// standard error with a table; the last test starts the built program and reads the same results
// from outside. The fixture writes fresh input files for each test, and every command works on
// paths inside that temporary folder. Status 0 is success, 1 means the arguments were taken but a
// file or key was refused, and 2 means the arguments themselves were wrong.
struct Ran {
    int status = 0;
    std::string out;
    std::string error;
};

// String streams stand in for the two output channels, so a test can tell a summary from an error
// without starting a process.
Ran run(const std::vector<std::string>& arguments) {
    std::ostringstream out, error;
    int status = PackToolCommand::run(arguments, out, error);
    return {status, out.str(), error.str()};
}

class PackToolCommandTest : public ::testing::Test {
protected:
    void SetUp() override {
        // 64 characters, the length of a SHA-256 in hex. The revision is its first 40, so both
        // begin with "eaaaaaaa", the short form the signed-models summary prints.
        const std::string digest = "e" + std::string(63, 'a');
        nlohmann::json build = {{"revision", digest.substr(0, 40)}, {"file", "m.gguf"}, {"bytes", 10},
                                {"sha256", digest}, {"source", "gateway"}, {"minApp", "1.0"}};
        nlohmann::json models = {{"tork", {{"builds", {build}}, {"withdrawn", nlohmann::json::array()}}}};
        test::writeWhole(file("models.json"), nlohmann::json{{"schemaVersion", 1}, {"models", models}}.dump());
        // Holds the same models as models.json, so the plain and the signed check describe one
        // build. The published time comes back word for word in the summary.
        nlohmann::json feed = {{"schemaVersion", 1}, {"source", "library"}, {"shelf", "models"},
                               {"published", "2026-10-26T12:00:00Z"}, {"models", models}};
        test::writeWhole(file("signed.json"), SignedFile::seal(feed.dump(), "k", key.key));
        test::writeWhole(file("key.pem"), key.publicPEM);
        // A well-formed public key that did not seal signed.json: it separates a wrong key from a
        // file that is no key at all, for which pack.json is used.
        test::writeWhole(file("other.pem"), test::FeedKey::make(folder.path(), "other").publicPEM);
        test::writeWhole(file("pack.json"), "{\"id\": \"sales.replies\"}");
    }
    // Only builds the path and creates nothing, which is why file("absent.json") can name a
    // missing file.
    std::string file(const std::string& name) const { return (folder.path() / name).string(); }
    std::filesystem::path results() const { return folder.path() / PackTool::fillRecordPath; }

    // Must stay declared before the key: members are initialised in declaration order, and the
    // key's initialiser uses this folder's path.
    test::TemporaryFolder folder;
    test::FeedKey key = test::FeedKey::make(folder.path(), "library");
};

TEST_F(PackToolCommandTest, ChecksPrintTheirSummaryOrTheirSentence) {
    struct Case {
        std::vector<std::string> arguments;
        int status;
        std::string out;
        std::string error;  // the start of what goes to standard error
    };
    const std::vector<Case> cases = {
        {{"models", file("models.json")}, 0, "1 models, 1 builds, 0 withdrawn\n", ""},
        {{"models", file("signed.json")}, 1, "", ""},
        {{"models", file("absent.json")}, 1, "", file("absent.json") + ": cannot read it\n"},
        {{"models", folder.path().string()}, 1, "", folder.path().string() + ": cannot read it\n"},
        {{"signed-models", file("signed.json"), file("key.pem")}, 0,
         "published 2026-10-26T12:00:00Z, 1 models\n  tork: eaaaaaaa\n", ""},
        {{"signed-models", file("signed.json")}, 1, "", "This version of Amber Moxel has no key for the library.\n"},
        {{"signed-models", file("signed.json"), file("other.pem")}, 1, "", ""},
        {{"signed-models", file("signed.json"), file("pack.json")}, 1, "", file("pack.json") + ": not a P-256 public key\n"},
        {{"sha256", file("pack.json")}, 0, PackTool::sha256("{\"id\": \"sales.replies\"}") + "\n", ""},
        {{}, 2, "", "usage: "},
        {{"models"}, 2, "", "usage: "},
        {{"models", file("models.json"), "extra"}, 2, "", "usage: "},
        {{"publish", file("models.json")}, 2, "", "usage: "},
        {{"record", folder.path().string(), "p", file("pack.json"), "m", "1", "2", "3"}, 2, "", "usage: "},
        {{"record", folder.path().string(), "p", file("pack.json"), "m", "1", "x", "3", "4"}, 2, "", "“x” is not a count\n"},
        {{"record", folder.path().string(), "p", file("pack.json"), "m", "1", "2", "-3", "4"}, 2, "", "“-3” is not a count\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.arguments));
        Ran ran = run(c.arguments);
        EXPECT_EQ(ran.status, c.status);
        EXPECT_EQ(ran.out, c.out);
        // Compares only as many characters as the case gives, so "usage: " matches however long
        // the usage text is. An empty expectation matches anything.
        EXPECT_EQ(ran.error.substr(0, c.error.size()), c.error);
        if (c.status != 0) {
            // Covers the cases with no expected sentence: a failure must still say something.
            EXPECT_FALSE(ran.error.empty());
        }
    }
    EXPECT_FALSE(std::filesystem::exists(results()));  // no failed record wrote anything
}

TEST_F(PackToolCommandTest, RecordKeepsScoresOfThePacksCurrentBytesOnly) {
    auto record = [&](const std::string& model, std::vector<std::string> score) {
        std::vector<std::string> arguments = {"record", folder.path().string(), "sales.replies", file("pack.json"), model};
        arguments.insert(arguments.end(), score.begin(), score.end());
        return run(arguments);
    };
    // Reads the file back through the tool's own reader, so the comparison is between parsed
    // results and not their JSON layout.
    auto stored = [&] { return PackTool::fillResults(nlohmann::json::parse(test::readWhole(results()))); };
    // Taken before the pack is rewritten below, so it stays the digest of the old bytes.
    const std::string first = PackTool::sha256(test::readWhole(file("pack.json")));

    // No results file exists yet, so this also shows that the first record starts one. The fifth
    // count is optional: the next call leaves it out and is expected to store nullopt.
    Ran ran = record("quenta-pro-q4", {"52", "60", "1", "8", "3"});
    EXPECT_EQ(ran.status, 0) << ran.error;
    EXPECT_EQ(ran.out, "sales.replies " + first.substr(0, 8) + ": quenta-pro-q4 recorded\n");
    ASSERT_EQ(record("derure-8b-q1", {"47", "60", "2", "8"}).status, 0);
    PackTool::FillResults expected = PackTool::recording({52, 60, 1, 8, 3}, "quenta-pro-q4", "sales.replies", first, {});
    // Builds on the previous value, so both models are expected side by side under one digest.
    expected = PackTool::recording({47, 60, 2, 8, std::nullopt}, "derure-8b-q1", "sales.replies", first, expected);
    EXPECT_EQ(stored(), expected);

    // A changed pack file drops the scores measured on the old bytes.
    test::writeWhole(file("pack.json"), "{\"id\": \"sales.replies\", \"version\": \"2\"}");
    ASSERT_EQ(record("derure-8b-q1", {"50", "60", "0", "8"}).status, 0);
    auto now = stored();
    ASSERT_TRUE(now);
    // Two models were stored before. Only derure-8b-q1 was recorded against the new bytes, so
    // quenta-pro-q4 must be gone.
    EXPECT_EQ(now->at("sales.replies").models.size(), 1u);
    EXPECT_EQ(now->at("sales.replies").sha256, PackTool::sha256(test::readWhole(file("pack.json"))));

    // A results file that does not read is refused and left as it was.
    for (const std::string broken : {"not json", "{\"p\": 1}"}) {
        test::writeWhole(results(), broken);
        ran = record("derure-8b-q1", {"50", "60", "0", "8"});
        EXPECT_EQ(ran.status, 1);
        EXPECT_EQ(ran.error, "tests/results/fill.json: not a fill results file; it was left as it is\n");
        EXPECT_EQ(test::readWhole(results()), broken);
    }
}

TEST_F(PackToolCommandTest, TheProgramRunsTheCommands) {
    test::SpawnedProgram program({MOXEL_PACK_TOOL, {"signed-models", file("signed.json"), file("key.pem")}, {}, {}});
    ASSERT_TRUE(program.started());
    EXPECT_EQ(program.readLine(), "published 2026-10-26T12:00:00Z, 1 models");
    EXPECT_EQ(program.readLine(), "  tork: eaaaaaaa");
    auto status = program.stop(0);
    ASSERT_TRUE(status);
    // WEXITSTATUS has a meaning only after a normal exit, so WIFEXITED is asked first; a program
    // ended by a signal fails here.
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);

    // sha256 without a file is a usage error, which shows that a status other than 0 also reaches
    // the caller of the program.
    test::SpawnedProgram wrong({MOXEL_PACK_TOOL, {"sha256"}, {}, {}});
    auto usage = wrong.stop(0);
    ASSERT_TRUE(usage);
    EXPECT_TRUE(WIFEXITED(*usage) && WEXITSTATUS(*usage) == 2);
}

}  // namespace
}  // namespace moxel
