// An add-on file chosen through the app model's install: a template pack offered there is
// learned as a template pack (and announced as one), not refused as an extension.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include <QCoreApplication>

#include "App/AppModel.h"
#include "Dialogs/AnsweringFileChooser.h"
#include "Platform/MemoryPreferences.h"
#include "Shell/Composition/DesktopServices.h"
#include "TemplateStore/TemplateStore.h"
#include "accessibility/FakeAccess.h"
#include "appmodel/AppModelFakes.h"
#include "templates/TemplateTestSupport.h"

namespace moxel {
namespace {

// A temporary folder that lives as long as the object. Whoever makes one must check that path is
// not empty before using it, since the constructor reports a failure only that way.
struct AddOnFolder {
    std::filesystem::path path;
    AddOnFolder() {
        std::string name = (std::filesystem::temp_directory_path() / "moxel-addon-XXXXXX").string();
        // mkdtemp writes the unique name over the X's in place, so name is the real folder once
        // the call succeeds; on null the path stays empty.
        path = ::mkdtemp(name.data()) ? name : std::string();
    }
    ~AddOnFolder() {
        // The error_code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ignored;
        if (!path.empty()) std::filesystem::remove_all(path, ignored);
    }
};

TEST(AddOnFile, ATemplatePackChosenAsAnAddOnIsLearnedAsATemplatePack) {
    // Declared before the model, so both folders are removed only after it is destroyed.
    AddOnFolder storage, files;
    ASSERT_FALSE(storage.path.empty() || files.path.empty());
    moxel::testing::DesktopFakes fakes;
    AccessibilityReader::Dependencies d;
    d.platform = fakes.platform;
    d.mainQueue = fakes.queue;
    d.clock = fakes.uptime;
    d.access = std::make_shared<moxel::testing::FakeAccess>();
    fakes.reader = std::make_shared<AccessibilityReader>(std::move(d));
    auto chooser = std::make_shared<AnsweringFileChooser>();
    AppModelOptions options;
    options.preferences = std::make_shared<MemoryPreferences>();
    options.runningUnderTests = true;
    options.desktop = std::make_shared<moxel::testing::RecordingDesktop>();
    options.seams.storageRoot = storage.path;
    options.seams.fileChooser = chooser;
    fakes.fill(options);
    addDesktopServices(options);
    AppModel model(std::move(options));
    model.start();

    TemplatePack pack = test::makePack("pack.notes", "Meeting notes", {test::makeTemplate("mtg", "Minutes of the meeting")});
    const auto file = files.path / "notes.json";
    // The unnamed stream closes at the end of this statement, so the whole pack is on disk before
    // the install is asked for.
    std::ofstream(file, std::ios::binary) << pack.encoded();
    chooser->willAnswer(QString::fromStdString(file.string()));
    model.installExtension();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    auto learned = [&] {
        for (const auto& p : model.templates().packs())
            if (p.id == "pack.notes") return true;
        return false;
    };
    // Work may arrive through the fake queue or through Qt's events, so each pass runs both. An
    // error ends the wait early, and the deadline stops it after ten seconds if neither outcome
    // comes.
    while (!learned() && !model.errorMessage() && std::chrono::steady_clock::now() < until) {
        fakes.queue->drain();
        QCoreApplication::processEvents();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // The message is only evaluated when the check fails, which is when there is an error to
    // dereference.
    EXPECT_FALSE(model.errorMessage()) << *model.errorMessage();
    // Fatal on purpose: the find_if below is dereferenced without a check for end.
    ASSERT_TRUE(learned());
    ASSERT_TRUE(model.installNotice);
    EXPECT_EQ(model.installNotice->id, "pack.notes");
    EXPECT_EQ(model.installNotice->name, "Meeting notes");
    EXPECT_EQ(model.installNotice->shelf, LibraryLink::Shelf::templatePacks);
    EXPECT_EQ(model.templates().source(*std::find_if(model.templates().packs().begin(), model.templates().packs().end(),
                                                     [](const TemplatePack& p) { return p.id == "pack.notes"; })),
              TemplateSource::community);
    model.stop();
}

}  // namespace
}  // namespace moxel
