// The main window over a real app model: a move to another tab drops the suggestion and the caret
// menus and cards, whichever way the move comes (a tab clicked, the company chip, a link, the
// status panel), and only a real move does.
#include <gtest/gtest.h>

#include <QCoreApplication>

#include "App/AppModel.h"
#include "App/AppModelOptions.h"
#include "Kit/BrandFonts.h"
#include "Kit/KitRegistration.h"
#include "Latency/LatencyRecorder.h"
#include "Platform/MemoryPreferences.h"
#include "Shell/Composition/DesktopServices.h"
#include "Shell/MainWindow.h"
#include "support/QtTestApp.h"

namespace moxel {
namespace {

void settleTabsWindow() {
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
}

TEST(ShellMainWindowTabs, AMoveToAnotherTabByAnyRouteDropsTheSuggestion) {
    testing::qtApp();
    static bool once = [] {
        BrandFonts::registerFonts();
        Kit::registerTypes();
        return true;
    }();
    (void)once;
    auto store = std::make_shared<MemoryPreferences>();
    store->set(PreferenceValue(true), "onboardingComplete");
    AppModelOptions options;
    options.preferences = store;
    options.runningUnderTests = true;
    addDesktopServices(options);
    AppModel model(std::move(options));
    model.setTab(MainTab::write);
    // A request left open before each move tells whether the move dropped the road's work: a
    // drop ends every open request "cancelled".
    auto recorder = std::make_shared<LatencyRecorder>([] { return 0.0; });
    model.setLatency(recorder);
    MainWindow window(model);
    window.open();
    settleTabsWindow();

    struct Move {
        const char* name;
        std::function<void()> go;
        bool drops;
    };
    const Move moves[] = {
        {"the company chip: Settings at Your company",
         [&] { window.openCompany(); }, true},
        {"Settings again, at another section", [&] { model.show(Destination{MainTab::settings, SettingsSection::apps, {}, {}}); }, false},
        {"a tab clicked", [&] { window.setTab(0); }, true},
        {"the tab already shown, clicked", [&] { window.setTab(0); }, false},
        {"the model page", [&] { model.show(Destination{MainTab::addOns, {}, AddOnsSection::model, {}}); }, true},
        {"the extensions section, on the same tab",
         [&] { model.show(Destination{MainTab::addOns, {}, AddOnsSection::extensions, {}}); }, false},
        {"the View menu's Templates item", [&] { window.showTab("templates"); }, true},
        {"Write set directly on the model", [&] { model.setTab(MainTab::write); }, true},
    };
    uint64_t probe = 1u << 30;
    for (const Move& move : moves) {
        ++probe;
        recorder->begin(probe, "typed", 0);
        const std::size_t before = recorder->finished().size();
        move.go();
        settleTabsWindow();
        bool cancelled = false;
        for (std::size_t i = before; i < recorder->finished().size(); ++i)
            if (recorder->finished()[i].outcome == "cancelled") cancelled = true;
        EXPECT_EQ(cancelled, move.drops) << move.name;
        recorder->end(probe, "probe");
    }
}

}  // namespace
}  // namespace moxel
