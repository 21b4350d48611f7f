// The note under an extension's header for a model of its own: the state it picks from the
// downloads and its button's title, and on the real page over a loopback model hub: the offer
// (disabled while another model downloads), the running download's meter, then the model
// downloaded.
#include <gtest/gtest.h>

#include <QQuickItem>
#include <filesystem>
#include <fstream>

#include "AppState/ExtensionPages.h"
#include "ExtensionPage/ModelNeed.h"
#include "Inference/BuiltInDownloads.h"
#include "Inference/InferenceCenter.h"
#include "Models/ModelDownloads.h"
#include "Models/ModelFiles.h"
#include "Models/ModelUpdateWords.h"
#include "addons/AddOnsRig.h"
#include "library/StoreFixtures.h"
#include "support/HubStandIn.h"

namespace moxel {
namespace {

using addonstest::eventually;
using NeedState = ModelNeed::State;

// Checks the two pure functions behind the note, with no window or network. Being installed
// outranks a running download, and a download counts only when its id is this model's own: "other"
// downloading leaves "tork" at offer.
TEST(ModelNeed, TheStateComesFromTheDownloadsInstalledFirst) {
    struct Case {
        const char* what;
        bool installed;
        std::optional<std::string> downloading;
        NeedState state;
    };
    const Case cases[] = {
        {"nothing yet", false, std::nullopt, NeedState::offer},
        {"this one downloads", false, std::string("tork"), NeedState::downloading},
        {"another one downloads", false, std::string("other"), NeedState::offer},
        {"installed, a stale download record", true, std::string("tork"), NeedState::installed},
        {"installed", true, std::nullopt, NeedState::installed},
    };
    // One loop checks each row, so the row's text is streamed to say which case failed.
    for (const Case& c : cases) EXPECT_EQ(ModelNeed::state("tork", c.installed, c.downloading), c.state) << c.what;

    // Name and size are the fields the title shows here. Sizes are decimal: 2,489,909,760 /
    // 1,000,000,000 rounds to 2.49, where a division by 1024 three times would give 2.32. The flag
    // swaps Download for Resume and leaves the rest alone.
    BuiltInModel tork;
    tork.name = "Tork";
    tork.bytes = 2'489'909'760;
    EXPECT_EQ(ModelNeed::title(tork, false), "Download Tork (2.49 GB)");
    EXPECT_EQ(ModelNeed::title(tork, true), "Resume Tork (2.49 GB)");
}

// Builds a catalogue entry that matches its content: hash and size are taken from the file the hub
// will serve, so a finished download can be checked against them.
BuiltInModel served(const std::string& id, const std::string& name, const test::HubFile& content,
                    const std::string& gateway, BuiltInModel::Purpose purpose) {
    BuiltInModel model;
    model.id = id;
    model.name = name;
    model.summary = "Served on loopback";
    model.repository = "larkspindle/" + id + "-GGUF";
    model.sha256 = content.sha256();
    // A revision needs 40 characters, so the first 40 of the hash's hexadecimal digits stand in
    // for one.
    model.revision = model.sha256.substr(0, 40);
    model.file = id + "-Q4_K_M.gguf";
    model.bytes = content.size();
    model.memoryGB = 8;
    model.purpose = purpose;
    model.source = ModelSource::gateway(gateway);
    return model;
}

TEST(ModelNeedWindow, TheExtensionsModelIsOfferedDownloadedAndThenSaidToBeThere) {
    // Stops here unless the test environment is set, before a rig is built or a model file is
    // written.
    ASSERT_TRUE(ModelFiles::underTests()) << "run through CTest (MOXEL_UNDER_TESTS=1)";
    test::HubStandIn hub;
    const test::HubFile toolFile = test::HubFile::generated(2'000'000, 51);
    const test::HubFile writerFile = test::HubFile::generated(2'000'000, 52);
    BuiltInModel tool = served(BuiltInModel::defaultToolID, "Tork", toolFile, hub.url("/gw/"), BuiltInModel::Purpose::tool);
    tool.license = "Gemma Terms of Use";
    const BuiltInModel writer =
        served("need-writer", "Need Writer", writerFile, hub.url("/gw/"), BuiltInModel::Purpose::writing);
    // Filled in the order of the loop below: gates[0] holds the tool's download and gates[1] the
    // writer's.
    std::vector<std::shared_ptr<test::Gate>> gates;
    for (const auto& [model, content] : {std::pair{tool, toolFile}, std::pair{writer, writerFile}}) {
        // This path has to agree with the gateway address given to served(): "/gw/" there, then
        // "m/", the hash and the file name.
        const std::string path = "/gw/m/" + model.sha256 + "/" + model.file;
        hub.serve(path, content);
        test::HubStandIn::Behaviour held;
        // Half of the file's 2,000,000 bytes. The download then stands still until its gate opens,
        // so the states in between last long enough to be checked.
        held.holdAfter = 1'000'000;
        // emplace_back returns the new element, so the hub's behaviour and the vector share one
        // gate, which the test can open later.
        held.gate = gates.emplace_back(std::make_shared<test::Gate>());
        hub.once(path, held);
    }

    addonstest::Rig rig({}, [&](AppModelSeams& seams) {
        // The extension's own model is second, so a note that just took the first entry would name
        // the wrong one.
        seams.catalogue = {writer, tool};
        std::filesystem::create_directories(seams.storageRoot / "Extensions");
        // The script asks for its model by the same id that the tool entry was given, which ties
        // the note to that entry. Both scripts must be on disk before the extensions are started
        // below.
        std::ofstream(seams.storageRoot / "Extensions" / "test.tork.js", std::ios::binary)
            << test::script("test.tork", "1.0.0",
                            "model: '" + std::string(BuiltInModel::defaultToolID) +
                                "', actions: [{ id: 'translate', title: 'Translate', instruction: 'Translate it.' }]");
        std::ofstream(seams.storageRoot / "Extensions" / "test.plain.js", std::ios::binary) << test::script("test.plain");
    });
    bool loaded = false;
    rig.model->extensions().start([&] { loaded = true; });
    // Loading reports back through the callback, so the store is not looked at until it has run.
    ASSERT_TRUE(eventually([&] { return loaded; }));
    // The streamed part is evaluated only when the assertion fails, so front() is not reached on
    // an empty list.
    ASSERT_TRUE(rig.model->extensions().store().unloadable().empty())
        << rig.model->extensions().store().unloadable().front().reason;
    auto& need = *rig.window->routes()->model<ModelNeed>("modelNeed");

    // An extension without a model of its own shows no note.
    ExtensionPages::of(*rig.model).setPageShown(std::string("test.plain"));
    // Waiting for the name first proves the page is up. Without it the missing note would pass on
    // a page that had not been drawn yet.
    ASSERT_TRUE(eventually([&] { return rig.shows("extension-name"); }));
    EXPECT_FALSE(rig.shows("extension-model-need"));

    ExtensionPages::of(*rig.model).setPageShown(std::string("test.tork"));
    ASSERT_TRUE(eventually([&] { return rig.shows("extension-model-need") && rig.shows("model-download"); }))
        << need.note().value("state").toString().toStdString();
    QQuickItem* button = rig.item("model-download");
    // The size goes through the program's own wording, so the expected title follows the served
    // file's size.
    const QString title = "Download Tork (" + QString::fromStdString(ModelUpdateWords::fileSize(tool.bytes)) + ")";
    EXPECT_EQ(button->property("text").toString(), title);
    EXPECT_TRUE(button->isEnabled());
    EXPECT_TRUE(rig.shows("model-terms"));
    EXPECT_TRUE(rig.text("model-terms").contains("Gemma Terms of Use"));
    EXPECT_EQ(need.note().value("help").toString(),
              QString::fromUtf8("Optional. Until it is downloaded, your writing model does this extension\u2019s actions."));

    // Another model downloading: the offer stays, disabled, still naming this model.
    rig.model->inference().builtInDownloads().download(writer);
    // The button is looked up afresh at each poll, so the check does not hang on an item the page
    // may have replaced.
    ASSERT_TRUE(eventually([&] { return !rig.item("model-download")->isEnabled(); }));
    EXPECT_EQ(rig.item("model-download")->property("text").toString(), title);
    // Cancelled before the gate opens: the other way round the held download could run on to its
    // end, and the writer would be installed.
    rig.model->inference().builtInDownloads().cancelDownload();
    gates[1]->open();
    ASSERT_TRUE(eventually([&] { return rig.item("model-download")->isEnabled(); }));

    // Its own download: the meter in place of the button, then the model said to be there.
    QMetaObject::invokeMethod(rig.item("model-download"), "clicked");
    // The inner wait is kept to 10 ms so that control returns to the polling helper, which repeats
    // it until the hub has reached the hold.
    ASSERT_TRUE(eventually([&] { return gates[0]->waitUntilReached(1, std::chrono::milliseconds(10)); }));
    ASSERT_TRUE(eventually([&] { return rig.shows("model-meter"); }));
    EXPECT_FALSE(rig.shows("model-download"));
    gates[0]->open();
    ASSERT_TRUE(eventually([&] { return rig.shows("model-downloaded"); }))
        << need.note().value("state").toString().toStdString();
    // The finished state replaces the others: the meter, the button and the terms must all have
    // gone, not merely been joined by the new line.
    EXPECT_FALSE(rig.shows("model-meter"));
    EXPECT_FALSE(rig.shows("model-download"));
    EXPECT_FALSE(rig.shows("model-terms"));
    EXPECT_EQ(need.note().value("name").toString(), "Tork");
}

}  // namespace
}  // namespace moxel
