#include "Linux/X11Keys.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <vector>

#include "Keyboard/KeyCodes.h"
#include "Linux/PostedKeys.h"

namespace moxel {

bool x11KeyInputAvailable() {
    Display* d = XOpenDisplay(nullptr);
    if (!d) return false;
    int opcode, event, error, major = 2, minor = 0;
    bool ok = XQueryExtension(d, "XInputExtension", &opcode, &event, &error) &&
              XIQueryVersion(d, &major, &minor) == Success;
    int tEvent, tError, tMajor, tMinor;
    ok = ok && XTestQueryExtension(d, &tEvent, &tError, &tMajor, &tMinor);
    XCloseDisplay(d);
    return ok;
}

namespace {

std::optional<long> cardinal(Display* d, Window w, Atom property, Atom type) {
    Atom actual;
    int format;
    unsigned long count, after;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, property, 0, 1, False, type, &actual, &format, &count, &after, &data) != Success)
        return std::nullopt;
    std::optional<long> value;
    if (data && actual == type && format == 32 && count == 1) value = *reinterpret_cast<long*>(data);
    if (data) XFree(data);
    return value;
}

std::optional<int> pidAbove(Display* d, Window w) {
    Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
    for (int depth = 0; w != None && depth < 32; ++depth) {
        if (auto pid = cardinal(d, w, pidAtom, XA_CARDINAL); pid && *pid > 0) return int(*pid);
        Window root, parent;
        Window* children = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(d, w, &root, &parent, &children, &n)) return std::nullopt;
        if (children) XFree(children);
        if (parent == root || parent == None) {
            w = None;
            break;
        }
        w = parent;
    }
    return std::nullopt;
}

}  // namespace

std::optional<int> x11FrontPID(Display* d) {
    Window root = DefaultRootWindow(d);
    Atom active = XInternAtom(d, "_NET_ACTIVE_WINDOW", False);
    if (auto w = cardinal(d, root, active, XA_WINDOW); w && *w != 0)
        if (auto pid = pidAbove(d, Window(*w))) return pid;
    Window focus = None;
    int revert;
    XGetInputFocus(d, &focus, &revert);
    if (focus == None || focus == PointerRoot) return std::nullopt;
    if (auto pid = pidAbove(d, focus)) return pid;
    // A focus window inside a top level: look at the top level's client children too.
    return std::nullopt;
}

X11KeyReplayer::~X11KeyReplayer() {
    if (display_) XCloseDisplay(display_);
}

Display* X11KeyReplayer::display() {
    if (!display_ && !failed_) {
        display_ = XOpenDisplay(nullptr);
        failed_ = display_ == nullptr;
    }
    return display_;
}

std::optional<int> X11KeyReplayer::frontPID() {
    std::lock_guard l(mutex_);
    Display* d = display();
    if (!d) return std::nullopt;
    return x11FrontPID(d);
}

bool X11KeyReplayer::post(uint16_t keyCode, KeyFlags flags) {
    std::lock_guard l(mutex_);
    Display* d = display();
    if (!d) return false;
    auto keysym = KeyCodes::keysym(keyCode);
    if (!keysym) return false;
    ::KeyCode key = XKeysymToKeycode(d, *keysym);
    if (key == 0) return false;
    std::vector<::KeyCode> mods;
    const std::pair<KeyFlags, KeySym> modifierKeys[] = {
        {KeyFlag::control, XK_Control_L}, {KeyFlag::option, XK_Alt_L},
        {KeyFlag::shift, XK_Shift_L}, {KeyFlag::command, XK_Super_L}};
    for (const auto& [flag, sym] : modifierKeys) {
        if (!(flags & flag)) continue;
        ::KeyCode m = XKeysymToKeycode(d, sym);
        if (m == 0) return false;
        mods.push_back(m);
    }
    int events = 2 * int(mods.size() + 1);
    PostedKeys::announce(events);
    int sent = 0;
    for (::KeyCode m : mods) sent += XTestFakeKeyEvent(d, m, True, CurrentTime) ? 1 : 0;
    sent += XTestFakeKeyEvent(d, key, True, CurrentTime) ? 1 : 0;
    sent += XTestFakeKeyEvent(d, key, False, CurrentTime) ? 1 : 0;
    for (auto it = mods.rbegin(); it != mods.rend(); ++it) sent += XTestFakeKeyEvent(d, *it, False, CurrentTime) ? 1 : 0;
    XSync(d, False);
    if (sent < events) PostedKeys::withdraw(events - sent);
    return sent == events;
}

std::shared_ptr<KeyReplayer> makeKeyReplayer() { return std::make_shared<X11KeyReplayer>(); }

bool keyTapAvailable() { return x11KeyInputAvailable(); }

}  // namespace moxel
