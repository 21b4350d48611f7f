// The icon docked in a real XEmbed tray (trayer, under openbox) tells the program when the tray
// moves it, and a notice's card standing by the icon goes with it: to wherever the tray is taken,
// on either side of the icon the screen leaves room for. The real app model and status item.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQuickWindow>
#include <QScreen>
#include <cerrno>
#include <cstdio>
#include <sstream>

#include "App/AppModel.h"
#include "App/AppModelOptions.h"
#include "Kit/KitRegistration.h"
#include "Notices/MenuNoticeWindow.h"
#include "Platform/MemoryPreferences.h"
#include "Shell/Composition/DesktopServices.h"
#include "StatusItem/StatusArea.h"
#include "StatusItem/StatusIcon.h"
#include "StatusItem/StatusItem.h"
#include "support/SpawnedProgram.h"

namespace moxel {
namespace {

using test::SpawnedProgram;

QGuiApplication& trayMovesApp() {
    static int argc = 1;
    static char* argv[] = {program_invocation_short_name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    return *app;
}

// Turns the event loop until `done` holds (generous: the machine may be loaded).
bool turnUntil(const std::function<bool()>& done, int ms = 30000) {
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 25);
    }
    return true;
}

std::unique_ptr<SpawnedProgram> start(const std::string& program, std::vector<std::string> arguments) {
    SpawnedProgram::Launch how;
    how.program = program;
    how.arguments = std::move(arguments);
    auto started = std::make_unique<SpawnedProgram>(how);
    if (!started->started()) return nullptr;
    return started;
}

// xdotool with these words, the event loop turning meanwhile.
bool runXdotool(std::vector<std::string> words) {
    auto run = start("/usr/bin/xdotool", std::move(words));
    if (!run) return false;
    if (!turnUntil([&] { return !run->running(); }, 20000)) return false;
    return run->stop(SIGTERM).value_or(1) == 0;
}

std::string outputOf(const std::string& command) {
    std::string text;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) text.append(buffer, n);
        ::pclose(pipe);
    }
    return text;
}

struct Bar {
    std::string id;
    QRect frame;
};

// The tray's bar: the widest shown window of its class.
std::optional<Bar> trayBar() {
    std::optional<Bar> widest;
    std::istringstream ids(outputOf("xdotool search --onlyvisible --class trayer 2>/dev/null"));
    std::string id;
    while (ids >> id) {
        std::istringstream shell(outputOf("xdotool getwindowgeometry --shell " + id + " 2>/dev/null"));
        std::string line;
        int x = 0, y = 0, w = 0, h = 0;
        while (std::getline(shell, line)) {
            std::sscanf(line.c_str(), "X=%d", &x);
            std::sscanf(line.c_str(), "Y=%d", &y);
            std::sscanf(line.c_str(), "WIDTH=%d", &w);
            std::sscanf(line.c_str(), "HEIGHT=%d", &h);
        }
        if (w > 0 && h > 0 && (!widest || w > widest->frame.width())) widest = Bar{id, QRect(x, y, w, h)};
    }
    return widest;
}

// The gap between two rectangles that do not meet (0 when they touch or overlap).
int gapBetween(const QRect& a, const QRect& b) {
    const int dx = std::max({0, b.left() - a.right() - 1, a.left() - b.right() - 1});
    const int dy = std::max({0, b.top() - a.bottom() - 1, a.top() - b.bottom() - 1});
    return std::max(dx, dy);
}

