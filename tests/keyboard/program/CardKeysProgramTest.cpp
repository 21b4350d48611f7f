// The program on a desktop of its own, typing into the Qt host's field: the keys a fast typist
// presses right behind the accept key that opens the fill card go to the card, not to the field,
// even while the card is still on its way to the screen. The model is the stand-in model server
// behind the model host.
#include <gtest/gtest.h>

#include <fstream>

#include "Templates/TemplatePack.h"
#include "support/AppUnderTest.h"
#include "support/DesktopWaits.h"
#include "support/ScreenProbe.h"
#include "support/SpawnedProgram.h"
#include "templates/TemplateTestSupport.h"

// After the others: X11's macros (None, KeyPress) clash with names in them.
#include <X11/Xlib.h>
#include <X11/keysym.h>
#include "support/KeysTaken.h"
#include "support/SourceTree.h"

namespace moxel::test {
namespace {

class CardKeys : public ::testing::Test {
protected:
    void SetUp() override {
        screen = std::make_unique<ScreenProbe>();
        ASSERT_TRUE(screen->connected()) << "no X display";
        SpawnedProgram::Launch hostLaunch;
        hostLaunch.program = MOXEL_QT_HOST;
        host = std::make_unique<SpawnedProgram>(hostLaunch);
        ASSERT_TRUE(host->waitForLine("ready", std::chrono::seconds(30))) << "the host program did not start";

        AppUnderTestSetup setup;
        setup.program = MOXEL_APP_PROGRAM;
        setup.source = AppUnderTestSetup::Source::builtIn;
        setup.modelHost = MOXEL_MODEL_HOST;
        setup.standInServer = MOXEL_STANDIN_SERVER;
        setup.standInConfig = {{"reply", " soon"}};
        app = std::make_unique<AppUnderTest>(std::move(setup));
        std::filesystem::create_directories(app->dataFolder());
        std::ofstream(app->dataFolder() / "MyTemplates.json", std::ios::binary)
            << TemplatePack::mine({makeTemplate("thx", "Thanks ${1:there}, see you ${2|today,soon|}.",
                                                "7c1d2e3f-4a5b-4c6d-8e7f-9a0b1c2d3e41")},
                                  std::nullopt)
                   .encoded();
        if (auto problem = app->start()) FAIL() << "the program did not start: " << *problem;
        ASSERT_EQ(host->send("focus single"), std::optional<std::string>("ok"));
        ASSERT_TRUE(eventually([&] { return host->sendJSON("report single").value("focused", false); }));
    }
    void TearDown() override {
        if (app) app->stop();
        if (host) host->finish();
    }

    std::string text() {
        auto r = host->sendJSON("report single");
        return r.is_object() ? r.value("text", std::string()) : std::string("<no report>");
    }
    ScreenRect caret() {
        auto j = host->sendJSON("caretrect single");
        if (!j.is_object()) return {};
        return {j.value("x", 0), j.value("y", 0), j.value("width", 0), j.value("height", 0)};
    }
    // A window of the program near the caret: the grey text, or the fill card (as wide as the
    // card with the room for its shadow, and taller than any caret list card, which can be as
    // wide: five rows and the key bar are 264 at most).
    bool windowAtCaret(bool card) {
        const ScreenRect at = caret();
        for (const ScreenWindow& w : screen->viewableWindows(app->pid())) {
            if (card && (w.frame.width < 500 || w.frame.width > 530 || w.frame.height <= 280)) continue;
            if (w.frame.x <= at.x + 60 && w.frame.x + w.frame.width >= at.x && w.frame.y <= at.y + at.height + 60 &&
                w.frame.y + w.frame.height >= at.y - 60)
                return true;
        }
        return false;
    }
    std::string diagnostics() { return "\nprogram log:\n" + app->errorTail(60); }

    std::unique_ptr<ScreenProbe> screen;
    std::unique_ptr<SpawnedProgram> host;
    std::unique_ptr<AppUnderTest> app;
};

TEST_F(CardKeys, KeysTypedRightBehindTheAcceptKeyGoToTheFillCard) {
    // The trigger is typed until the program shows its grey text (its key tap, focus watch and
    // templates may come up after the first keys); then the accept key and the value at once.
    ASSERT_TRUE(eventually(
        [&] {
            host->send("focus multi");
            host->send("focus single");
            if (!text().empty()) xdotool("key --delay 60 ctrl+a BackSpace");
            if (!eventually([&] { return text().empty(); }, std::chrono::seconds(3))) return false;
            xdotool("type --delay 80 'Re: ;thx'");
            if (!eventually([&] { return text() == "Re: ;thx"; }, std::chrono::seconds(3))) return false;
            if (!eventually([&] { return windowAtCaret(false); }, std::chrono::seconds(8))) return false;
            xdotool("key --delay 0 Tab shift+a n n");
            return eventually([&] { return windowAtCaret(true); }, std::chrono::seconds(4));
        },
        std::chrono::seconds(90)))
        << text() << diagnostics();
    ASSERT_TRUE(eventually([] { return test::keysTaken(); })) << diagnostics();
    EXPECT_EQ(text(), "Re: ;thx") << diagnostics();
    xdotool("key Return");
    const std::string filled = "Re: thanks Ann, see you today.";
    EXPECT_TRUE(eventually([&] { return text() == filled; }, std::chrono::seconds(15))) << text() << diagnostics();
}

}  // namespace
}  // namespace moxel::test
