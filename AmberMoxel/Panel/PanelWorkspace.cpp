#include "Panel/PanelWorkspace.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QPointer>
#include <QTimer>
#include <mutex>
#include <vector>

#include "Accessibility/AccessibilityReader.h"
#include "Linux/X11WindowOrigin.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace moxel {

const char* rawValue(PanelInsertion insertion) {
    switch (insertion) {
    case PanelInsertion::typed: return "typed";
    case PanelInsertion::card: return "card";
    case PanelInsertion::copied: return "copied";
    case PanelInsertion::refused: return "refused";
    }
    return "refused";
}

namespace {

// One X connection for the activation, opened on first use (main thread only).
Display* display() {
    static Display* d = XOpenDisplay(nullptr);
    return d;
}

int ignoreErrors(Display*, XErrorEvent*) { return 0; }

struct QuietX {
    explicit QuietX(Display* d) : d(d) { XSync(d, False), previous = XSetErrorHandler(ignoreErrors); }
    ~QuietX() { XSync(d, False), XSetErrorHandler(previous); }
    Display* d;
    int (*previous)(Display*, XErrorEvent*) = nullptr;
};

std::optional<pid_t> focusedProcess(Display* d) {
    Window focus = None;
    int revert = 0;
    XGetInputFocus(d, &focus, &revert);
    Window root = DefaultRootWindow(d);
    for (int step = 0; step < 32 && focus != None && focus != PointerRoot && focus != root; ++step) {
        if (auto pid = windowProcess(d, focus)) return pid;
        Window rootReturn, parent;
        Window* children = nullptr;
        unsigned int count = 0;
        if (!XQueryTree(d, focus, &rootReturn, &parent, &children, &count)) break;
        if (children) XFree(children);
        focus = parent;
    }
    return std::nullopt;
}

// The mapped windows naming `pid`, top-most last (stacking order of the root's children, and
// one level below each for reparenting window managers).
std::vector<Window> windowsOf(Display* d, pid_t pid) {
    std::vector<Window> out;
    Window rootReturn, parent;
    Window* children = nullptr;
    unsigned int count = 0;
    if (!XQueryTree(d, DefaultRootWindow(d), &rootReturn, &parent, &children, &count)) return out;
    auto consider = [&](Window w) {
        XWindowAttributes attributes;
        if (!XGetWindowAttributes(d, w, &attributes) || attributes.map_state != IsViewable) return false;
        if (auto p = windowProcess(d, w); p && *p == pid) {
            out.push_back(w);
            return true;
        }
        return false;
    };
    for (unsigned int i = 0; i < count; ++i) {
        if (consider(children[i])) continue;
        Window r2, p2;
        Window* inner = nullptr;
        unsigned int n = 0;
        if (XQueryTree(d, children[i], &r2, &p2, &inner, &n)) {
            for (unsigned int j = 0; j < n; ++j) consider(inner[j]);
            if (inner) XFree(inner);
        }
    }
    if (children) XFree(children);
    return out;
}

void raiseAndFocus(Display* d, Window w) {
    // The window manager's way, and the server's for a desktop without one.
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = w;
    event.xclient.message_type = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] = 2;  // a pager's request: honoured without focus-stealing checks
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, DefaultRootWindow(d), False, SubstructureRedirectMask | SubstructureNotifyMask, &event);
    XRaiseWindow(d, w);
    XSetInputFocus(d, w, RevertToParent, CurrentTime);
    XFlush(d);
}

}  // namespace

SystemPanelWorkspace::SystemPanelWorkspace(std::shared_ptr<AccessibilityReader> reader,
                                           std::function<std::set<std::string>()> excluded, int ownPID)
    : reader_(std::move(reader)), excluded_(std::move(excluded)), ownPID_(ownPID) {}

std::optional<std::pair<pid_t, std::string>> SystemPanelWorkspace::frontmost() {
    if (!reader_) return std::nullopt;
    auto app = reader_->frontApplication();
    if (!app || int(app->pid) == ownPID_) return std::nullopt;
    std::string name = !app->name.empty() ? app->name : !app->bundleID.empty() ? app->bundleID : "the app";
    return std::make_pair(app->pid, name);
}

void SystemPanelWorkspace::field(pid_t pid, std::function<void(std::optional<FieldSnapshot>)> done) {
    if (!reader_) return done(std::nullopt);
    RunningApplication app;
    app.pid = pid;
    reader_->read(app, excluded_ ? excluded_() : std::set<std::string>{}, nullptr,
                  [done = std::move(done)](FieldRead read) {
                      auto* snapshot = read.snapshot();
                      if (snapshot && snapshot->editable && !snapshot->canvas) return done(*snapshot);
                      done(std::nullopt);
                  });
}

void SystemPanelWorkspace::activate(pid_t pid, std::function<void(bool)> done) {
    Display* d = display();
    if (!d || pid <= 0) return done(false);
    {
        QuietX quiet(d);
        if (auto front = focusedProcess(d); front && *front == pid) return done(true);
        auto windows = windowsOf(d, pid);
        if (windows.empty()) return done(false);  // gone, or nothing on screen
        raiseAndFocus(d, windows.back());
    }
    poll(pid, activationPolls, std::move(done));
}

void SystemPanelWorkspace::poll(pid_t pid, int left, std::function<void(bool)> done) {
    bool front = false;
    if (Display* d = display()) {
        QuietX quiet(d);
        auto p = focusedProcess(d);
        front = p && *p == pid;
    }
    if (front || left <= 0) return done(front);
    std::weak_ptr<SystemPanelWorkspace> self = weak_from_this();
    QTimer::singleShot(int(activationPoll * 1000), [self, pid, left, done = std::move(done)]() mutable {
        if (auto workspace = self.lock()) workspace->poll(pid, left - 1, std::move(done));
        else done(false);
    });
}

void SystemPanelWorkspace::type(std::string text, std::optional<StyledText::Placement> styled, FieldSnapshot field,
                                std::function<void(bool)> done) {
    if (!reader_) return done(false);
    reader_->put(std::move(text), std::move(styled), 0, std::move(field),
                 excluded_ ? excluded_() : std::set<std::string>{},
                 [done = std::move(done)](PutResult result) { done(result.written); });
}

void SystemPanelWorkspace::copy(const std::string& text) {
    if (auto* clipboard = QGuiApplication::clipboard()) clipboard->setText(QString::fromStdString(text));
}

}  // namespace moxel
