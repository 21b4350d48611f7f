#pragma once
// A desktop bench for the pasting writers: a QGuiApplication of the test process on the Xvfb
// display (our side of the clipboard), host programs with real fields, key presses posted
// through XTest into the focused window, and field reads over AT-SPI.
//
// The writers run on a worker thread while the test's main thread runs Qt's event loop,
// which answers other programs' requests for what we put on the clipboard.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <deque>
#include <future>
#include <memory>
#include <thread>

#include <QGuiApplication>

#include "Accessibility/FieldSnapshot.h"
#include "Accessibility/PasteboardLoan.h"
#include "Platform/Graphemes.h"
#include "DesktopHost.h"
#include "Linux/AtspiFieldAccess.h"
#include "Linux/QtClipboard.h"
#include "support/SourceTree.h"

namespace moxel::testing {

inline QGuiApplication* desktopApp() {
    static int argc = 1;
    static char name[] = "paste-desktop-test";
    static char* argv[] = {name, nullptr};
    static QGuiApplication* app = new QGuiApplication(argc, argv);
    return app;
}

// Runs `work` on a worker thread while the main thread runs Qt's events; answers its result.
template <typename Work>
auto pumping(Work work) -> decltype(work()) {
    auto future = std::async(std::launch::async, std::move(work));
    while (future.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    return future.get();
}

// Key presses through XTest on a connection of its own (into the focused window).
class XTestPresses {
public:
    XTestPresses();
    ~XTestPresses();
    XTestPresses(const XTestPresses&) = delete;
    XTestPresses& operator=(const XTestPresses&) = delete;
    bool press(const KeyChord& chord, int count);

private:
    void* display_;  // Display*
};

class PasteBench : public DesktopHost {
protected:
    void SetUp() override {
        desktopApp();
        board = std::make_shared<QtClipboard>();
        openAccess();
    }
    void TearDown() override {
        DesktopHost::TearDown();
        if (user) user->stop();
    }

    // Starts a host with fields, and finds it on the accessibility bus.
    void startHost(const char* program) {
        launch(program);
        if (HasFatalFailure()) return;
        findApp();
    }
    // A second Qt host that plays the user's clipboard: it copies, and reads what is there.
    void startUser() {
        user = std::make_unique<HostProcess>(MOXEL_QT_HOST);
        ASSERT_TRUE(user->waitReady());
    }
    HostProcess& clipboardHost() { return user ? *user : *host; }

    // Asks a host while Qt's events run (a host reading the clipboard may ask us for it).
    nlohmann::json ask(HostProcess& h, const std::string& line) {
        return pumping([&] { return h.sendJSON(line); });
    }
    // The user copies `text` in the program holding the clipboard.
    void copyAsUser(const std::string& text) {
        ASSERT_EQ(clipboardHost().send("copy single \"" + text + "\""), "ok");
        ASSERT_TRUE(eventually([&] { return board->string() == text; }));
    }
    // The other program sees its own content again (it may take a moment to notice the change).
    void expectUsersClipboard(const std::string& value) {
        nlohmann::json clip;
        bool back = eventually([&] {
            clip = ask(clipboardHost(), "clipboard single");
            return clip["text"] == value && clip["test"] == "user data";  // every format, not just the text
        }, 40);
        EXPECT_TRUE(back) << clip.dump();
    }

    // A field read as the reader would make it: text around the caret, caret, length.
    FieldRead snapshot(const ElementRef& field, const std::string& bundleID) {
        auto value = text(field);
        auto range = selection(field);
        if (!value || !range) return FieldRead::blocked("The field cannot be read");
        FieldSnapshot s;
        s.element = field;
        s.pid = host->pid();
        s.bundleID = bundleID;
        s.selection = *range;
        s.documentLength = graphemes::utf16Units(*value);
        s.context = TextContext(std::string_view(*value), range->location);
        s.editable = true;
        return FieldRead::ready(std::move(s));
    }

    // Text in the field, focused, caret at the end; waits until accessibility reads it so.
    void prepare(const std::string& field, const ElementRef& element, const std::string& value) {
        ASSERT_TRUE(host->setText(field, value));
        ASSERT_EQ(host->send("focus " + field), "ok");
        int64_t end = graphemes::utf16Units(value);
        ASSERT_EQ(host->send("caret " + field + " " + std::to_string(end)), "ok");
        ASSERT_TRUE(eventually([&] { return host->sendJSON("report " + field)["focused"] == true; }));
        ASSERT_TRUE(eventually([&] { return text(element) == value && selection(element) == UTF16Range{end, 0}; }));
    }

    // The host in front; keys pressed through XTest.
    struct HostDesktop final : PasteDesk::Desktop {
        HostDesktop(XTestPresses& keys, pid_t pid) : keys(keys), pid(pid) {}
        std::optional<pid_t> frontPID() override { return pid; }
        bool post(pid_t, const KeyChord& chord, int count) override { return keys.press(chord, count); }
        XTestPresses& keys;
        pid_t pid;
    };
    PasteDesk desk() {
        PasteDesk d;
        d.pasteboard = board;
        d.desktop = std::make_shared<HostDesktop>(keys, host->pid());
        d.sourceID = "app.ambermoxel.test";
        return d;
    }

    std::shared_ptr<QtClipboard> board;
    std::unique_ptr<HostProcess> user;
    XTestPresses keys;
};

}  // namespace moxel::testing
