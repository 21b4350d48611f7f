// The status icon on a desktop with a real status area, under openbox: an XEmbed tray (trayer) or
// a StatusNotifierItem watcher and host (status-notifier-watcher, gtk-sni-tray-standalone), each
// at the foot of the screen, started before the program or after it. The icon shows in it, and
// xdotool clicks on it as the user would: a right-click opens the panel beside the pointer, inside
// the screen's available area and clear of the pointer; a double click opens the main window once
// and never quits; a middle click turns suggestions off. A notice's card opens clear of the icon
// and goes with a click elsewhere. The real app model; the clicks run while the loop turns.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QCursor>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCall>
#include <QDBusVariant>
#include <QElapsedTimer>
#include <QQuickWindow>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <cerrno>
#include <cstdio>
#include <set>
#include <sstream>

#include "App/AppModel.h"
#include "Kit/KitRegistration.h"
#include "Notices/MenuNoticeWindow.h"
#include "Platform/MemoryPreferences.h"
#include "Shell/Composition/DesktopServices.h"
#include "StatusItem/StatusArea.h"
#include "StatusItem/StatusIcon.h"
#include "StatusItem/StatusItem.h"
#include "support/SpawnedProgram.h"
#include "App/AppModelOptions.h"

namespace moxel {
namespace {

using test::SpawnedProgram;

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

std::unique_ptr<SpawnedProgram> launch(const std::string& program, std::vector<std::string> arguments) {
    SpawnedProgram::Launch how;
    how.program = program;
    how.arguments = std::move(arguments);
    auto started = std::make_unique<SpawnedProgram>(how);
    if (!started->started()) return nullptr;
    return started;
}

// xdotool with these words, while the event loop turns (the program answers each press as it
// comes, as it would under a user's hand).
bool xdotool(std::vector<std::string> words) {
    auto run = launch("/usr/bin/xdotool", std::move(words));
    if (!run) return false;
    if (!pumpUntil([&] { return !run->running(); }, 20000)) return false;
    return run->stop(SIGTERM).value_or(1) == 0;
}

// The output of a command (the whole of it).
std::string output(const std::string& command) {
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
        ::pclose(pipe);
    }
    return text;
}

// Runs the event loop for `ms` (the gap between the two presses of a double click).
void pumpFor(int ms) {
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
}

// The widest shown window of an X class (a bar, not its tooltip).
std::optional<QRect> windowOfClass(const std::string& name) {
    std::optional<QRect> widest;
    std::istringstream ids(output("xdotool search --onlyvisible --class " + name + " 2>/dev/null"));
    std::string id;
    while (ids >> id) {
        std::istringstream shell(output("xdotool getwindowgeometry --shell " + id + " 2>/dev/null"));
        std::string line;
        int x = 0, y = 0, w = 0, h = 0;
        while (std::getline(shell, line)) {
            std::sscanf(line.c_str(), "X=%d", &x);
            std::sscanf(line.c_str(), "Y=%d", &y);
            std::sscanf(line.c_str(), "WIDTH=%d", &w);
            std::sscanf(line.c_str(), "HEIGHT=%d", &h);
        }
        if (w > 0 && h > 0 && (!widest || w > widest->width())) widest = QRect(x, y, w, h);
    }
    return widest;
}

// The items registered with the StatusNotifierItem watcher.
QStringList registeredItems() {
    QDBusMessage get = QDBusMessage::createMethodCall("org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher",
                                                      "org.freedesktop.DBus.Properties", "Get");
    get << QStringLiteral("org.kde.StatusNotifierWatcher") << QStringLiteral("RegisteredStatusNotifierItems");
    QDBusMessage reply = QDBusConnection::sessionBus().call(get, QDBus::Block, 2000);
    if (reply.type() != QDBusMessage::ReplyMessage || reply.arguments().isEmpty()) return {};
    return qvariant_cast<QDBusVariant>(reply.arguments().first()).variant().toStringList();
}

enum class Area { xembed, notifierItems };

// The desktop's status area, at the foot of the screen.
class Tray {
public:
    explicit Tray(Area kind) : kind_(kind) {}

    bool start() {
        if (kind_ == Area::xembed) {
            programs_.push_back(launch("/usr/bin/trayer", {"--edge", "bottom", "--align", "right", "--widthtype",
                                                           "pixel", "--width", "96", "--heighttype", "pixel",
                                                           "--height", "24", "--SetDockType", "true"}));
        } else {
            programs_.push_back(launch("/usr/bin/status-notifier-watcher", {}));
            programs_.push_back(launch("/usr/bin/gtk-sni-tray-standalone", {"--bottom", "--end", "--size", "24"}));
        }
        for (auto& program : programs_)
            if (!program) return false;
        // Up once the desktop says there is an area.
        auto area = StatusArea::watch();
        return pumpUntil([&] { return area->present(); });
    }

