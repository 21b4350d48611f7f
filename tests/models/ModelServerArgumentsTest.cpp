/*
 * Checks the exact argument list a catalogue model gives for its server, order included. Expected
 * lists are built from a common head and a tail that depends on the model's fields. Models come
 * from the catalogue by row number, and a test that changes a field works on a copy, so the shared
 * catalogue stays as it was. The last test alone writes files, in a temporary folder that it
 * removes at its end.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "Models/BuiltInModel.h"
#include "Models/ModelFiles.h"

namespace moxel {
namespace {

using Arguments = std::vector<std::string>;

// The row numbers in these tests follow the catalogue's order, so moving a row there means
// changing them here. A row past the end throws instead of reading stray memory.
const BuiltInModel& argumentsRow(size_t index) { return BuiltInModel::catalog().at(index); }

const std::filesystem::path hub = "/nonexistent/hub";

std::string pathOf(const BuiltInModel& model) { return ModelFiles::snapshotPath(model, hub).string(); }

// Each slot has 8192 tokens of context: the server divides the whole among its slots.
Arguments head(const BuiltInModel& model, const std::string& slots, int port = 8080, int threads = 4) {
    // Two slots give a --ctx-size of 16384, one gives 8192. Tests below read this list by index
    // (path at 1, port at 7, threads at 15, thinking switch at 20), so an argument inserted before
    // one of these shifts it.
    return {"--model", pathOf(model), "--alias", "moxel-local", "--host", "127.0.0.1", "--port",
            std::to_string(port), "--ctx-size", std::to_string(8192 * std::stoi(slots)), "--parallel", slots,
            "--n-gpu-layers", "99", "--threads", std::to_string(threads), "--no-webui", "--reasoning", "off",
            "--chat-template-kwargs", "{\"enable_thinking\":false}", "--cache-ram", "512"};
}

// The first list is taken by value and extended, so the caller's own list is left alone.
Arguments join(Arguments a, const Arguments& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

TEST(ModelServerArguments, EveryCatalogueRow) {
    struct Case {
        size_t row;
        std::string slots;
        Arguments tail;
    };
    // Row 3 serves as row 2's draft model, yet started by itself it adds nothing to the head.
    const std::vector<Case> cases{
        {0, "2", {"--no-cache-idle-slots", "--swa-full"}},
        {1, "1", {"--cache-type-k", "q8_0", "--cache-type-v", "q8_0"}},
        {2, "1", {"--swa-full", "--spec-type", "draft-mtp", "--model-draft", pathOf(argumentsRow(3)), "--spec-draft-n-max", "3"}},
        {3, "1", {}},
        {4, "1", {"--no-jinja", "--chat-template", "gemma"}},
    };
    for (const Case& c : cases) {
        const BuiltInModel& model = argumentsRow(c.row);
        SCOPED_TRACE(model.id);
        Arguments arguments = model.serverArguments(8080, 4, {}, hub);
        EXPECT_EQ(arguments, join(head(model, c.slots), c.tail));
    }
    // The thinking switch is one 25-character argument.
    EXPECT_EQ(argumentsRow(0).serverArguments(8080, 4, {}, hub).at(20).size(), 25u);
}

TEST(ModelServerArguments, PortThreadsAndExtraComeWhereTheyBelong) {
    // Row 4 already brings its own --chat-template, so the extra one makes the flag appear twice.
    // Both must stay in the list, the caller's after the model's.
    Arguments arguments = argumentsRow(4).serverArguments(54321, 12, {"--chat-template", "other", "--verbose"}, hub);
    EXPECT_EQ(arguments.at(6), "--port");
    EXPECT_EQ(arguments.at(7), "54321");
    EXPECT_EQ(arguments.at(14), "--threads");
    EXPECT_EQ(arguments.at(15), "12");
    // Extra arguments come after every conditional one, so a repeated flag comes last.
    EXPECT_EQ(arguments, join(head(argumentsRow(4), "1", 54321, 12),
                              {"--no-jinja", "--chat-template", "gemma", "--chat-template", "other", "--verbose"}));
}

TEST(ModelServerArguments, SlotsFollowPurposeAndGuidance) {
    struct Case {
        BuiltInModel::Purpose purpose;
        double guidance;
        std::string slots;
        bool idleSlots;
        bool swaFull;
    };
    // Only a writing model with guidance above 1.0 gets a second slot: 1.0 stays at one, 1.01
    // takes two and adds --no-cache-idle-slots. Tool and part models keep one slot even at 3.0,
    // and go without --swa-full.
    for (const Case& c : std::vector<Case>{
             {BuiltInModel::Purpose::writing, 1.0, "1", false, true},
             {BuiltInModel::Purpose::writing, 1.01, "2", true, true},
             {BuiltInModel::Purpose::writing, 0.5, "1", false, true},
             {BuiltInModel::Purpose::tool, 3.0, "1", false, false},
             {BuiltInModel::Purpose::part, 3.0, "1", false, false},
         }) {
        // Row 3 has an empty tail in the catalogue, so whatever shows up in the tail here comes
        // from the two fields set next.
        BuiltInModel model = argumentsRow(3);
        model.purpose = c.purpose;
        model.fieldGuidance = c.guidance;
        Arguments tail;
        if (c.idleSlots) tail.push_back("--no-cache-idle-slots");
        if (c.swaFull) tail.push_back("--swa-full");
        EXPECT_EQ(model.serverArguments(8080, 4, {}, hub), join(head(model, c.slots), tail))
            << static_cast<int>(c.purpose) << " " << c.guidance;
    }
}

TEST(ModelServerArguments, AllConditionalArgumentsInTheirOrder) {
    // Row 2 already has --swa-full and a draft model. The three changes add the second slot, the
    // chat template and the cache types, so every conditional group appears at once and their
    // order can be compared.
    BuiltInModel model = argumentsRow(2);
    model.fieldGuidance = 2.0;
    model.chatTemplate = "chatml";
    model.compactCache = true;
    EXPECT_EQ(model.serverArguments(1, 1, {"--x"}, hub),
              join(head(model, "2", 1, 1),
                   {"--no-cache-idle-slots", "--swa-full", "--no-jinja", "--chat-template", "chatml", "--cache-type-k",
                    "q8_0", "--cache-type-v", "q8_0", "--spec-type", "draft-mtp", "--model-draft", pathOf(argumentsRow(3)),
                    "--spec-draft-n-max", "3", "--x"}));
}

TEST(ModelServerArguments, DraftModel) {
    // A server that answers inline suggestions runs without its draft model.
    EXPECT_EQ(argumentsRow(2).serverArguments(8080, 4, {}, hub, false), join(head(argumentsRow(2), "1"), {"--swa-full"}));

    // A draft id that is not among the parts gives no speculative decoding.
    BuiltInModel stray = argumentsRow(2);
    stray.draftID = "no-such-drafter";
    EXPECT_EQ(stray.serverArguments(8080, 4, {}, hub), join(head(stray, "1"), {"--swa-full"}));

    BuiltInModel unpinned = argumentsRow(2);
    // With an empty list of parts the unchanged draft id matches nothing, so the draft arguments
    // drop out while --swa-full stays.
    unpinned.pinnedParts = std::vector<BuiltInModel>{};
    EXPECT_EQ(unpinned.serverArguments(8080, 4, {}, hub), join(head(unpinned, "1"), {"--swa-full"}));

    // A model at another build loads the draft part at that build's file.
    ModelBuild drafter = BuiltInModel::drafterBuild();
    drafter.file = "mtp-gemma-4-E2B-it-v2.gguf";
    // The repeated letters have the lengths of a hex SHA-256 and a full commit id. Using d for the
    // drafter and e for the main model lets the path checks below tell which build a path belongs
    // to.
    drafter.sha256 = std::string(64, 'd');
    drafter.revision = std::string(40, 'd');
    ModelBuild pro = argumentsRow(2).build();
    pro.sha256 = std::string(64, 'e');
    pro.revision = std::string(40, 'e');
    pro.parts = {{"gemma-4-e2b-mtp", drafter}};
    std::optional<BuiltInModel> moved = argumentsRow(2).at(pro);
    // The result is optional, so the test has to stop here before it is dereferenced.
    ASSERT_TRUE(moved.has_value());
    Arguments arguments = moved->serverArguments(8080, 4, {}, hub);
    std::string draftPath = pathOf(moved->parts().at(0));
    EXPECT_NE(draftPath, pathOf(argumentsRow(3)));
    EXPECT_NE(draftPath.find(std::string(40, 'd')), std::string::npos);
    EXPECT_EQ(arguments, join(head(*moved, "1"), {"--swa-full", "--spec-type", "draft-mtp", "--model-draft", draftPath,
                                                  "--spec-draft-n-max", "3"}));
    EXPECT_NE(arguments.at(1).find(std::string(40, 'e')), std::string::npos);
}

TEST(ModelServerArguments, ACompleteFileIsLoadedFromItsResolvedPath) {
    // The process id keeps test programs running side by side out of each other's folder.
    std::filesystem::path folder = std::filesystem::temp_directory_path() / ("moxel-server-arguments-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    BuiltInModel model = argumentsRow(4);
    // Matches the five characters of "GGUF!" written below, so the tiny file has the full size the
    // model states.
    model.bytes = 5;
    std::filesystem::path blob = ModelFiles::blobPath(model, folder);
    std::filesystem::path snapshot = ModelFiles::snapshotPath(model, folder);
    std::filesystem::create_directories(blob.parent_path());
    std::filesystem::create_directories(snapshot.parent_path());
    std::ofstream(blob) << "GGUF!";
    // A relative link is resolved from the folder that holds it, so the target is worked out from
    // the snapshot's parent, not from the working directory.
    std::filesystem::create_symlink(std::filesystem::relative(blob, snapshot.parent_path()), snapshot);

    Arguments arguments = model.serverArguments(8080, 4, {}, folder);
    EXPECT_EQ(std::filesystem::weakly_canonical(arguments.at(1)), std::filesystem::weakly_canonical(blob));
    std::filesystem::remove_all(folder);
}

}  // namespace
}  // namespace moxel
