// Through the real app model: the front application's folder is scanned for fonts as soon as it
// comes to the front (not while paused, not for an excluded application), and web font families
// downloaded in an earlier run are usable from the start.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <fstream>

#include <QFontDatabase>

#include "Screen/HostFonts.h"
#include "Screen/WebFonts.h"
#include "Shell/Composition/DesktopServices.h"
#include "appmodel/AppModelFakes.h"
#include "screen/ScreenTestFonts.h"
#include "support/SpawnedProgram.h"
#include "AppRecords/AppRecords.h"

namespace fs = std::filesystem;

namespace moxel {
namespace {

struct AppRig {
    testing::DesktopFakes fakes;
    std::unique_ptr<AppModel> model;
    AppRig() {
        AppModelOptions options;
        options.preferences = std::make_shared<MemoryPreferences>();
        options.runningUnderTests = true;
        options.desktop = std::make_shared<testing::RecordingDesktop>();
        fakes.fill(options);
        addDesktopServices(options);
        model = std::make_unique<AppModel>(std::move(options));
    }
    ~AppRig() { model->stop(); }
};

TEST(HostFontsThroughTheApp, TheFrontApplicationsFontsAreLookedForAtOnce) {
    testing::ScratchFolder scratch("hostfonts-app");
    if (!testing::renamedFont("Moxel Testf")) GTEST_SKIP() << "DejaVu Sans missing";
    struct Case {
        const char* name;
        bool paused;
        bool excluded;
        bool scanned;
        std::string family;  // kept in the application's "Fonts" folder
    };
    const Case cases[] = {
        {"in front", false, false, true, "Moxel Testf"},
        {"suggestions paused", true, false, false, "Moxel Testg"},
        {"an excluded application", false, true, false, "Moxel Testh"},
    };
    int n = 0;
    for (const Case& c : cases) {
        // An application in a folder of its own, running, with a font of its own.
        const fs::path folder = scratch.dir / ("Editor" + std::to_string(n++));
        fs::create_directories(folder / "resources");
        fs::create_directories(folder / "Fonts");
        std::ofstream(folder / "Fonts" / "Own.ttf", std::ios::binary) << *testing::renamedFont(c.family);
        fs::copy_file("/bin/sleep", folder / "editor");
        test::SpawnedProgram::Launch launch;
        launch.program = (folder / "editor").string();
        launch.arguments = {"30"};
        test::SpawnedProgram editor(launch);

        AppRig rig;
        rig.fakes.platform->front = RunningApplication{editor.pid(), "org.example.Editor", "Editor"};
        if (c.paused) rig.model->setPaused(true);
        if (c.excluded) rig.model->apps().setExcluded("org.example.Editor", true);
        rig.model->discoverActiveApp();
        EXPECT_EQ(HostFonts::scanStarted(folder), c.scanned) << c.name;
        if (!c.scanned) continue;
        // The folder's own fonts are registered in the background.
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!QFontDatabase::families().contains(QString::fromStdString(c.family)) &&
               std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_TRUE(QFontDatabase::families().contains(QString::fromStdString(c.family))) << c.name;
    }
    EXPECT_FALSE(QFontDatabase::families().contains("Moxel Testg"));
}

TEST(HostFontsThroughTheApp, WebFontsOfAnEarlierRunAreRegisteredAtStart) {
    auto font = testing::renamedFont("Moxel Teste");
    if (!font) GTEST_SKIP() << "DejaVu Sans missing";
    testing::ScratchFolder scratch("webfonts-start");
    auto saved = WebFonts::service();
    WebFonts::Service s = saved;
    s.directory = scratch.dir / "Fonts";
    WebFonts::setService(s);
    fs::create_directories(WebFonts::folder("Moxel Teste"));
    std::ofstream(WebFonts::folder("Moxel Teste") / "Teste-Regular.ttf", std::ios::binary) << *font;

    AppRig rig;
    EXPECT_FALSE(QFontDatabase::families().contains("Moxel Teste"));
    rig.model->start();
    EXPECT_TRUE(QFontDatabase::families().contains("Moxel Teste"));
    WebFonts::setService(saved);
}

}  // namespace
}  // namespace moxel