    // Where our icon shows, once it does.
    std::optional<QRect> icon(StatusItem& item) const {
        if (!item.tray()) return std::nullopt;
        if (kind_ == Area::xembed) {
            // The icon tells its window's place; it counts once the tray has taken the window in.
            const QRect at = item.tray()->geometry();
            auto bar = windowOfClass("trayer");
            if (at.isEmpty() || !bar || !bar->contains(at.center())) return std::nullopt;
            return at;
        }
        if (registeredItems().isEmpty()) return std::nullopt;
        // The host draws the items as squares of its height from its end; ours is the only one.
        auto bar = windowOfClass("gtk-sni-tray-standalone");
        if (!bar || bar->width() < bar->height()) return std::nullopt;
        return QRect(bar->right() - bar->height() + 1, bar->top(), bar->height(), bar->height());
    }

    // The user presses `button` on the icon `times` times, 0.15 s apart (a double click for two),
    // after a pause that keeps it apart from the click before. This host keeps the right button
    // for a menu of its own drawing and never passes it on: there the press is the item's
    // ContextMenu call that hosts make for an item without such a menu.
    bool click(StatusItem& item, int button, int times = 1) const {
        const QRect spot = *icon(item);
        std::vector<std::string> words{"sleep", "0.6", "mousemove", std::to_string(spot.center().x()),
                                       std::to_string(spot.center().y())};
        if (kind_ == Area::notifierItems && button == 3) {
            if (!xdotool(words)) return false;
            const QString service = registeredItems().value(0);
            for (int i = 0; i < times; ++i) {
                if (i > 0) pumpFor(150);
                QDBusMessage call = QDBusMessage::createMethodCall(service, "/StatusNotifierItem",
                                                                   "org.kde.StatusNotifierItem", "ContextMenu");
                call << spot.center().x() << spot.center().y();
                QDBusConnection::sessionBus().asyncCall(call);
            }
            return true;
        }
        for (int i = 0; i < times; ++i) {
            if (i > 0) words.insert(words.end(), {"sleep", "0.15"});
            words.insert(words.end(), {"click", std::to_string(button)});
        }
        return xdotool(words);
    }

private:
    Area kind_;
    std::vector<std::unique_ptr<SpawnedProgram>> programs_;
};

struct TrayRig {
    std::unique_ptr<AppModel> model;
    std::unique_ptr<StatusItem> item;
    int opened = 0;
    int quits = 0;

