/*
 * Holds the built-in model catalogue to its expected rows, then tests what is worked out from
 * them: the files and bytes of a download, the model that answers instructions or fills blanks,
 * the writing model for a given memory size, and the download address. Tests reach rows by
 * position, so the comparison of the rows in order is what the other tests lean on. Where a test
 * needs an unusual row it alters a copy. The last test changes the gateway base, which is shared
 * state, and puts it back.
 */
#include <gtest/gtest.h>

#include <optional>

#include "Models/BuiltInModel.h"
#include "Models/SystemMemory.h"

namespace moxel {
namespace {

using Purpose = BuiltInModel::Purpose;

// Counts from 0, while the comments in these tests count rows from 1: "row 3" is builtInRow(2). A
// position past the end throws.
const BuiltInModel& builtInRow(size_t index) { return BuiltInModel::catalog().at(index); }

std::vector<std::string> ids(const std::vector<BuiltInModel>& models) {
    std::vector<std::string> list;
    for (const BuiltInModel& model : models) list.push_back(model.id);
    return list;
}

// Lowercase digits only; an uppercase digest fails.
bool isHex(const std::string& text, size_t width) {
    if (text.size() != width) return false;
    for (char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
    }
    return true;
}

// 64 bits wide, so that products such as 64 * gib don't overflow an int.
constexpr uint64_t gib = uint64_t{1} << 30;

TEST(BuiltInCatalogue, RowsInOrderWithTheirFields) {
    struct Row {
        const char* id;
        const char* file;
        int64_t bytes;
        const char* license;
        Purpose purpose;
        std::optional<std::string> chatTemplate;
        bool compactCache;
        int memoryGB;
        bool chatSuggestions;
        double fieldGuidance;
        bool systemInFirstTurn;
        std::optional<std::string> instructionsID;
        std::optional<std::string> draftID;
        size_t earlier;
    };
    // An empty {} stands for no value. Only the first row names an instruction model and only the
    // third a draft model, each by the id of another row.
    const std::vector<Row> expected{
        {"quenta-1b-q4", "quenta-1b-Q4_K_M.gguf", 806'057'952, "Gemma Terms of Use", Purpose::writing, {}, false, 8,
         false, 2.0, true, "derure-8b-q1", {}, 0},
        {"derure-8b-q1", "Derure-8B-Q1_0.gguf", 1'158'654'496, "Apache 2.0", Purpose::part, {}, true, 8, true, 1.0,
         false, {}, {}, 0},
        {"quenta-pro-q4", "quenta-pro-Q4_K_XL-like.gguf", 3'074'368'160, "Apache 2.0", Purpose::writing, {}, false,
         16, true, 1.0, true, {}, "gemma-4-e2b-mtp", 1},
        {"gemma-4-e2b-mtp", "mtp-gemma-4-E2B-it.gguf", 97'817'664, "Apache 2.0", Purpose::part, {}, false, 8, true,
         1.0, false, {}, {}, 0},
        {"translategemma-4b-q4", "translategemma-4b-it.Q4_K_M.gguf", 2'489'909'760, "Gemma Terms of Use",
         Purpose::tool, "gemma", false, 8, true, 1.0, false, {}, {}, 0},
    };
    const auto& catalog = BuiltInModel::catalog();
    // Stops the test on a different count, since the loop below indexes both lists with the same
    // i.
    ASSERT_EQ(catalog.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        const BuiltInModel& model = catalog[i];
        const Row& want = expected[i];
        SCOPED_TRACE(want.id);
        EXPECT_EQ(model.id, want.id);
        EXPECT_EQ(model.file, want.file);
        EXPECT_EQ(model.bytes, want.bytes);
        EXPECT_EQ(model.license, want.license);
        EXPECT_EQ(model.purpose, want.purpose);
        EXPECT_EQ(model.chatTemplate, want.chatTemplate);
        EXPECT_EQ(model.compactCache, want.compactCache);
        EXPECT_EQ(model.memoryGB, want.memoryGB);
        EXPECT_EQ(model.chatSuggestions, want.chatSuggestions);
        EXPECT_EQ(model.fieldGuidance, want.fieldGuidance);
        EXPECT_EQ(model.systemInFirstTurn, want.systemInFirstTurn);
        EXPECT_EQ(model.instructionsID, want.instructionsID);
        EXPECT_EQ(model.draftID, want.draftID);
        EXPECT_EQ(model.earlier.size(), want.earlier);
        EXPECT_TRUE(model.withdrawn.empty());
        // No shipped row pins its parts; they are found through the ids above.
        EXPECT_FALSE(model.pinnedParts.has_value());
        EXPECT_EQ(model.source, ModelSource::gateway(ModelGateway::base()));
        EXPECT_TRUE(isHex(model.sha256, 64));
        // Gateway rows take their revision from the digest, its first 40 characters, so the two
        // have to change together.
        EXPECT_EQ(model.revision, model.sha256.substr(0, 40));
        EXPECT_FALSE(model.name.empty());
        EXPECT_FALSE(model.summary.empty());
        // No row has both ids at present; the check is there for one that does.
        if (model.instructionsID && model.draftID) { EXPECT_NE(*model.instructionsID, *model.draftID); }
    }
    EXPECT_EQ(builtInRow(2).fieldTurn, FieldTurn::gemma4());
    EXPECT_FALSE(builtInRow(0).fieldTurn.has_value());
    EXPECT_EQ(builtInRow(1).name, "Quenta\u2019s instruction model");
    EXPECT_EQ(builtInRow(3).summary, "Speeds up Quenta Pro\u2019s long replies");
    // Only the part from the slash on is compared, which leaves the owner's name open.
    EXPECT_EQ(builtInRow(4).repository.substr(builtInRow(4).repository.find('/')), "/translategemma-4b-it-GGUF");
}

TEST(BuiltInCatalogue, PartBuildsAndTheEarlierBuildOfQuentaPro) {
    EXPECT_EQ(builtInRow(1).build(), BuiltInModel::derureBuild());
    EXPECT_EQ(builtInRow(3).build(), BuiltInModel::drafterBuild());
    EXPECT_TRUE(BuiltInModel::derureBuild().parts.empty());
    EXPECT_TRUE(BuiltInModel::drafterBuild().parts.empty());

    const ModelBuild& earlier = builtInRow(2).earlier.at(0);
    // The earlier build has the same file name as the current one and is just 352 bytes smaller,
    // so the name can't tell them apart; the digest has to.
    EXPECT_EQ(earlier.file, "quenta-pro-Q4_K_XL-like.gguf");
    EXPECT_EQ(earlier.bytes, 3'074'367'808);
    EXPECT_TRUE(isHex(earlier.sha256, 64));
    EXPECT_NE(earlier.sha256, builtInRow(2).sha256);
    EXPECT_EQ(earlier.revision, earlier.sha256.substr(0, 40));
    EXPECT_EQ(earlier.source, ModelSource::gateway(ModelGateway::base()));
    // An earlier build records the exact build of its part, not just the id, so the pair stays
    // together if the part's own row moves on.
    EXPECT_EQ(earlier.parts, (std::map<std::string, ModelBuild>{{"gemma-4-e2b-mtp", BuiltInModel::drafterBuild()}}));

    // Digests are distinct, so build keys tell files apart.
    std::set<std::string> digests;
    // Five catalogue rows, two retired ones and one earlier build make 8. A digest used twice
    // would shrink the set and fail the count, so a new row or earlier build means raising that
    // number.
    for (const BuiltInModel& model : BuiltInModel::catalog()) digests.insert(model.sha256);
    for (const BuiltInModel& model : BuiltInModel::retired()) digests.insert(model.sha256);
    digests.insert(earlier.sha256);
    EXPECT_EQ(digests.size(), 8u);
}

TEST(BuiltInCatalogue, PartsFilesAndDownloadBytes) {
    EXPECT_EQ(ids(builtInRow(0).parts()), (std::vector<std::string>{"derure-8b-q1"}));
    EXPECT_EQ(ids(builtInRow(2).parts()), (std::vector<std::string>{"gemma-4-e2b-mtp"}));
    // The model's own file comes first, then its parts.
    EXPECT_EQ(ids(builtInRow(2).files()), (std::vector<std::string>{"quenta-pro-q4", "gemma-4-e2b-mtp"}));
    for (size_t i : {1u, 3u, 4u}) {
        EXPECT_TRUE(builtInRow(i).parts().empty()) << builtInRow(i).id;
        EXPECT_EQ(ids(builtInRow(i).files()), (std::vector<std::string>{builtInRow(i).id}));
        EXPECT_EQ(builtInRow(i).downloadBytes(), builtInRow(i).bytes);
    }
    // The model plus its part: 806'057'952 + 1'158'654'496. The next line adds the draft model in
    // the same way: 3'074'368'160 + 97'817'664.
    EXPECT_EQ(builtInRow(0).downloadBytes(), 1'964'712'448);
    EXPECT_EQ(builtInRow(2).downloadBytes(), 3'172'185'824);

    // Instructions: row 1 answers them with row 2; every other row itself.
    EXPECT_EQ(builtInRow(0).instructions(), builtInRow(1));
    // Row 3 is among these although it has a part: a draft model does not answer instructions.
    for (size_t i : {1u, 2u, 3u, 4u}) EXPECT_EQ(builtInRow(i).instructions(), builtInRow(i));
}

TEST(BuiltInCatalogue, PartIdsTheCatalogueLacksAndEmptyPinnedParts) {
    BuiltInModel stray = builtInRow(0);
    stray.instructionsID = "no-such-part";
    // An id that names no row is skipped, not an error: the model then stands alone, answers
    // instructions itself and counts only its own bytes.
    EXPECT_TRUE(stray.parts().empty());
    EXPECT_EQ(stray.instructions(), stray);
    EXPECT_EQ(stray.downloadBytes(), stray.bytes);

    BuiltInModel pinned = builtInRow(0);
    // An empty list is not the same as none. It replaces the lookup by id, so the copy has no
    // parts although its instructionsID still names a real row.
    pinned.pinnedParts = std::vector<BuiltInModel>{};
    EXPECT_TRUE(pinned.parts().empty());
    EXPECT_EQ(pinned.instructions(), pinned);
}

TEST(BuiltInCatalogue, RecommendedWritingModelByMemory) {
    struct Case {
        uint64_t memory;
        const char* id;
    };
    // 17'179'869'184 is 16 × 2^30, and one byte less still gives the small model. Below 8 GiB,
    // even at 0, there is still a recommendation.
    for (const Case& c : std::vector<Case>{
             {0, "quenta-1b-q4"},
             {8 * gib - 1, "quenta-1b-q4"},
             {8 * gib, "quenta-1b-q4"},
             {17'179'869'183ull, "quenta-1b-q4"},
             {17'179'869'184ull, "quenta-pro-q4"},
             {64 * gib, "quenta-pro-q4"},
             {UINT64_MAX, "quenta-pro-q4"},
         }) {
        EXPECT_EQ(BuiltInModel::recommendedWritingID(c.memory), c.id) << c.memory;
    }
}

TEST(BuiltInCatalogue, AMachineWithSixteenGigabytesReadingLessCountsAsSixteen) {
    // What Linux reports for 16 GiB installed: about 15.6 GiB.
    uint64_t reported = 16'750'000'000ull;
    // 16'750'000'000 is below 17'179'869'184, so the unrounded figure picks the small model on a
    // machine that can run the large one. Callers have to round first.
    EXPECT_EQ(BuiltInModel::recommendedWritingID(reported), "quenta-1b-q4");
    EXPECT_EQ(SystemMemory::rounded(reported), 16 * gib);
    EXPECT_EQ(BuiltInModel::recommendedWritingID(SystemMemory::rounded(reported)), "quenta-pro-q4");
    // An 8 GiB machine stays below the larger model.
    EXPECT_EQ(BuiltInModel::recommendedWritingID(SystemMemory::rounded(8'200'000'000ull)), "quenta-1b-q4");
}

TEST(BuiltInCatalogue, FillModel) {
    const auto& catalog = BuiltInModel::catalog();
    auto all = [](const BuiltInModel&) { return true; };
    auto none = [](const BuiltInModel&) { return false; };
    auto onlyPro = [](const BuiltInModel& model) { return model.id == "quenta-pro-q4"; };

    struct Case {
        const char* name;
        uint64_t memory;
        BuiltInModel::Installed installed;
        const char* expected;
    };
    // The large model fills blanks only if it is installed and the memory reaches its 16 GiB;
    // otherwise row 1 falls back to its instruction model. With 8 GiB and everything installed,
    // row 1 is no candidate because it has an instruction part, and the translation model none
    // because it is a tool. A null test counts as nothing installed.
    for (const Case& c : std::vector<Case>{
             {"pro installed, 16 GiB", 16 * gib, onlyPro, "quenta-pro-q4"},
             {"pro installed, just under 16 GiB", 16 * gib - 1, onlyPro, "derure-8b-q1"},
             {"pro not installed", 32 * gib, none, "derure-8b-q1"},
             {"everything installed, 8 GiB", 8 * gib, all, "derure-8b-q1"},
             {"no installed test", 32 * gib, nullptr, "derure-8b-q1"},
         }) {
        EXPECT_EQ(builtInRow(0).fill(c.memory, catalog, c.installed).id, c.expected) << c.name;
    }

    // Row 3 has no instruction model: it fills blanks itself whatever the arguments.
    EXPECT_EQ(builtInRow(2).fill(0, {}, none), builtInRow(2));
    EXPECT_EQ(builtInRow(2).fill(64 * gib, catalog, all), builtInRow(2));

    // Tool and part rows are never candidates, nor writing models with an instruction part.
    BuiltInModel smallWriter = builtInRow(2);
    smallWriter.id = "small-writer";
    // Lowered from 16 so that the copy fits the 8 GiB used below.
    smallWriter.memoryGB = 8;
    BuiltInModel guided = builtInRow(0);
    guided.id = "other-guided";
    // The suitable model stands last on purpose: a tool, a part and a writer with an instruction
    // part have to be passed over before it.
    EXPECT_EQ(builtInRow(0).fill(8 * gib, {builtInRow(4), builtInRow(3), guided, smallWriter}, all).id, "small-writer");
    // Among equal memory the earlier one wins.
    BuiltInModel twin = smallWriter;
    twin.id = "twin";
    // Both fit and need the same memory, so their place in the list decides.
    EXPECT_EQ(builtInRow(0).fill(8 * gib, {twin, smallWriter}, all).id, "twin");

    // A copy of row 1 whose instruction id names nothing still looks among the given models,
    // then falls back to itself.
    BuiltInModel stray = builtInRow(0);
    stray.instructionsID = "no-such-part";
    EXPECT_EQ(stray.fill(16 * gib, catalog, onlyPro).id, "quenta-pro-q4");
    // With nothing installed and no instruction model to fall back on, the model itself is the
    // last resort.
    EXPECT_EQ(stray.fill(16 * gib, catalog, none), stray);
}

TEST(BuiltInCatalogue, DownloadAddresses) {
    BuiltInModel gateway = builtInRow(0);
    gateway.source = ModelSource::gateway("https://gateway.test/base");
    EXPECT_EQ(gateway.downloadURL(), "https://gateway.test/base/m/" + gateway.sha256 + "/quenta-1b-Q4_K_M.gguf");
    // A base with or without its final slash has to give the same address, without a doubled
    // slash.
    gateway.source = ModelSource::gateway("https://gateway.test/base/");
    EXPECT_EQ(gateway.downloadURL(), "https://gateway.test/base/m/" + gateway.sha256 + "/quenta-1b-Q4_K_M.gguf");

    std::string shipped = ModelGateway::base();
    // Searching backwards from position 0 can match only at the very start. Stopping here also
    // makes sure the base isn't empty before back() is called on it.
    ASSERT_EQ(shipped.rfind("https://", 0), 0u);
    std::string root = shipped.back() == '/' ? shipped : shipped + "/";
    EXPECT_EQ(builtInRow(0).downloadURL(), root + "m/" + builtInRow(0).sha256 + "/quenta-1b-Q4_K_M.gguf");

    const BuiltInModel& old = BuiltInModel::retired().at(0);
    // A Hugging Face address is built from repository, revision and file; the digest is not in it,
    // unlike in a gateway address.
    EXPECT_EQ(old.downloadURL(),
              "https://huggingface.co/unsloth/gemma-3-1b-it-GGUF/resolve/" + old.revision + "/gemma-3-1b-it-Q4_K_M.gguf");
}

TEST(BuiltInCatalogue, RetiredRows) {
    const auto& retired = BuiltInModel::retired();
    ASSERT_EQ(retired.size(), 2u);
    EXPECT_EQ(ids(retired), (std::vector<std::string>{"gemma-3-1b-q4", "gemma-4-e2b-q4"}));
    EXPECT_EQ(retired[0].repository, "unsloth/gemma-3-1b-it-GGUF");
    EXPECT_EQ(retired[0].file, "gemma-3-1b-it-Q4_K_M.gguf");
    EXPECT_EQ(retired[0].bytes, 806'058'272);
    EXPECT_EQ(retired[0].license, "Gemma Terms of Use");
    EXPECT_EQ(retired[0].memoryGB, 8);
    EXPECT_EQ(retired[1].repository, "unsloth/gemma-4-E2B-it-GGUF");
    EXPECT_EQ(retired[1].file, "gemma-4-E2B-it-UD-Q4_K_XL.gguf");
    EXPECT_EQ(retired[1].bytes, 3'184'494'720);
    EXPECT_EQ(retired[1].license, "Apache 2.0");
    EXPECT_EQ(retired[1].memoryGB, 16);
    for (const BuiltInModel& model : retired) {
        // Retired rows keep the source they were first fetched from, so their revision is checked
        // only for its form and not against the digest as in the catalogue.
        EXPECT_EQ(model.source, ModelSource::huggingFace());
        EXPECT_EQ(model.purpose, Purpose::writing);
        EXPECT_TRUE(model.summary.empty());
        EXPECT_FALSE(model.name.empty());
        EXPECT_TRUE(isHex(model.revision, 40));
        EXPECT_TRUE(isHex(model.sha256, 64));
        EXPECT_TRUE(model.parts().empty());
        EXPECT_TRUE(model.earlier.empty());
        // Fails if even one of the four is set.
        EXPECT_FALSE(model.chatTemplate || model.fieldTurn || model.compactCache || model.systemInFirstTurn);
        EXPECT_TRUE(model.chatSuggestions);
        EXPECT_EQ(model.fieldGuidance, 1.0);
    }
}

// A gateway address from the settings is taken only over HTTPS or plain HTTP on a loopback host;
// anything else leaves the base as it was.
TEST(ModelGatewayAddress, HttpsOrLoopbackOnly) {
    const std::string shipped = ModelGateway::base();
    struct Case {
        std::string address;
        std::optional<std::string> base;  // nothing: refused
    };
    const std::vector<Case> cases = {
        {"https://mirror.example/models", "https://mirror.example/models/"},
        {"https://mirror.example/", "https://mirror.example/"},
        {"http://127.0.0.1:8123/gw/", "http://127.0.0.1:8123/gw/"},
        {"http://localhost:9", "http://localhost:9/"},
        {"http://[::1]:80/gw", "http://[::1]:80/gw/"},
        {"http://mirror.example/gw/", std::nullopt},
        {"http://localhost.mirror.example/", std::nullopt},
        {"http://127.0.0.1@mirror.example/", std::nullopt},
        {"http://127.0.0.1.mirror.example/", std::nullopt},
        {"ftp://127.0.0.1/", std::nullopt},
        {"https://", std::nullopt},
        {"https:///path", std::nullopt},
        {"https://mirror.example/a b", std::nullopt},
        {"https://mirror.example/?next=1", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        // Reset for each case, so that a refused address is compared with the shipped base and not
        // with the one accepted just before.
        ModelGateway::setBase(shipped);
        EXPECT_EQ(ModelGateway::useAddress(c.address), c.base.has_value()) << c.address;
        EXPECT_EQ(ModelGateway::base(), c.base.value_or(shipped)) << c.address;
    }
    // The base outlives this test, and other tests here compare against it.
    ModelGateway::setBase(shipped);
}

}  // namespace
}  // namespace moxel