TEST(TrayMovesDesktop, ACardByTheIconGoesWhereTheTrayTakesIt) {
    trayMovesApp();
    auto tray = start("/usr/bin/trayer", {"--edge", "bottom", "--align", "right", "--widthtype", "pixel", "--width",
                                          "96", "--heighttype", "pixel", "--height", "24", "--SetDockType", "true"});
    ASSERT_TRUE(tray) << "trayer did not start";
    {
        auto area = StatusArea::watch();
        ASSERT_TRUE(turnUntil([&] { return area->present(); })) << "no status area";
    }
    Kit::registerTypes();
    AppModelOptions options;
    options.preferences = std::make_shared<MemoryPreferences>();
    options.runningUnderTests = true;
    addDesktopServices(options);
    auto model = std::make_unique<AppModel>(std::move(options));
    struct Host final : StatusItem::Host {
        void openMainWindow() override {}
        void quit() override {}
        std::unique_ptr<StatusArea> watchArea() override { return StatusArea::watch(); }
        std::unique_ptr<StatusIcon> makeIcon() override { return StatusIcon::make(); }
    };
    auto item = std::make_unique<StatusItem>(*model, std::make_shared<Host>());
    item->start();

    // The icon as it stands in the bar, once the tray has taken it in.
    auto iconInBar = [&]() -> std::optional<QRect> {
        if (!item->tray()) return std::nullopt;
        const QRect at = item->tray()->geometry();
        auto bar = trayBar();
        if (at.isEmpty() || !bar || !bar->frame.contains(at)) return std::nullopt;
        return at;
    };
    std::optional<QRect> icon;
    ASSERT_TRUE(turnUntil([&] { return (icon = iconInBar()).has_value(); })) << "the icon never showed in the tray";
    int moves = 0;
    QObject::connect(item->tray(), &StatusIcon::moved, [&] { ++moves; });

    // The card, beside the pointer resting on the icon.
    ASSERT_TRUE(runXdotool({"mousemove", std::to_string(icon->center().x()), std::to_string(icon->center().y())}));
    model->notices().say("Tea", "Steep it for four minutes.", "bell");
    auto* card = item->noticeWindow();
    ASSERT_TRUE(turnUntil([&] { return card->isShown(); }, 10000)) << "the card never showed";
    auto cardAt = [&] { return card->window()->geometry(); };
    auto byTheIcon = [&](const QRect& at) {
        const QRect placed = cardAt();
        return !placed.intersects(at) && gapBetween(placed, at) <= 32;
    };
    ASSERT_TRUE(turnUntil([&] { return byTheIcon(*icon); }, 5000))
        << "the card stands apart from the icon before anything moves";

    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    enum class Side { either, below, above };
    struct Case {
        const char* name;
        QPoint barTo;  // where the tray's bar is taken
        Side side;     // where the card must go for the screen to hold it
    } cases[] = {
        {"up the screen", QPoint(400, 500), Side::either},
        {"to the screen's top edge", QPoint(700, screen.top()), Side::below},
        {"to the screen's foot", QPoint(200, screen.bottom() + 1 - 24), Side::above},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto bar = trayBar();
        ASSERT_TRUE(bar);
        const QPoint inBar = icon->topLeft() - bar->frame.topLeft();
        const QRect expected(c.barTo + inBar, icon->size());
        // The pointer waits where the icon is going, as a user's hand would follow it.
        ASSERT_TRUE(runXdotool({"mousemove", std::to_string(expected.center().x()), std::to_string(expected.center().y())}));
        const int movesBefore = moves;
        ASSERT_TRUE(runXdotool({"windowmove", bar->id, std::to_string(c.barTo.x()), std::to_string(c.barTo.y())}));
        ASSERT_TRUE(turnUntil([&] { return trayBar() && trayBar()->frame.topLeft() == c.barTo; }, 10000))
            << "the window manager left the tray where it was";

        EXPECT_TRUE(turnUntil([&] { return moves > movesBefore; }, 10000)) << "the icon did not tell its move";
        EXPECT_TRUE(turnUntil([&] { return item->tray()->geometry() == expected; }, 5000))
            << "the icon tells " << item->tray()->geometry().x() << "," << item->tray()->geometry().y();
        EXPECT_TRUE(turnUntil([&] { return byTheIcon(expected); }, 5000))
            << "the card stays at " << cardAt().x() << "," << cardAt().y() << ", the icon at " << expected.x() << ","
            << expected.y();
        if (c.side == Side::below) EXPECT_GT(cardAt().top(), expected.bottom());
        if (c.side == Side::above) EXPECT_LT(cardAt().bottom(), expected.top());
        EXPECT_TRUE(screen.contains(cardAt())) << "the card leaves the screen";
        EXPECT_TRUE(card->isShown()) << "the card went with the move";
        icon = expected;
    }
    item.reset();
    model->stop();
}

}  // namespace
}  // namespace moxel
