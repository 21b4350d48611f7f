// An import read on a worker thread: every reader stops once its import is asked to (the
// store's reading throws Stopped and keeps nothing), and the templates are added on the main
// thread later, their triggers settled again against what the own pack took meanwhile.
#include <gtest/gtest.h>

#include <fstream>
#include <stop_token>
#include <thread>

#include "Imports/ImportStop.h"
#include "imports/ImportTestSupport.h"
#include "templatestore/StoreRig.h"

using namespace moxel;
using moxel::test::StoreRig;
using moxel::test::makeTemplate;
using moxel::test::reportTriggers;
using moxel::test::triggersOf;
using moxel::test::zipMadeBy;
namespace fs = std::filesystem;

namespace {

fs::path importStopExport(const StoreRig& rig, const std::string& name, const std::string& data) {
    fs::path file = rig.folder.path() / name;
    std::ofstream(file, std::ios::binary) << data;
    return file;
}

std::string importStopRows(int count, const std::string& trigger = "t") {
    std::string text;
    for (int i = 0; i < count; ++i) text += trigger + (trigger == "t" ? std::to_string(i) : "") + ",Text " + std::to_string(i) + "\n";
    return text;
}

}  // namespace

TEST(ImportStop, EveryReaderStopsOnceAskedAndTheStoreKeepsNothing) {
    StoreRig rig;
    auto& store = rig.loaded();
    ASSERT_TRUE(store.writeMine(TemplatePack::mine({makeTemplate("sig", "Best")}, std::nullopt)));
    const auto before = store.mine();
    std::string yaml = "matches:\n";
    for (int i = 0; i < 2000; ++i) yaml += "  - trigger: \":s" + std::to_string(i) + "\"\n    replace: \"x\"\n";
    std::string plist = "<?xml version=\"1.0\"?><plist version=\"1.0\"><array>";
    for (int i = 0; i < 2000; ++i) plist += "<dict><key>shortcut</key><string>s" + std::to_string(i) + "</string><key>phrase</key><string>x</string></dict>";
    plist += "</array></plist>";
    std::string json = "[";
    for (int i = 0; i < 2000; ++i) json += std::string(i ? "," : "") + "{\"keyword\":\"s" + std::to_string(i) + "\",\"text\":\"x\"}";
    json += "]";
    const std::vector<std::pair<std::string, std::string>> exports = {
        {"rows.csv", importStopRows(2000)},
        {"base.yml", yaml},
        {"Text Substitutions.plist", plist},
        {"raycast.json", json},
        {"Snippets.alfredsnippets",
         zipMadeBy("import json\nfor i in range(50): z.writestr('s%d.json' % i, json.dumps({'alfredsnippet': "
                   "{'keyword': 's%d' % i, 'snippet': 'x'}}))\n")},
    };
    std::stop_source stopped;
    stopped.request_stop();
    for (const auto& [name, data] : exports) {
        const fs::path file = importStopExport(rig, name, data);
        // Not stopped, each reads; stopped, each throws from inside its reader.
        EXPECT_FALSE(TemplateStore::readImport(file, store.ownTriggers(), store.now()).templates.empty()) << name;
        EXPECT_THROW(TemplateStore::readImport(file, store.ownTriggers(), store.now(), SIZE_MAX, stopped.get_token()),
                     TemplateImport::Stopped)
            << name;
        // The readers themselves, past the file read: each checks in its own loop.
        TemplateImport::StopScope scope(stopped.get_token());
        if (name.ends_with(".alfredsnippets")) EXPECT_THROW(TemplateImport::alfredCollection(data), TemplateImport::Stopped) << name;
        else EXPECT_THROW(TemplateImport::read(data, name, {}), TemplateImport::Stopped) << name;
    }
    // Outside a scope nothing stops.
    EXPECT_NO_THROW(TemplateImport::checkStopped());
    EXPECT_EQ(store.mine(), before);
    EXPECT_FALSE(store.importReport());
    EXPECT_EQ(rig.errors, std::vector<std::string>{});
}

TEST(ImportStop, AStopAskedForFromAnotherThreadEndsALongReadEarly) {
    StoreRig rig;
    auto& store = rig.loaded();
    const fs::path file = importStopExport(rig, "many.csv", importStopRows(150'000));
    std::stop_source stop;
    std::atomic<bool> stopped{false};
    std::jthread reader([&] {
        try {
            TemplateStore::readImport(file, {}, store.now(), SIZE_MAX, stop.get_token());
        } catch (const TemplateImport::Stopped&) {
            stopped = true;
        }
    });
    stop.request_stop();
    reader.join();
    // Asked before the read got far: it stopped rather than read 150,000 rows.
    EXPECT_TRUE(stopped.load());
}

TEST(ImportStop, TriggersTheOwnPackTookWhileTheReadRanAreSettledAgain) {
    StoreRig rig;
    auto& store = rig.loaded();
    ASSERT_TRUE(store.writeMine(TemplatePack::mine({makeTemplate("own", "Mine")}, std::nullopt)));
    // Read against the pack as it was: "own" is renamed then, "sig" and "sig-2" are free.
    auto read = TemplateStore::readImport(importStopExport(rig, "a.csv", "sig,One\nsig,Two\nown,Three\nnew,Four\n"),
                                          store.ownTriggers(), store.now());
    ASSERT_EQ(reportTriggers(read), (std::vector<std::string>{"sig", "sig-2", "own-2", "new"}));
    // Meanwhile the user made "sig" and "own-2".
    auto mine = store.mine();
    mine.templates.push_back(makeTemplate("sig", "Made meanwhile"));
    mine.templates.push_back(makeTemplate("own-2", "Made meanwhile too"));
    ASSERT_TRUE(store.writeMine(mine));

    auto report = store.addImport(read);
    ASSERT_TRUE(report);
    EXPECT_EQ(triggersOf(store.mine()), (std::vector<std::string>{"own", "sig", "own-2", "sig-3", "sig-2", "own-2-2", "new"}));
    std::vector<std::string> renames;
    for (const auto& r : report->renamed) renames.push_back(r.from + ">" + r.to);
    EXPECT_EQ(renames, (std::vector<std::string>{"sig>sig-2", "own>own-2-2", "sig>sig-3"}));
    EXPECT_EQ(store.importReport(), report);
}
