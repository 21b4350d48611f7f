// Two stores in two processes. First each keeps its own copy of a synced folder and the test
// plays the sync tool between them: copying files across, and leaving conflict copies where
// both changed the own pack. Then both write one folder at once while it is read: every read
// finds a whole pack.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "TemplateStore/TemplateFiles.h"
#include "support/SpawnedProgram.h"
#include "templatestore/StoreRig.h"
#include "support/SourceTree.h"

using namespace moxel;
using namespace moxel::test;
namespace fs = std::filesystem;

namespace {

struct Peer {
    std::unique_ptr<SpawnedProgram> program;
    Peer(const fs::path& storage, const fs::path& synced, const fs::path& errors) {
        SpawnedProgram::Launch launch;
        launch.program = MOXEL_TEMPLATESTORE_PEER;
        launch.arguments = {storage.string(), synced.string()};
        launch.errorFile = errors;
        program = std::make_unique<SpawnedProgram>(launch);
    }
    nlohmann::json send(const std::string& line) { return program->sendJSON(line); }
    std::vector<std::string> triggers(const std::string& command = "mine") {
        return send(command)["triggers"].get<std::vector<std::string>>();
    }
    ~Peer() { program->write("quit"); }
};

std::vector<std::string> sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// What the sync tool does for one file: the newer copy goes across, or, when both changed, the
// other side's copy lands beside it as a conflict copy.
void copyAcross(const fs::path& from, const fs::path& to, const std::string& name) {
    fs::copy_file(from / name, to / name, fs::copy_options::overwrite_existing);
}

}  // namespace

TEST(TwoProcesses, MergeThroughTheSyncToolsConflictCopies) {
    TemporaryFolder folder;
    fs::path aSync = folder.path() / "a-sync", bSync = folder.path() / "b-sync";
    Peer a(folder.path() / "a-storage", aSync, folder.path() / "a.err");
    Peer b(folder.path() / "b-storage", bSync, folder.path() / "b.err");
    ASSERT_TRUE(a.send("on")["ok"].get<bool>());
    ASSERT_TRUE(b.send("on")["ok"].get<bool>());
    ASSERT_TRUE(a.send("save alpha Hello from A")["ok"].get<bool>());

    copyAcross(aSync, bSync, "MyTemplates.json");
    EXPECT_EQ(b.triggers("refresh"), std::vector<std::string>{"alpha"});

    // Both change the own pack before the sync tool runs: it keeps each side's file and leaves
    // the other's beside it, in the forms Syncthing and Dropbox use.
    ASSERT_TRUE(a.send("save from-a written on A")["ok"].get<bool>());
    ASSERT_TRUE(b.send("save from-b written on B")["ok"].get<bool>());
    fs::copy_file(aSync / "MyTemplates.json", bSync / "MyTemplates.sync-conflict-20261017-140500-AAAAAAA.json");
    fs::copy_file(bSync / "MyTemplates.json", aSync / "MyTemplates (B's conflicted copy 2026-10-17).json");
    EXPECT_EQ(sorted(a.triggers("refresh")), (std::vector<std::string>{"alpha", "from-a", "from-b"}));
    EXPECT_EQ(sorted(b.triggers("refresh")), (std::vector<std::string>{"alpha", "from-a", "from-b"}));
    EXPECT_TRUE(pythonReads({{aSync / "MyTemplates.json", true}, {bSync / "MyTemplates.json", true}}));

    // A deletes alpha while B edits: B's copy still holds alpha, yet alpha stays deleted on both.
    ASSERT_TRUE(a.send("delete alpha")["ok"].get<bool>());
    ASSERT_TRUE(b.send("update from-b edited on B")["ok"].get<bool>());
    fs::copy_file(bSync / "MyTemplates.json", aSync / "MyTemplates.sync-conflict-20261017-141000-BBBBBBB.json");
    copyAcross(aSync, bSync, "TemplateState.json");
    fs::copy_file(aSync / "MyTemplates.json", bSync / "MyTemplates.sync-conflict-20261017-141000-AAAAAAA.json");
    EXPECT_EQ(sorted(a.triggers("refresh")), (std::vector<std::string>{"from-a", "from-b"}));
    EXPECT_EQ(sorted(b.triggers("refresh")), (std::vector<std::string>{"from-a", "from-b"}));
    for (const auto& side : {aSync, bSync}) {
        for (const auto& file : TemplateFiles::list(side))
            EXPECT_FALSE(TemplateStore::isConflictCopy(file.filename().string())) << file;
    }
    EXPECT_TRUE(pythonReads({{aSync / "TemplateState.json", false}, {bSync / "TemplateState.json", false}}));
}

TEST(TwoProcesses, WriteOneFolderAtOnceWhileItIsRead) {
    TemporaryFolder folder;
    fs::path shared = folder.path() / "shared";
    Peer a(folder.path() / "a-storage", shared, folder.path() / "a.err");
    Peer b(folder.path() / "b-storage", shared, folder.path() / "b.err");
    ASSERT_TRUE(a.send("on")["ok"].get<bool>());
    ASSERT_TRUE(b.send("on")["ok"].get<bool>());
    std::atomic<bool> writing{true};
    std::atomic<int> reads{0}, whole{0};
    std::thread reader([&] {
        while (writing) {
            if (auto data = TemplateFiles::read(shared / "MyTemplates.json", TemplateFiles::packLimit)) {
                ++reads;
                try {
                    TemplatePack::decode(*data);
                    ++whole;
                } catch (...) {
                }
            }
        }
    });
    ASSERT_TRUE(a.program->write("hammer 80"));
    ASSERT_TRUE(b.program->write("hammer 80"));
    auto doneA = a.program->readLine(std::chrono::seconds(120));
    auto doneB = b.program->readLine(std::chrono::seconds(120));
    writing = false;
    reader.join();
    ASSERT_TRUE(doneA && doneB);
    EXPECT_TRUE(nlohmann::json::parse(*doneA)["ok"].get<bool>());
    EXPECT_TRUE(nlohmann::json::parse(*doneB)["ok"].get<bool>());
    EXPECT_GT(reads.load(), 0);
    EXPECT_EQ(whole.load(), reads.load());
    EXPECT_NO_THROW(TemplatePack::decode(fileText(shared / "MyTemplates.json")));
    EXPECT_FALSE(b.triggers("refresh").empty());
    for (const auto& file : TemplateFiles::list(shared)) EXPECT_EQ(file.filename().string().find(".tmp-"), std::string::npos);
}
