// The main window over a real app model: a move to another tab drops the suggestion and the caret
// menus and cards, whichever way the move comes (a tab clicked, the company chip, a link, the
// status panel), and only a real move does.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QQuickItem>
#include <QQuickWindow>

#include "App/AppModel.h"
#include "App/AppModelOptions.h"
#include "Kit/BrandFonts.h"
#include "Kit/KitRegistration.h"
#include "Latency/LatencyRecorder.h"
#include "Platform/MemoryPreferences.h"
#include "Shell/Composition/DesktopServices.h"
#include "Shell/MainWindow.h"
#include "support/QtTestApp.h"
#include "shell/MainWindowItems.h"

namespace moxel {
namespace {

void tabsWindowApp() {
    testing::qtApp();
    static bool once = [] {
        BrandFonts::registerFonts();
        Kit::registerTypes();
        return true;
    }();
    (void)once;
}

void settleTabsWindow() {
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
}

TEST(ShellMainWindowTabs, AMoveToAnotherTabByAnyRouteDropsTheSuggestion) {
    tabsWindowApp();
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

// Opening the main window again on the Write tab gives the scratchpad the keys, wherever the
// focus was left in the window.
TEST(ShellMainWindowTabs, OpeningTheWindowOnWriteGivesTheScratchpadTheKeys) {
    tabsWindowApp();
    auto store = std::make_shared<MemoryPreferences>();
    store->set(PreferenceValue(true), "onboardingComplete");
    AppModelOptions options;
    options.preferences = store;
    options.runningUnderTests = true;
    addDesktopServices(options);
    AppModel model(std::move(options));
    model.setTab(MainTab::write);
    MainWindow window(model);
    window.open();
    settleTabsWindow();
    auto* shown = qobject_cast<QQuickWindow*>(window.window());
    ASSERT_TRUE(shown);
    QQuickItem* editor = shelltest::findItem(shown->contentItem(), "scratchpad");
    QQuickItem* tab = shelltest::findItem(shown->contentItem(), "tab-Home");
    ASSERT_TRUE(editor && tab);
    auto inEditor = [&] {
        for (QQuickItem* item = shown->activeFocusItem(); item; item = item->parentItem())
            if (item == editor) return true;
        return false;
    };
    tab->forceActiveFocus();
    settleTabsWindow();
    ASSERT_FALSE(inEditor()) << "the focus is on a tab of the header";
    shown->hide();
    settleTabsWindow();
    window.open();
    settleTabsWindow();
    EXPECT_TRUE(inEditor());
}

}  // namespace
}  // namespace moxel
