// The suggestions switch while the company's managed settings fix the pause, through the real app
// model with a loopback model ready: the main window's switch and the status panel's are locked
// with the company's line, and neither switch, the panel's toggle nor the icon's middle click
// changes the setting. Not fixed, the same switches work.
#include <gtest/gtest.h>

#include <chrono>

#include "App/AppModel.h"
#include "App/AppModelOptions.h"
#include "Inference/InferenceCenter.h"
#include "Kit/KitRegistration.h"
#include "Panel/MenuBarPanel.h"
#include "Platform/MemoryPreferences.h"
#include "Shell/Composition/DesktopServices.h"
#include "Shell/MainWindow.h"
#include "kit/KitScene.h"
#include "support/AppUnderTest.h"
#include "support/QtTestApp.h"

namespace moxel {
namespace {

struct PauseRig {
    std::shared_ptr<MemoryPreferences> store = std::make_shared<MemoryPreferences>();
    std::unique_ptr<test::OllamaStandIn> ollama = test::writingOllama({" lovely"});
    std::unique_ptr<AppModel> model;
    std::unique_ptr<MainWindow> window;
    std::unique_ptr<MenuBarPanel> panel;

    // An empty fixedPaused leaves the setting free; true fixes the suggestions as paused and false
    // fixes them as on.
    explicit PauseRig(std::optional<bool> fixedPaused) {
        testing::qtApp();
        Kit::registerTypes();
        test::chooseOllama(*store, *ollama);
        if (fixedPaused) {
            // The preference says the opposite of the pause, hence the negation: fixedPaused true
            // stores suggestionsEnabled as false.
            store->set(PreferenceValue(!*fixedPaused), "suggestionsEnabled");
            store->setForced({"suggestionsEnabled"});
        }
        AppModelOptions options;
        options.preferences = store;
        options.runningUnderTests = true;
        addDesktopServices(options);
        model = std::make_unique<AppModel>(std::move(options));
        window = std::make_unique<MainWindow>(*model);
        panel = std::make_unique<MenuBarPanel>(panelHostOf(*model), MenuBarPanel::Actions{});
        model->inference().configure();
        // Running out of time is not reported here. The constructor simply returns after 20
        // seconds, and the test asserts ready() before it goes on.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!model->inference().ready() && std::chrono::steady_clock::now() < deadline) kittest::settle(2);
    }
    ~PauseRig() {
        panel.reset();
        window.reset();
        if (model) model->inference().stop();
    }
};

TEST(FixedPause, TheSuggestionsSwitchesAreLockedWithTheCompanysLine) {
    struct Case {
        std::optional<bool> fixedPaused;
        bool enabled;
        const char* line;  // the switches' tip, and the panel's
    };
    const Case cases[] = {
        {true, false, "Your company has turned this off."},
        {false, false, "Your company has turned this on."},
        {std::nullopt, true, "Turn suggestions off everywhere"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fixedPaused ? (*c.fixedPaused ? "fixed paused" : "fixed on") : "not fixed");
        PauseRig rig(c.fixedPaused);
        ASSERT_TRUE(rig.model->inference().ready());
        const bool before = rig.model->paused();
        EXPECT_EQ(rig.window->switchEnabled(), c.enabled);
        EXPECT_EQ(rig.window->switchHelp().toStdString(), c.line);
        EXPECT_EQ(rig.panel->switchEnabled(), c.enabled);
        EXPECT_EQ(rig.panel->switchTip().toStdString(), c.line);
        if (c.fixedPaused) {
            // The whole store is compared, not just the one key, so an attempt that writes a value
            // hidden behind the fixed one is noticed too.
            const auto stored = rig.store->dictionaryRepresentation();
            // Both calls ask for the opposite of the present state, though their arguments differ:
            // this one takes "on", setPaused takes "paused". When before is true,
            // setSuggestions(true) and setPaused(false) both ask to resume, and the pause must
            // still be true afterwards.
            rig.panel->setSuggestions(before);
            rig.model->setPaused(!before);
            EXPECT_EQ(rig.model->paused(), before);
            EXPECT_EQ(rig.store->dictionaryRepresentation(), stored);
        } else {
            // With the setting free, the same panel call reaches the model, and the tip turns
            // round to offer the way back.
            rig.panel->setSuggestions(false);
            EXPECT_TRUE(rig.model->paused());
            EXPECT_EQ(rig.panel->switchTip().toStdString(), "Turn suggestions back on everywhere");
        }
    }
}

}  // namespace
}  // namespace moxel