    TrayRig() {
        desktopApp();
        Kit::registerTypes();
        AppModelOptions options;
        options.preferences = std::make_shared<MemoryPreferences>();
        options.runningUnderTests = true;
        addDesktopServices(options);
        model = std::make_unique<AppModel>(std::move(options));
        struct Host final : StatusItem::Host {
            explicit Host(TrayRig& rig) : rig(rig) {}
            TrayRig& rig;
            void openMainWindow() override { ++rig.opened; }
            void quit() override { ++rig.quits; }
            std::unique_ptr<StatusArea> watchArea() override { return StatusArea::watch(); }
            std::unique_ptr<StatusIcon> makeIcon() override { return StatusIcon::make(); }
        };
        item = std::make_unique<StatusItem>(*model, std::make_shared<Host>(*this));
    }
    ~TrayRig() {
        item.reset();
        model->stop();
    }
};

// The panel is up and has the focus the window manager gives it.
bool panelActive(const TrayRig& rig) {
    return rig.item->panelShown() && rig.item->panelWindow()->isActive();
}

// The whole round on one desktop: the icon shows, each button does its part, a notice's card.
void clicksAsTheUserDoes(Area kind, bool trayFirst) {
    desktopApp();
    Tray tray(kind);
    if (trayFirst) ASSERT_TRUE(tray.start()) << "the status area did not start";
    TrayRig rig;
    rig.item->start();
    if (!trayFirst) {
        EXPECT_FALSE(rig.item->available());
        ASSERT_TRUE(tray.start()) << "the status area did not start";
    }
    std::optional<QRect> icon;
    ASSERT_TRUE(pumpUntil([&] { return (icon = tray.icon(*rig.item)).has_value(); })) << "the icon never showed";
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    // Drawn where the user looks: a square of the tray's size (not a sliver), showing the mark
    // (ink on the tray's background, not one flat colour).
    EXPECT_GE(std::min(icon->width(), icon->height()), 16) << "the icon stands " << icon->width() << "x" << icon->height();
    auto coloursOnScreen = [&] {
        const QImage shot = QGuiApplication::primaryScreen()
                                ->grabWindow(0, icon->x(), icon->y(), icon->width(), icon->height())
                                .toImage();
        std::set<QRgb> colours;
        for (int y = 0; y < shot.height(); ++y)
            for (int x = 0; x < shot.width(); ++x) colours.insert(shot.pixel(x, y));
        return colours.size();
    };
    EXPECT_TRUE(pumpUntil([&] { return coloursOnScreen() > 8; }, 10000))
        << "the icon's spot shows " << coloursOnScreen() << " colours";

    // A right-click opens the panel; a just-made icon may miss the first, so click until it opens.
    bool shown = false;
    for (int attempt = 0; attempt < 5 && !shown; ++attempt) {
        ASSERT_TRUE(tray.click(*rig.item, 3));
        shown = pumpUntil([&] { return rig.item->panelShown(); }, 3000);
    }
    ASSERT_TRUE(shown) << "a right-click on the icon did not open the panel";
    icon = tray.icon(*rig.item);
    ASSERT_TRUE(icon);
    // The window manager gives it the focus in its own time, and a press on the icon while it does
    // so reaches no window: the next click is the user's once the panel has come up.
    ASSERT_TRUE(pumpUntil([&] { return panelActive(rig); }, 10000)) << "the panel never took the focus";
    // Laid out, it takes its height (and its place) a frame after it shows, and grows as its
    // content comes in: judged once it stands still clear of the pointer and the icon.
    auto panelAt = [&] { return rig.item->panelWindow()->geometry(); };
    pumpUntil([&] {
        const QRect at = panelAt();
        return screen.contains(at) && !at.contains(QCursor::pos()) && !at.intersects(*icon);
    }, 5000);
    const QRect panel = panelAt();
    EXPECT_FALSE(panel.contains(QCursor::pos())) << "the panel is under the pointer";
    EXPECT_FALSE(panel.intersects(*icon)) << "the panel covers the icon";
    EXPECT_TRUE(screen.contains(panel)) << "the panel leaves the screen's available area";
    EXPECT_EQ(rig.opened, 0);

    // A second right-click (not a double click) closes it.
    ASSERT_TRUE(tray.click(*rig.item, 3));
    EXPECT_TRUE(pumpUntil([&] { return !rig.item->panelShown(); }, 5000)) << "a second right-click left the panel open";

    // A double click opens the main window once; its second press finds nothing to act on.
    ASSERT_TRUE(tray.click(*rig.item, 1, 2));
    EXPECT_TRUE(pumpUntil([&] { return rig.opened >= 1; }, 5000)) << "a double click did not open the main window";
    pumpFor(500);
    EXPECT_EQ(rig.opened, 1);
    EXPECT_EQ(rig.quits, 0) << "a double click on the icon quit the program";
    EXPECT_FALSE(rig.item->panelShown());

    // A right double click opens the panel once, and it stays.
    ASSERT_TRUE(tray.click(*rig.item, 3, 2));
    EXPECT_TRUE(pumpUntil([&] { return panelActive(rig); }, 10000)) << "a right double click left the panel shut";
    pumpFor(500);
    EXPECT_TRUE(rig.item->panelShown()) << "the second press of a right double click closed the panel";
    rig.item->closePanel();

    // A middle click turns suggestions off.
    const bool paused = rig.model->paused();
    ASSERT_TRUE(tray.click(*rig.item, 2));
    EXPECT_TRUE(pumpUntil([&] { return rig.model->paused() != paused; }, 5000)) << "a middle click changed nothing";

    // A notice's card, clear of the icon; a click elsewhere takes it away, as the user dismissing it.
    rig.model->notices().say("Tea", "Steep it for four minutes.", "bell");
    auto* card = rig.item->noticeWindow();
    ASSERT_TRUE(pumpUntil([&] { return card->isShown(); }, 10000)) << "the card never showed";
    auto cardAt = [&] { return card->window()->geometry(); };
    pumpUntil([&] { return screen.contains(cardAt()) && !cardAt().intersects(*icon); }, 3000);
    const QRect placed = cardAt();
    EXPECT_FALSE(placed.intersects(*icon)) << "the card covers the icon";
    EXPECT_TRUE(screen.contains(placed)) << "the card leaves the screen's available area";
    const QPoint elsewhere = screen.topLeft() + QPoint(80, 80);
    ASSERT_TRUE(xdotool({"mousemove", std::to_string(elsewhere.x()), std::to_string(elsewhere.y()), "click", "1"}));
    EXPECT_TRUE(pumpUntil([&] { return !card->isShown(); }, 5000)) << "a click elsewhere left the card up";
    EXPECT_FALSE(rig.model->notices().shown()) << "the card went without dismissing the notice";
    EXPECT_EQ(rig.quits, 0);
}

TEST(XEmbedTrayDesktop, StartedBeforeTheProgram) { clicksAsTheUserDoes(Area::xembed, true); }
TEST(XEmbedTrayDesktop, StartedAfterTheProgram) { clicksAsTheUserDoes(Area::xembed, false); }
TEST(NotifierItemTrayDesktop, StartedBeforeTheProgram) { clicksAsTheUserDoes(Area::notifierItems, true); }
TEST(NotifierItemTrayDesktop, StartedAfterTheProgram) { clicksAsTheUserDoes(Area::notifierItems, false); }

}  // namespace
}  // namespace moxel
