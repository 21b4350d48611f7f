#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "Errors/ExtensionError.h"
#include "FeedKeys.h"
#include "Models/ExtensionModels.h"
#include "Models/ModelFiles.h"

namespace moxel {
namespace {

HuggingFaceModel declaration() {
    HuggingFaceModel model;
    model.repository = "owner/tork-gguf";
    model.revision = std::string(40, 'a');
    model.file = "tork-Q4_K_M.gguf";
    model.bytes = 2'000'000'000;
    model.sha256 = "0123456789abcdef" + std::string(48, 'c');
    return model;
}

bool accepted(const HuggingFaceModel& model) {
    try {
        ExtensionModels::validate(model);
        return true;
    } catch (const ExtensionError& error) {
        EXPECT_STREQ(error.what(),
                     "A model must be a pinned Hugging Face GGUF: repository, revision, file, size, and sha256.");
        return false;
    }
}

TEST(ExtensionModelValidation, RuleByRule) {
    struct Case {
        const char* name;
        std::function<void(HuggingFaceModel&)> change;
        bool accepted;
    };
    const std::vector<Case> cases = {
        {"valid", [](HuggingFaceModel&) {}, true},
        {"second slash", [](HuggingFaceModel& m) { m.repository = "owner/name/more"; }, false},
        {"empty owner", [](HuggingFaceModel& m) { m.repository = "/name"; }, false},
        {"empty name", [](HuggingFaceModel& m) { m.repository = "owner/"; }, false},
        {"two full stops", [](HuggingFaceModel& m) { m.repository = "owner/na..me"; }, false},
        {"owner of 61", [](HuggingFaceModel& m) { m.repository = std::string(61, 'o') + "/n"; }, true},
        {"owner of 62", [](HuggingFaceModel& m) { m.repository = std::string(62, 'o') + "/n"; }, false},
        {"name of 81", [](HuggingFaceModel& m) { m.repository = "o/" + std::string(81, 'n'); }, true},
        {"name of 82", [](HuggingFaceModel& m) { m.repository = "o/" + std::string(82, 'n'); }, false},
        {"upper-case revision", [](HuggingFaceModel& m) { m.revision = std::string(40, 'A'); }, false},
        {"short revision", [](HuggingFaceModel& m) { m.revision = std::string(39, 'a'); }, false},
        {"upper-case digest", [](HuggingFaceModel& m) { m.sha256 = std::string(64, 'C'); }, true},
        {"short digest", [](HuggingFaceModel& m) { m.sha256 = std::string(63, 'c'); }, false},
        {"upper-case extension", [](HuggingFaceModel& m) { m.file = "tork.GGUF"; }, false},
        {"file of 120 before the extension", [](HuggingFaceModel& m) { m.file = std::string(120, 'f') + ".gguf"; },
         true},
        {"file of 121 before the extension", [](HuggingFaceModel& m) { m.file = std::string(121, 'f') + ".gguf"; },
         false},
        {"file with a folder", [](HuggingFaceModel& m) { m.file = "../tork.gguf"; }, false},
        {"file with two full stops", [](HuggingFaceModel& m) { m.file = "tork..q4.gguf"; }, false},
        {"size 0", [](HuggingFaceModel& m) { m.bytes = 0; }, false},
        {"size -1", [](HuggingFaceModel& m) { m.bytes = -1; }, false},
        {"size 40,000,000,000", [](HuggingFaceModel& m) { m.bytes = 40'000'000'000; }, true},
        {"size 40,000,000,001", [](HuggingFaceModel& m) { m.bytes = 40'000'000'001; }, false},
        {"empty name", [](HuggingFaceModel& m) { m.name = ""; }, false},
        {"name of 80 characters", [](HuggingFaceModel& m) { m.name = std::string(80, 'x'); }, true},
        {"name of 81 characters", [](HuggingFaceModel& m) { m.name = std::string(81, 'x'); }, false},
        {"name of 80 accented characters",
         [](HuggingFaceModel& m) {
             m.name = "";
             for (int i = 0; i < 80; ++i) m.name->append("e\xCC\x81");
         },
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HuggingFaceModel model = declaration();
        c.change(model);
        EXPECT_EQ(accepted(model), c.accepted);
    }
}

TEST(ExtensionModelJSON, RequiredMembersAndKinds) {
    nlohmann::json json = declaration().toJSON();
    EXPECT_FALSE(json.contains("name"));
    EXPECT_EQ(HuggingFaceModel::fromJSON(json), declaration());
    json["name"] = "Tork";
    json["extra"] = true;
    HuggingFaceModel named = declaration();
    named.name = "Tork";
    EXPECT_EQ(HuggingFaceModel::fromJSON(json), named);
    for (const char* key : {"repository", "revision", "file", "bytes", "sha256"}) {
        nlohmann::json missing = declaration().toJSON();
        missing.erase(key);
        EXPECT_EQ(HuggingFaceModel::fromJSON(missing), std::nullopt) << key;
    }
    nlohmann::json textSize = declaration().toJSON();
    textSize["bytes"] = "2000";
    EXPECT_EQ(HuggingFaceModel::fromJSON(textSize), std::nullopt);
    nlohmann::json numberName = declaration().toJSON();
    numberName["name"] = 3;
    EXPECT_EQ(HuggingFaceModel::fromJSON(numberName), std::nullopt);
}

TEST(ExtensionModelSourcing, NewToolRecordKeyedByTheLowerCaseDigest) {
    HuggingFaceModel lower = declaration();
    HuggingFaceModel upper = declaration();
    upper.sha256 = "0123456789ABCDEF" + std::string(48, 'C');
    upper.name = "Ignored";
    BuiltInModel record = ExtensionModels::sourced(upper, {});
    EXPECT_EQ(record.id, "hf-0123456789abcdef");
    EXPECT_EQ(record.sha256, lower.sha256);
    EXPECT_EQ(record, ExtensionModels::sourced(lower, {}));
    EXPECT_EQ(record.name, "Tork");
    EXPECT_EQ(record.summary, "Translates a selection");
    EXPECT_EQ(record.repository, lower.repository);
    EXPECT_EQ(record.revision, lower.revision);
    EXPECT_EQ(record.file, lower.file);
    EXPECT_EQ(record.bytes, lower.bytes);
    EXPECT_EQ(record.source, ModelSource::huggingFace());
    EXPECT_EQ(record.purpose, BuiltInModel::Purpose::tool);
    EXPECT_EQ(record.license, "Apache 2.0");
    EXPECT_EQ(record.memoryGB, 8);
    EXPECT_TRUE(record.earlier.empty());
    EXPECT_FALSE(record.pinnedParts);
}

TEST(ExtensionModelSourcing, CatalogueRowWithTheSamePinnedFileIsUsed) {
    HuggingFaceModel model = declaration();
    BuiltInModel row;
    row.id = "translategemma-4b-q4";
    row.repository = model.repository;
    row.revision = model.revision;
    row.file = model.file;
    row.bytes = model.bytes;
    row.sha256 = model.sha256;
    row.source = ModelSource::huggingFace();
    BuiltInModel gatewayRow = row;
    gatewayRow.id = "gateway-copy";
    gatewayRow.source = ModelSource::gateway("https://gateway.example/");
    BuiltInModel otherDigest = row;
    otherDigest.id = "other-digest";
    otherDigest.sha256 = std::string(64, 'd');

    EXPECT_EQ(ExtensionModels::sourced(model, {gatewayRow, otherDigest, row}).id, "translategemma-4b-q4");
    EXPECT_EQ(ExtensionModels::sourced(model, {gatewayRow, otherDigest}).id, "hf-0123456789abcdef");
}

TEST(ExtensionModelSourcing, UnpinnedDeclarationsMakeNoRecord) {
    HuggingFaceModel model = declaration();
    model.sha256 = "";
    EXPECT_THROW(ExtensionModels::sourced(model, {}), ExtensionError);
    model = declaration();
    model.bytes = 0;
    EXPECT_THROW(ExtensionModels::sourced(model, {}), ExtensionError);
}

TEST(ExtensionModelTrial, LocalFileRecord) {
    test::TemporaryFolder folder;
    std::filesystem::path file = folder.path() / "my-model.gguf";
    test::writeWhole(file, std::string(1234, 'x'));
    BuiltInModel record = ExtensionModels::trial(file);
    EXPECT_EQ(record.id, file.string());
    EXPECT_EQ(record.name, "my-model");
    EXPECT_EQ(record.summary, "");
    EXPECT_EQ(record.repository, "local/trial");
    EXPECT_EQ(record.revision, std::string(40, '0'));
    EXPECT_EQ(record.file, "my-model.gguf");
    EXPECT_EQ(record.bytes, 1234);
    EXPECT_EQ(record.sha256, std::string(64, '0'));
    EXPECT_EQ(record.purpose, BuiltInModel::Purpose::writing);
    EXPECT_EQ(record.source, ModelSource::huggingFace());

    BuiltInModel missing = ExtensionModels::trial(folder.path() / "gone" / "other.gguf");
    EXPECT_EQ(missing.bytes, 0);
    EXPECT_EQ(missing.name, "other");

    // The file is used where it lies: the server loads it from there, and it counts as installed
    // while it is the file chosen.
    const std::filesystem::path hub = folder.path() / "hub";
    EXPECT_TRUE(record.isLocalFile());
    EXPECT_EQ(ModelFiles::url(record, hub), file);
    EXPECT_EQ(record.serverArguments(8080, 4, {}, hub).at(1), file.string());
    EXPECT_TRUE(ModelFiles::isInstalled(record, hub));
    test::writeWhole(file, std::string(99, 'x'));
    EXPECT_FALSE(ModelFiles::isInstalled(record, hub));
    EXPECT_FALSE(ModelFiles::isInstalled(missing, hub));
}

// A file chosen through a link (a models folder of links into a hub cache, say) is the file the
// link leads to: its size is that file's, so it counts as installed and passes the start's check.
TEST(ExtensionModelTrial, AFileReachedThroughALinkHasTheSizeOfWhatItLeadsTo) {
    test::TemporaryFolder folder;
    const std::filesystem::path target = folder.path() / "blobs" / "model-file";
    std::filesystem::create_directories(target.parent_path());
    test::writeWhole(target, std::string(4321, 'x'));
    const std::filesystem::path link = folder.path() / "linked.gguf";
    std::filesystem::create_symlink(target, link);

    BuiltInModel record = ExtensionModels::trial(link);
    EXPECT_EQ(record.id, link.string());
    EXPECT_EQ(record.file, "linked.gguf");
    EXPECT_EQ(record.bytes, 4321);
    EXPECT_TRUE(ModelFiles::isInstalled(record, folder.path() / "hub"));

    // A link whose file is gone has no size.
    std::filesystem::remove(target);
    EXPECT_EQ(ExtensionModels::trial(link).bytes, 0);
}

}  // namespace
}  // namespace moxel
