// The real program on a desktop of its own: a badge of the template editor dragged with xdotool
// onto a window of another X client, which takes drops the way text editors do (XDND, asking
// for the dropped text as UTF-8). The other client gets the badge's template text as a copy:
// the template keeps its badge.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Templates/TemplatePack.h"
#include "support/AppUnderTest.h"
#include "support/DesktopWaits.h"
#include "support/OllamaStandIn.h"
#include "support/ScreenProbe.h"
#include "support/ShownElements.h"
#include "support/SourceTree.h"

namespace fs = std::filesystem;

namespace moxel::test {
namespace {

std::string dragOutOutput(const std::string& command) {
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return {};
    std::string text;
    char chunk[4096];
    while (const std::size_t n = std::fread(chunk, 1, sizeof chunk, pipe)) text.append(chunk, n);
    ::pclose(pipe);
    while (!text.empty() && text.back() == '\n') text.pop_back();
    return text;
}

// A plain X window of another client that takes text drops (XDND version 5) and keeps what was
// dropped on it and the action the drag asked for. Runs on a thread of its own, over a
// connection of its own.
class TextDropTarget {
public:
    explicit TextDropTarget(ScreenRect at) {
        display_ = XOpenDisplay(nullptr);
        if (!display_) return;
        const int screen = DefaultScreen(display_);
        XSetWindowAttributes attributes{};
        attributes.background_pixel = WhitePixel(display_, screen);
        attributes.event_mask = PropertyChangeMask;
        window_ = XCreateWindow(display_, RootWindow(display_, screen), at.x, at.y, at.width, at.height, 0,
                                CopyFromParent, InputOutput, CopyFromParent, CWBackPixel | CWEventMask, &attributes);
        XStoreName(display_, window_, "Drop target");
        for (const char* name : {"XdndAware", "XdndEnter", "XdndPosition", "XdndStatus", "XdndLeave", "XdndDrop",
                                 "XdndFinished", "XdndSelection", "XdndTypeList", "XdndActionCopy", "UTF8_STRING",
                                 "text/plain;charset=utf-8", "MOXEL_DROPPED"})
            atoms_.push_back(XInternAtom(display_, name, False));
        const unsigned long version = 5;
        XChangeProperty(display_, window_, atom("XdndAware"), XA_ATOM, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(&version), 1);
        XMapRaised(display_, window_);
        XSync(display_, False);
        thread_ = std::thread([this] { run(); });
    }
    ~TextDropTarget() {
        stop_ = true;
        if (thread_.joinable()) thread_.join();
        if (display_) {
            XDestroyWindow(display_, window_);
            XCloseDisplay(display_);
        }
    }
    bool ready() const { return display_ != nullptr; }
    std::optional<std::string> dropped() {
        std::lock_guard lock(mutex_);
        return dropped_;
    }
    // The action the drag proposed over this window ("" before any).
    std::string asked() {
        std::lock_guard lock(mutex_);
        return asked_;
    }

private:
    Atom atom(const char* name) {
        static const char* const names[] = {"XdndAware", "XdndEnter", "XdndPosition", "XdndStatus", "XdndLeave",
                                            "XdndDrop", "XdndFinished", "XdndSelection", "XdndTypeList",
                                            "XdndActionCopy", "UTF8_STRING", "text/plain;charset=utf-8",
                                            "MOXEL_DROPPED"};
        for (std::size_t i = 0; i < std::size(names); ++i)
            if (std::string(names[i]) == name) return atoms_[i];
        return None;
    }
    void send(Window to, Atom type, long l1, long l2, long l3, long l4) {
        XEvent reply{};
        reply.xclient.type = ClientMessage;
        reply.xclient.window = to;
        reply.xclient.message_type = type;
        reply.xclient.format = 32;
        reply.xclient.data.l[0] = static_cast<long>(window_);
        reply.xclient.data.l[1] = l1;
        reply.xclient.data.l[2] = l2;
        reply.xclient.data.l[3] = l3;
        reply.xclient.data.l[4] = l4;
        XSendEvent(display_, to, False, NoEventMask, &reply);
        XFlush(display_);
    }
    // The text type the source offers that a text editor would ask for, or None.
    Atom textType(const XClientMessageEvent& enter) {
        std::vector<Atom> offered;
        if (enter.data.l[1] & 1) {
            Atom type;
            int format;
            unsigned long count, after;
            unsigned char* data = nullptr;
            if (XGetWindowProperty(display_, static_cast<Window>(enter.data.l[0]), atom("XdndTypeList"), 0, 1024,
                                   False, XA_ATOM, &type, &format, &count, &after, &data) == Success && data) {
                for (unsigned long i = 0; i < count; ++i) offered.push_back(reinterpret_cast<Atom*>(data)[i]);
                XFree(data);
            }
        } else {
            for (int i = 2; i <= 4; ++i)
                if (enter.data.l[i]) offered.push_back(static_cast<Atom>(enter.data.l[i]));
        }
        for (Atom wanted : {atom("text/plain;charset=utf-8"), atom("UTF8_STRING")})
            for (Atom a : offered)
                if (a == wanted) return a;
        return None;
    }
    void run() {
        pollfd fd{ConnectionNumber(display_), POLLIN, 0};
        Window source = None;
        Atom type = None;
        while (!stop_) {
            if (!XPending(display_)) {
                ::poll(&fd, 1, 50);
                continue;
            }
            XEvent event;
            XNextEvent(display_, &event);
            if (event.type == SelectionNotify) {
                if (event.xselection.property != None) {
                    Atom got;
                    int format;
                    unsigned long count, after;
                    unsigned char* data = nullptr;
                    if (XGetWindowProperty(display_, window_, event.xselection.property, 0, 65536, True,
                                           AnyPropertyType, &got, &format, &count, &after, &data) == Success && data) {
                        std::lock_guard lock(mutex_);
                        dropped_ = std::string(reinterpret_cast<const char*>(data), count);
                        XFree(data);
                    }
                }
                send(source, atom("XdndFinished"), 1, static_cast<long>(atom("XdndActionCopy")), 0, 0);
                continue;
            }
            if (event.type != ClientMessage) continue;
            const XClientMessageEvent& message = event.xclient;
            if (message.message_type == atom("XdndEnter")) {
                source = static_cast<Window>(message.data.l[0]);
                type = textType(message);
            } else if (message.message_type == atom("XdndPosition")) {
                {
                    std::lock_guard lock(mutex_);
                    char* name = message.data.l[4] ? XGetAtomName(display_, static_cast<Atom>(message.data.l[4])) : nullptr;
                    asked_ = name ? name : "";
                    if (name) XFree(name);
                }
                const bool accept = type != None;
                send(static_cast<Window>(message.data.l[0]), atom("XdndStatus"), accept ? 1 : 0, 0, 0,
                     accept ? static_cast<long>(atom("XdndActionCopy")) : 0);
            } else if (message.message_type == atom("XdndDrop")) {
                if (type == None) {
                    send(static_cast<Window>(message.data.l[0]), atom("XdndFinished"), 0, 0, 0, 0);
                    continue;
                }
                XConvertSelection(display_, atom("XdndSelection"), type, atom("MOXEL_DROPPED"), window_,
                                  static_cast<Time>(message.data.l[2]));
                XFlush(display_);
            } else if (message.message_type == atom("XdndLeave")) {
                source = None;
                type = None;
            }
        }
    }

