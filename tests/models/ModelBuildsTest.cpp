/*
 * Checks how a built-in model turns into its list of builds, how the keys of those builds are
 * composed, and when a build is refused or counts as withdrawn. A ModelBuild record goes into a
 * model through at(), which answers a pinned copy or nothing, and comes back out through build();
 * builds() lists the current build followed by the earlier ones that at() accepts. The tests take
 * real catalogue rows by position and feed them invented builds whose digests repeat one letter,
 * so that a digest in a result shows which build it came from.
 */
#include <gtest/gtest.h>

#include "Models/BuiltInModel.h"

namespace moxel {
namespace {

// The tests rest on the order of the catalogue: row 0 is keyed together with row 1, row 2 with row
// 3, and row 4 stands alone. Moving a row breaks them, and an index past the end throws instead of
// reading on.
const BuiltInModel& buildsRow(size_t index) { return BuiltInModel::catalog().at(index); }

// Sixty-four characters is the length of a SHA-256 written in hex, so letters from a to f give
// well-formed digests.
std::string buildsDigest(char c) { return std::string(64, c); }

ModelBuild build(char c, std::string file, std::map<std::string, ModelBuild> parts = {}) {
    ModelBuild b;
    b.sha256 = buildsDigest(c);
    b.revision = b.sha256.substr(0, 40);
    b.file = std::move(file);
    // The size follows the letter too: 'a' is 97 and gives 1097, so builds of different letters
    // also differ in size.
    b.bytes = 1000 + c;
    b.source = ModelSource::gateway("https://gateway.test/");
    b.parts = std::move(parts);
    return b;
}

TEST(ModelBuilds, QuentaProWithItsEarlierBuild) {
    std::vector<BuiltInModel> builds = buildsRow(2).builds();
    // Asserted rather than expected, because builds[1] is read below.
    ASSERT_EQ(builds.size(), 2u);
    EXPECT_EQ(builds[0], buildsRow(2));

    const ModelBuild& earlier = buildsRow(2).earlier.at(0);
    const BuiltInModel& old = builds[1];
    EXPECT_EQ(old.id, "quenta-pro-q4");
    EXPECT_EQ(old.sha256, earlier.sha256);
    EXPECT_EQ(old.revision, earlier.revision);
    EXPECT_EQ(old.bytes, 3'074'367'808);
    EXPECT_TRUE(old.earlier.empty());
    // An earlier build carries its own parts as pinned ones, while the drafter inside it has no
    // pinned parts set at all.
    ASSERT_TRUE(old.pinnedParts.has_value());
    ASSERT_EQ(old.pinnedParts->size(), 1u);
    const BuiltInModel& drafter = old.pinnedParts->at(0);
    EXPECT_EQ(drafter.id, "gemma-4-e2b-mtp");
    EXPECT_EQ(drafter.build(), BuiltInModel::drafterBuild());
    EXPECT_FALSE(drafter.pinnedParts.has_value());
    // Every field but the file's stays as the model has it.
    EXPECT_EQ(old.name, buildsRow(2).name);
    EXPECT_EQ(old.fieldTurn, buildsRow(2).fieldTurn);
    EXPECT_EQ(old.draftID, buildsRow(2).draftID);

    // The signature joins the build keys with commas, the current build first.
    EXPECT_EQ(buildsRow(2).buildsSignature(), buildsRow(2).buildKey() + "," + old.buildKey());
    EXPECT_EQ(old.buildKey(), earlier.sha256 + "+" + BuiltInModel::drafterBuild().sha256);
    // Taking the earlier record through at() and back through build() loses nothing, its parts
    // included.
    EXPECT_EQ(old.build(), earlier);
}

TEST(ModelBuilds, KeysOfTheCatalogueRows) {
    // A build key is the model's own digest, then "+" and the digest of its part.
    EXPECT_EQ(buildsRow(2).buildKey(), buildsRow(2).sha256 + "+" + buildsRow(3).sha256);
    EXPECT_EQ(buildsRow(2).engineKey(), buildsRow(2).buildKey());
    EXPECT_EQ(buildsRow(0).buildKey(), buildsRow(0).sha256 + "+" + buildsRow(1).sha256);
    // The engine key leaves out the instruction part of row 0 but kept the drafter of row 2 above,
    // so new instructions alone do not alter it.
    EXPECT_EQ(buildsRow(0).engineKey(), buildsRow(0).sha256);
    // Without parts or earlier builds, both keys and the signature come down to the bare digest.
    for (size_t i : {1u, 3u, 4u}) {
        EXPECT_EQ(buildsRow(i).buildKey(), buildsRow(i).sha256);
        EXPECT_EQ(buildsRow(i).engineKey(), buildsRow(i).sha256);
        EXPECT_EQ(buildsRow(i).buildsSignature(), buildsRow(i).sha256);
    }
    EXPECT_EQ(buildsRow(0).buildsSignature(), buildsRow(0).buildKey());

    // Changing only the instruction part's file changes the build key, not the engine key.
    std::optional<BuiltInModel> moved = buildsRow(0).at(build('a', "quenta-1b-Q4_K_M.gguf", {
        {"derure-8b-q1", build('b', "Derure-8B-Q1_1.gguf")}}));
    std::optional<BuiltInModel> partMoved = buildsRow(0).at(build('a', "quenta-1b-Q4_K_M.gguf", {
        {"derure-8b-q1", build('c', "Derure-8B-Q1_2.gguf")}}));
    ASSERT_TRUE(moved && partMoved);
    EXPECT_NE(moved->buildKey(), partMoved->buildKey());
    EXPECT_EQ(moved->engineKey(), partMoved->engineKey());
    EXPECT_EQ(moved->engineKey(), buildsDigest('a'));
    // The instructions come from the part pinned by at(), not from the catalogue's row 1.
    EXPECT_EQ(moved->instructions().file, "Derure-8B-Q1_1.gguf");
}

TEST(ModelBuilds, BuildsThatDoNotFit) {
    // A build whose parts are empty fits only a model without part ids.
    EXPECT_FALSE(buildsRow(2).at(build('a', "x.gguf")).has_value());
    std::optional<BuiltInModel> tool = buildsRow(4).at(build('a', "x.gguf"));
    ASSERT_TRUE(tool.has_value());
    EXPECT_EQ(tool->sha256, buildsDigest('a'));
    EXPECT_EQ(tool->source, ModelSource::gateway("https://gateway.test/"));
    // Pinned with no parts is an empty list, which is not the same as pinnedParts being unset.
    EXPECT_EQ(tool->pinnedParts, std::vector<BuiltInModel>{});

    // An extra part id, or a missing one.
    EXPECT_FALSE(buildsRow(2).at(build('a', "x.gguf", {{"gemma-4-e2b-mtp", build('b', "d.gguf")},
                                                  {"derure-8b-q1", build('c', "e.gguf")}}))
                     .has_value());
    EXPECT_FALSE(buildsRow(4).at(build('a', "x.gguf", {{"gemma-4-e2b-mtp", build('b', "d.gguf")}})).has_value());

    // A part id the static catalogue lacks yields nothing even when the keys match.
    BuiltInModel stray = buildsRow(2);
    stray.draftID = "no-such-drafter";
    EXPECT_FALSE(stray.at(build('a', "x.gguf", {{"no-such-drafter", build('b', "d.gguf")}})).has_value());

    // Builds that do not fit are left out of the list.
    BuiltInModel pro = buildsRow(2);
    // The first of these lacks the drafter and is dropped, so the list holds the current build and
    // 'b', and index 1 is not 'a'.
    pro.earlier = {build('a', "x.gguf"), build('b', "y.gguf", {{"gemma-4-e2b-mtp", build('c', "d.gguf")}})};
    std::vector<BuiltInModel> builds = pro.builds();
    ASSERT_EQ(builds.size(), 2u);
    EXPECT_EQ(builds[1].sha256, buildsDigest('b'));
    EXPECT_EQ(builds[1].parts().at(0).sha256, buildsDigest('c'));
}

TEST(ModelBuilds, BuildsOfAnIdAmongModels) {
    EXPECT_EQ(BuiltInModel::builds("quenta-pro-q4", BuiltInModel::catalog()).size(), 2u);
    // Row 0 has no earlier builds, so its list is the row itself, unchanged.
    EXPECT_EQ(BuiltInModel::builds("quenta-1b-q4", BuiltInModel::catalog()), std::vector<BuiltInModel>{buildsRow(0)});
    EXPECT_TRUE(BuiltInModel::builds("missing", BuiltInModel::catalog()).empty());
    // The first model with the id wins.
    BuiltInModel other = buildsRow(4);
    other.sha256 = buildsDigest('f');
    // Both models share an id and differ in digest, so the digest shows which one was taken.
    EXPECT_EQ(BuiltInModel::builds(buildsRow(4).id, {other, buildsRow(4)}).at(0).sha256, buildsDigest('f'));
}

TEST(ModelBuilds, CurrentBuildCarriesThePartsBuilds) {
    ModelBuild current = buildsRow(0).build();
    EXPECT_EQ(current.sha256, buildsRow(0).sha256);
    EXPECT_EQ(current.file, buildsRow(0).file);
    EXPECT_EQ(current.bytes, buildsRow(0).bytes);
    EXPECT_EQ(current.source, buildsRow(0).source);
    // The parts are keyed by part id, the same ids at() compares when the record is taken back.
    EXPECT_EQ(current.parts, (std::map<std::string, ModelBuild>{{"derure-8b-q1", BuiltInModel::derureBuild()}}));
    // The current build taken back through at() is the same model, pinned.
    std::optional<BuiltInModel> again = buildsRow(0).at(current);
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(again->buildKey(), buildsRow(0).buildKey());
    EXPECT_EQ(again->build(), current);
}

TEST(ModelBuilds, Withdrawn) {
    BuiltInModel pro = buildsRow(2);
    EXPECT_FALSE(pro.isWithdrawn());

    // The digest of its current draft part withdraws the model.
    pro.withdrawn = {buildsRow(3).sha256};
    EXPECT_TRUE(pro.isWithdrawn());
    // The earlier build keeps the same draft part, so it is withdrawn too.
    EXPECT_EQ(pro.buildsSignature(), buildsRow(2).buildKey() + "!," + buildsRow(2).builds()[1].buildKey() + "!");

    // Only the earlier file withdrawn: the current build stays.
    pro.withdrawn = {pro.earlier[0].sha256};
    EXPECT_FALSE(pro.isWithdrawn());
    EXPECT_EQ(pro.buildsSignature(), buildsRow(2).buildKey() + "," + buildsRow(2).builds()[1].buildKey() + "!");

    // A part's own withdrawn set is not consulted.
    BuiltInModel pinned = buildsRow(2);
    BuiltInModel drafter = buildsRow(3);
    drafter.withdrawn = {drafter.sha256};
    pinned.pinnedParts = std::vector<BuiltInModel>{drafter};
    EXPECT_FALSE(pinned.isWithdrawn());
}

// The owner must match in full: one more letter after it or before it makes the repository someone
// else's.
TEST(ModelBuilds, Ours) {
    struct Case {
        const char* repository;
        bool ours;
    };
    for (const Case& c : std::vector<Case>{{"larkspindle/quenta-1b", true},
                                           {"larkspindle/quenta-pro", true},
                                           {"kestrelworks/Derure-8B-gguf", false},
                                           {"unsloth/gemma-4-E2B-it-GGUF", false},
                                           {"larkspindlex/quenta", false},
                                           {"xlarkspindle/quenta", false}}) {
        BuiltInModel model;
        model.repository = c.repository;
        EXPECT_EQ(model.isOurs(), c.ours) << c.repository;
    }
}

}  // namespace
}  // namespace moxel
