// The status icon on a desktop whose status area is a watcher of ours on the session bus: the
// icon registers, the watcher's right-click opens the panel, keys typed into the panel's finder
// narrow its rows, and Return types the chosen template into the Qt host's field, which was
// in front when the panel opened. The real app model with the desktop's own services.
#include <gtest/gtest.h>

#include <QClipboard>
#include <QGuiApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QQuickWindow>
#include <cerrno>
#include <cstdlib>

#include "App/AppModel.h"
#include "Kit/KitRegistration.h"
#include "Panel/MenuBarPanel.h"
#include "Panel/PanelTemplateList.h"
#include "Platform/Preferences.h"
#include "Shell/Composition/DesktopServices.h"
#include "StatusItem/StatusArea.h"
#include "StatusItem/StatusIcon.h"
#include "StatusItem/StatusItem.h"
#include "accessibility/desktop/HostProcess.h"
#include "templates/TemplateTestSupport.h"
#include "templatestore/StoreRig.h"
#include "support/SourceTree.h"
#include "App/AppModelOptions.h"
#include "Panel/PanelInserter.h"
#include "Panel/PanelWorkspace.h"

namespace moxel {
namespace {

using moxel::testing::HostProcess;

QGuiApplication& desktopApp() {
    static int argc = 1;
    static char* argv[] = {program_invocation_short_name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    return *app;
}

// Runs the event loop until `done` holds (generous: the machine may be loaded).
bool pumpUntil(const std::function<bool()>& done, int ms = 30000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 25);
    }
    return true;
}

bool xdotool(const std::string& arguments) { return std::system(("xdotool " + arguments).c_str()) == 0; }

std::string fieldText(HostProcess& host) {
    auto report = host.sendJSON("report single");
    return report.is_object() ? report.value("text", std::string()) : std::string();
}

// The host's field is empty: nothing to suggest there, yet the template is typed into it, though
// the host is slow to take its focus back.
TEST(StatusPanelDesktop, AClickOpensThePanelAndReturnTypesTheTemplateIntoTheHost) {
    HostProcess watcher(MOXEL_SNI_WATCHER);
    ASSERT_TRUE(watcher.waitReady()) << "the watcher did not start";
    desktopApp();
    Kit::registerTypes();

    HostProcess host(MOXEL_QT_HOST);
    ASSERT_TRUE(host.waitReady()) << "the host did not start";
    ASSERT_EQ(host.send("focus single"), "ok");

    test::TemporaryFolder folder;
    test::writeText(folder.path() / "MyTemplates.json",
                    TemplatePack::mine({test::makeTemplate("sig", "Kind regards, Ned"),
                                        test::makeTemplate("addr", "1 Mill Lane")},
                                       std::nullopt)
                        .encoded());
    AppModelOptions options;
    options.preferences = std::make_shared<MemoryPreferences>();
    options.runningUnderTests = true;
    options.seams.storageRoot = folder.path();
    addDesktopServices(options);
    AppModel model(std::move(options));
    model.start();
    ASSERT_TRUE(pumpUntil([&] { return model.templates().loaded(); })) << "the templates never loaded";

    int opened = 0;
    struct Host final : StatusItem::Host {
        explicit Host(int& opened) : opened(opened) {}
        int& opened;
        void openMainWindow() override { ++opened; }
        void quit() override {}
        std::unique_ptr<StatusArea> watchArea() override { return StatusArea::watch(); }
        std::unique_ptr<StatusIcon> makeIcon() override { return StatusIcon::make(); }
    };
    StatusItem item(model, std::make_shared<Host>(opened));
    item.start();
    ASSERT_TRUE(item.available()) << "the status area was not found";
    ASSERT_TRUE(pumpUntil([&] { return watcher.send("items").value_or("[]") != "[]"; }))
        << "the icon never registered";

    // The host is in front, and its field focused.
    ASSERT_TRUE(pumpUntil([&] {
        auto front = model.panelWorkspace()->frontmost();
        return front && front->first == host.pid();
    })) << "the host never came to the front";

    ASSERT_EQ(watcher.send("context 0 0"), "ok");
    ASSERT_TRUE(pumpUntil([&] { return item.panelShown() && item.panelWindow()->isActive(); }))
        << "the right-click did not open the panel with the focus";
    ASSERT_TRUE(model.panel().target());
    EXPECT_EQ(model.panel().target()->pid, host.pid());
    auto& list = item.panel()->templateList();
    EXPECT_EQ(list.total(), 2);

    ASSERT_TRUE(xdotool("type --delay 80 ad"));
    ASSERT_TRUE(pumpUntil([&] { return list.query() == "ad"; })) << "typed: " << list.query().toStdString();
    ASSERT_EQ(list.rows().size(), 1);
    EXPECT_EQ(list.rows()[0].toMap()["trigger"].toString(), "addr");

    const bool fieldRead = model.panel().target() && model.panel().target()->field;
    // The host comes back to the front as a loaded machine's does: busy for a while before it
    // takes the activation and tells of its focused field again.
    ASSERT_EQ(host.send("lag single 2000"), "ok");
    ASSERT_TRUE(xdotool("key Return"));
    ASSERT_TRUE(pumpUntil([&] { return fieldText(host) == "1 Mill Lane"; }, 60000))
        << "the field holds \"" << fieldText(host) << "\"; the field was read at the opening: " << fieldRead
        << "; the clipboard holds \"" << QGuiApplication::clipboard()->text().toStdString() << "\"";
    EXPECT_FALSE(item.panelShown());
    EXPECT_EQ(opened, 0);

    // The area's click opens the main window; its middle click turns suggestions off.
    ASSERT_EQ(watcher.send("activate 0 0"), "ok");
    EXPECT_TRUE(pumpUntil([&] { return opened == 1; }));
    const bool paused = model.paused();
    ASSERT_EQ(watcher.send("secondary 0 0"), "ok");
    EXPECT_TRUE(pumpUntil([&] { return model.paused() != paused; }));
    model.stop();
}

}  // namespace
}  // namespace moxel