    Display* display_ = nullptr;
    Window window_ = None;
    std::vector<Atom> atoms_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::mutex mutex_;
    std::optional<std::string> dropped_;
    std::string asked_;
};

const char* const dragOutID = "00000000-0000-4000-8000-000000000004";

class BadgeDragOut : public ::testing::Test {
protected:
    void start(const std::string& text) {
        ASSERT_TRUE(screen.connected()) << "no X display";
        std::string pattern = (fs::temp_directory_path() / "moxel-drag-out-XXXXXX").string();
        ASSERT_TRUE(::mkdtemp(pattern.data()));
        synced = pattern;
        fs::create_directories(synced / "Templates");
        Template hi;
        hi.id = dragOutID;
        hi.trigger = "hi";
        hi.text = text;
        hi.title = "Greeting";
        std::ofstream(synced / "MyTemplates.json", std::ios::binary) << TemplatePack::mine({hi}, std::nullopt).encoded();
        ollama.on(OllamaStandIn::tags, OllamaStandIn::models({OllamaStandIn::local("moxel-writer:1b", 1'000'000'000)}));
        AppUnderTestSetup setup;
        setup.program = MOXEL_APP_PROGRAM;
        setup.source = AppUnderTestSetup::Source::ollama;
        setup.ollamaAddress = ollama.base();
        setup.ollamaModel = "moxel-writer:1b";
        setup.underTests = true;
        setup.arguments = {};
        setup.preferences.emplace("mainTab", PreferenceValue(std::string("templates")));
        setup.preferences.emplace("templatesInICloud", PreferenceValue(true));
        setup.preferences.emplace("templatesCloudFolder", PreferenceValue(synced.string()));
        app = std::make_unique<AppUnderTest>(setup);
        if (auto problem = app->start()) FAIL() << *problem;
    }
    void TearDown() override {
        if (app) app->stop();
        std::error_code error;
        if (!synced.empty()) fs::remove_all(synced, error);
    }
    // The first showing element whose name is `name`, or begins with it when `prefix`.
    std::optional<ShownElement> await(const std::string& name, bool prefix = false) {
        std::optional<ShownElement> found;
        eventually([&] {
            for (ShownElement& e : placedElements(MOXEL_ATSPI_ELEMENTS, app->pid()))
                if (prefix ? e.name.rfind(name, 0) == 0 : e.name == name) return (found = e).has_value();
            return false;
        }, std::chrono::seconds(60));
        return found;
    }
    std::string mainWindow() {
        return dragOutOutput("xdotool search --all --onlyvisible --pid " + std::to_string(app->pid()) +
                             " --name '^Amber Moxel$' | head -1");
    }
    std::string stored() {
        const std::string script = "import json,sys; d=json.load(open(sys.argv[1])); print([t['text'] for t in d['templates']][0])";
        return dragOutOutput("python3 -c " + shellWord(script) + " " + shellWord((synced / "MyTemplates.json").string()) + " 2>&1");
    }

    ScreenProbe screen;
    OllamaStandIn ollama;
    std::unique_ptr<AppUnderTest> app;
    fs::path synced;
};

}  // namespace

TEST_F(BadgeDragOut, ABadgeDraggedOntoAnotherApplicationGivesItTheBadgesText) {
    start("Hi ${me.name} there");
    ASSERT_TRUE(await("Shortcut semicolon hi, ", true)) << "the Templates tab did not open" << app->errorTail();
    std::string window;
    ASSERT_TRUE(eventually([&] { return !(window = mainWindow()).empty(); })) << app->errorTail();
    // The program's window at the top left, the other client's window below it.
    ASSERT_TRUE(xdotool("windowmove --sync " + window + " 0 0"));
    ASSERT_TRUE(eventually([&] {
        auto shown = screen.viewableWindows(app->pid());
        return !shown.empty() && shown.front().frame.x == 0 && shown.front().frame.y == 0;
    })) << "the window does not move";
    const ScreenRect frame = screen.viewableWindows(app->pid()).front().frame;
    ASSERT_LT(frame.maxY() + 60, 1024) << "no room below the window";
    TextDropTarget target({0, frame.maxY() + 20, 1280, 1024 - frame.maxY() - 20});
    ASSERT_TRUE(target.ready());

    auto opened = await("Shortcut semicolon hi, ", true);
    ASSERT_TRUE(opened) << app->errorTail();
    ASSERT_TRUE(xdotool("mousemove --sync " + std::to_string(opened->x()) + " " + std::to_string(opened->y()) + " click 1"));
    auto badge = await("Your name");
    ASSERT_TRUE(badge) << "no badge in the editor" << app->errorTail();

    // Pressed on the badge, moved in small steps down onto the other window, let go there.
    const int toX = 640, toY = frame.maxY() + 20 + (1024 - frame.maxY() - 20) / 2;
    std::string drag = "mousemove --sync " + std::to_string(badge->x()) + " " + std::to_string(badge->y()) + " mousedown 1";
    for (int step = 1; step <= 16; ++step)
        drag += " sleep 0.05 mousemove --sync " + std::to_string(badge->x() + (toX - badge->x()) * step / 16) + " " +
                std::to_string(badge->y() + (toY - badge->y()) * step / 16);
    drag += " sleep 0.1 mousemove --sync " + std::to_string(toX + 4) + " " + std::to_string(toY) + " sleep 0.3 mouseup 1";
    ASSERT_TRUE(xdotool(drag));
    ASSERT_TRUE(eventually([&] { return target.dropped().has_value(); }, std::chrono::seconds(10)))
        << "nothing was dropped on the other window" << app->errorTail();
    EXPECT_EQ(*target.dropped(), "${me.name}") << "the badge's written text";
    EXPECT_EQ(target.asked(), "XdndActionCopy") << "another application is offered a copy";

    // The template keeps its badge, where it stood.
    auto kept = await("Your name");
    ASSERT_TRUE(kept) << "the badge left the editor";
    EXPECT_EQ(kept->rect, badge->rect);
    EXPECT_EQ(stored(), "Hi ${me.name} there");
}

}  // namespace moxel::test
