// The suggestion line as a screen reader finds it over AT-SPI, with and without a compositor: a
// static text named "Suggested continuation" whose text interface answers the line's characters,
// described by the accept keys' help, showing while the line shows; hidden, it reads empty and
// is no longer showing; a new line reads anew.
#include <gtest/gtest.h>

#include <csignal>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QScreen>

#include <nlohmann/json.hpp>

#include "Overlay/SuggestionOverlay.h"
#include "Overlay/SuggestionPanel.h"
#include "support/SourceTree.h"

// A suggestion line is shown in this process and read back by a Python child, so the waits for the
// line keep the Qt event loop turning through turnsUntil. The test runs one sequence twice, first
// without and then with xcompmgr: show, read, hide, read empty, show other text, read again.
// lineReading starts a whole new reader run through readLines until the expected text comes back.
extern char** environ;

namespace moxel {
namespace {

QGuiApplication& lineReadApp() {
    // Static because QGuiApplication keeps a reference to argc and uses argv for as long as it
    // lives.
    static int argc = 1;
    static char name[] = "test_overlay_desktop";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* a = [] {
        if (auto* made = qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return made;
        // The platform is chosen while the application is constructed, so this must come first; an
        // application that already exists keeps its own platform.
        qputenv("QT_QPA_PLATFORM", "xcb");
        return new QGuiApplication(argc, argv);
    }();
    return *a;
}

// The check runs before the clock is looked at, so a condition that holds on a late turn still
// counts. The limit is tested only between checks, and a slow check can overrun it.
template <typename Check>
bool turnsUntil(Check check, int ms = 10000) {
    QElapsedTimer timer;
    timer.start();
    while (!check()) {
        if (timer.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// What AT-SPI reads of our suggestion lines (the event loop turns meanwhile: this process
// answers the reader's questions).
std::vector<nlohmann::json> readLines() {
    QProcess reader;
    const std::string script = test::sourceDir() + "/tests/overlay/desktop/read_line.py";
    reader.start("/usr/bin/python3", {QString::fromStdString(script), QCoreApplication::applicationName()});
    // A reader that does not start gives the same empty result as one that finds no line, and
    // lineReading simply tries again.
    if (!reader.waitForStarted(5000)) return {};
    turnsUntil([&] { return reader.state() == QProcess::NotRunning; }, 20000);
    std::vector<nlohmann::json> lines;
    // Output ending in a newline leaves an empty last piece, which must not count as a line.
    for (const QByteArray& line : reader.readAllStandardOutput().split('\n'))
        if (!line.trimmed().isEmpty()) lines.push_back(nlohmann::json::parse(line.toStdString(), nullptr, false));
    return lines;
}

// The one line read, once it reads `text`.
std::optional<nlohmann::json> lineReading(const std::string& text) {
    std::optional<nlohmann::json> found;
    turnsUntil([&] {
        auto lines = readLines();
        // Exactly one line must be found. The "\x01" default keeps a missing text field from
        // passing as the empty text of a hidden line.
        if (lines.size() != 1 || lines[0].value("text", std::string("\x01")) != text) return false;
        found = lines[0];
        return true;
    }, 20000);
    return found;
}

TEST(SuggestionLineRead, AScreenReaderReadsTheLinesCharacters) {
    lineReadApp();
    struct Case {
        const char* name;
        bool compositor;
    } cases[] = {
        {"without a compositor", false},
        {"under a compositor", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Stays -1 when no compositor is started, which keeps the kill below from running: kill
        // with -1 would signal every process it may reach.
        pid_t compositor = -1;
        if (c.compositor) {
            char program[] = "xcompmgr";
            char* argv[] = {program, nullptr};
            ASSERT_EQ(posix_spawnp(&compositor, "xcompmgr", nullptr, nullptr, argv, environ), 0);
            ASSERT_TRUE(turnsUntil([] { return SuggestionPanel::composited(); })) << "the compositor never came";
        }
        {
            // The inner scope destroys the overlay before the compositor is stopped.
            SuggestionOverlay overlay;
            overlay.setKeyHelp("Right", "Tab");
            const QRect screen = QGuiApplication::primaryScreen()->geometry();
            SuggestionRenderPlan plan;
            plan.x = screen.left() + 200;
            plan.baseline = screen.top() + 200;
            plan.font = QFont("DejaVu Sans");
            plan.font.setPixelSize(16);
            plan.color = QColor(128, 128, 128);
            ASSERT_TRUE(overlay.show("wonderful suggestion", plan, std::nullopt));
            EXPECT_EQ(overlay.shaped(), !c.compositor);

            auto shown = lineReading("wonderful suggestion");
            ASSERT_TRUE(shown) << "no line reads the suggestion's characters";
            // "wonderful" is 9, the space 1 and "suggestion" 10, which makes 20.
            EXPECT_EQ((*shown)["count"], 20);
            EXPECT_EQ((*shown)["description"], overlay.keyHelp().toStdString());
            EXPECT_EQ((*shown)["showing"], true);

            overlay.hide();
            auto hidden = lineReading("");
            ASSERT_TRUE(hidden) << "the hidden line still reads its characters";
            EXPECT_EQ((*hidden)["showing"], false);

            ASSERT_TRUE(overlay.show("another way", plan, std::nullopt));
            EXPECT_TRUE(lineReading("another way")) << "a new line does not read anew";
            overlay.hide();
        }
        if (compositor > 0) {
            ::kill(compositor, SIGTERM);
            ::waitpid(compositor, nullptr, 0);
            // Waits for the compositor's absence to be seen, so that later tests in this process
            // do not start under it.
            turnsUntil([] { return !SuggestionPanel::composited(); });
        }
    }
}

}  // namespace
}  // namespace moxel
