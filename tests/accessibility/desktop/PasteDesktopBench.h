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
#include "Completion/Graphemes.h"
#include "HostProcess.h"
#include "Linux/AtspiFieldAccess.h"
#include "Linux/QtClipboard.h"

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

template <typename Check>
bool eventually(Check check, int tries = 200) {
    for (int i = 0; i < tries; ++i) {
        if (check()) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(25));
    }
    return false;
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

class PasteBench : public ::testing::Test {
protected:
    void SetUp() override {
        desktopApp();
        board = std::make_shared<QtClipboard>();
        access = std::make_shared<AtspiFieldAccess>(std::make_shared<AXWatch>());
        ASSERT_TRUE(access->thread()->available()) << "no accessibility bus";
    }
    void TearDown() override {
        for (auto* h : {&host, &user})
            if (*h) (*h)->stop();
    }

    // Starts a host with fields, and finds it on the accessibility bus.
    void startHost(const char* program) {
        host = std::make_unique<HostProcess>(program);
        ASSERT_TRUE(host->waitReady()) << "the host did not start";
        ASSERT_TRUE(eventually([&] { return (app = access->application(host->pid())) != nullptr; }))
            << "the host never appeared on the accessibility bus";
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

    ElementRef find(const std::string& name) {
        ElementRef found;
        eventually([&] {
            std::deque<ElementRef> queue{app};
            for (int visits = 0; !queue.empty() && visits < 600; ++visits) {
                ElementRef e = queue.front();
                queue.pop_front();
                auto title = access->value(e, AX::title);
                if (auto* t = valueAs<std::string>(title); t && *t == name && !sameElement(e, app)) {
                    auto role = access->value(e, AX::role);
                    auto* r = valueAs<std::string>(role);
                    if (r && (*r == AX::textFieldRole || *r == AX::textAreaRole)) {
                        found = e;
                        return true;
                    }
                }
                auto children = access->value(e, AX::children);
                if (auto* list = valueAs<std::vector<ElementRef>>(children))
                    queue.insert(queue.end(), list->begin(), list->end());
            }
            return false;
        }, 40);
        return found;
    }

    std::optional<std::string> text(const ElementRef& e) {
        auto v = access->value(e, AX::value);
        auto* s = valueAs<std::string>(v);
        return s ? std::optional<std::string>(*s) : std::nullopt;
    }
    std::optional<UTF16Range> selection(const ElementRef& e) {
        auto v = access->value(e, AX::selectedTextRange);
        auto* r = valueAs<UTF16Range>(v);
        return r ? std::optional<UTF16Range>(*r) : std::nullopt;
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

    PasteDesk desk() {
        PasteDesk d;
        d.pasteboard = board;
        pid_t pid = host->pid();
        d.frontPID = [pid] { return std::optional<pid_t>(pid); };
        d.post = [this](pid_t, const KeyChord& chord, int count) { return keys.press(chord, count); };
        d.sourceID = "app.ambermoxel.test";
        return d;
    }

    std::shared_ptr<QtClipboard> board;
    std::shared_ptr<AtspiFieldAccess> access;
    std::unique_ptr<HostProcess> host;
    std::unique_ptr<HostProcess> user;
    ElementRef app;
    XTestPresses keys;
};

}  // namespace moxel::testing
