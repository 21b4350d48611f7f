#include "Linux/X11Prelude.h"  // first, before X11's macros meet anything (see there)
#include "Linux/X11Keys.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <tuple>
#include <vector>

#include "Keys/KeyCodes.h"
#include "Linux/PostedKeys.h"
#include "Platform/Graphemes.h"
#include "Platform/Log.h"
#include "Platform/ThreadName.h"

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

// The modifier mask of the level at which the key `plain` types `text` (one printable
// character) in the keyboard's current group, when that needs more than Shift (AltGr).
struct Level {
    ::KeyCode key = 0;
    unsigned mods = 0;
};

std::optional<Level> levelOf(Display* d, ::KeyCode plain, const std::string& text) {
    const std::vector<char32_t> scalars = graphemes::scalars(text);
    if (scalars.size() != 1 || scalars[0] < 0x20 || scalars[0] == 0x7F) return std::nullopt;
    XkbStateRec state{};
    if (XkbGetState(d, XkbUseCoreKbd, &state) != Success) return std::nullopt;
    XkbDescPtr xkb = XkbGetMap(d, XkbKeyTypesMask | XkbKeySymsMask, XkbUseCoreKbd);
    if (!xkb) return std::nullopt;
    std::optional<Level> found;
    auto look = [&](int kc) {
        int groups = XkbKeyNumGroups(xkb, kc);
        if (groups == 0) return false;
        int group = state.group < groups ? state.group : 0;
        XkbKeyTypePtr type = XkbKeyKeyType(xkb, kc, group);
        for (int level = 0; level < type->num_levels; ++level) {
            KeySym sym = XkbKeySymEntry(xkb, kc, level, group);
            if (sym == NoSymbol || KeyCodes::text(sym) != text) continue;
            std::optional<unsigned> mods;
            if (level == 0) mods = 0;
            for (int i = 0; i < type->map_count; ++i) {
                const XkbKTMapEntryRec& e = type->map[i];
                if (e.active && e.level == level &&
                    (!mods || __builtin_popcount(e.mods.mask) < __builtin_popcount(*mods)))
                    mods = e.mods.mask;
            }
            if (!mods) continue;
            found = Level{::KeyCode(kc), *mods};
            return true;
        }
        return false;
    };
    look(plain);
    XkbFreeKeyboard(xkb, 0, True);
    if (found && (found->mods & ~unsigned(ShiftMask)) == 0) return std::nullopt;
    return found;
}

// A key that sets the modifier bit `mask` when pressed: one that shifts levels, else the first.
::KeyCode modifierKey(Display* d, unsigned mask) {
    XModifierKeymap* map = XGetModifierMapping(d);
    if (!map) return 0;
    int index = __builtin_ctz(mask);
    ::KeyCode first = 0, shifting = 0;
    for (int k = 0; k < map->max_keypermod; ++k) {
        ::KeyCode kc = map->modifiermap[index * map->max_keypermod + k];
        if (!kc) continue;
        if (!first) first = kc;
        KeySym sym = XkbKeycodeToKeysym(d, kc, 0, 0);
        if (!shifting && (sym == XK_ISO_Level3_Shift || sym == XK_Mode_switch || sym == XK_ISO_Level5_Shift))
            shifting = kc;
    }
    XFreeModifiermap(map);
    return shifting ? shifting : first;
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
    if (focus == PointerRoot) {
        // No window holds the focus (a desktop without a window manager): keys go to the
        // window under the pointer, or to a framed client one level below it.
        Window rootReturn, child = None;
        int rx, ry, wx, wy;
        unsigned int mask;
        if (!XQueryPointer(d, root, &rootReturn, &child, &rx, &ry, &wx, &wy, &mask) || child == None)
            return std::nullopt;
        Atom pidAtom = XInternAtom(d, "_NET_WM_PID", False);
        if (auto pid = cardinal(d, child, pidAtom, XA_CARDINAL); pid && *pid > 0) return int(*pid);
        Window parent, *children = nullptr;
        unsigned int n = 0;
        if (!XQueryTree(d, child, &rootReturn, &parent, &children, &n)) return std::nullopt;
        std::optional<int> found;
        for (unsigned int i = n; i-- > 0 && !found;)
            if (auto pid = cardinal(d, children[i], pidAtom, XA_CARDINAL); pid && *pid > 0) found = int(*pid);
        if (children) XFree(children);
        return found;
    }
    if (focus == None) return std::nullopt;
    return pidAbove(d, focus);
}

X11KeyReplayer::X11KeyReplayer() = default;

X11KeyReplayer::~X11KeyReplayer() {
    if (waiter_.joinable()) {
        waiter_.request_stop();
        waiter_.join();
    }
    // The keys still waiting go with the replayer.
    PostedKeys::holdBack(-int(queue_.size()));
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
    return postLocked(keyCode, flags);
}

bool X11KeyReplayer::keyDownLocked(uint16_t keyCode) {
    Display* d = display();
    auto keysym = KeyCodes::keysym(keyCode);
    if (!d || !keysym) return false;
    ::KeyCode key = XKeysymToKeycode(d, *keysym);
    if (key == 0) return false;
    char keys[32];
    XQueryKeymap(d, keys);
    return keys[key / 8] & (1 << (key % 8));
}

bool X11KeyReplayer::postLocked(uint16_t keyCode, KeyFlags flags, const std::string& text) {
    Display* d = display();
    if (!d) return false;
    auto keysym = KeyCodes::keysym(keyCode);
    if (!keysym) return false;
    ::KeyCode key = XKeysymToKeycode(d, *keysym);
    if (key == 0) return false;
    // A modifier the user holds stays as it is: pressing it again does nothing, and letting
    // it go would take it from the user's next keys.
    unsigned held = 0;
    XkbStateRec state{};
    if (XkbGetState(d, XkbUseCoreKbd, &state) == Success) held = state.base_mods;
    // The character's level needs modifiers the flags do not name (AltGr): its key with them.
    std::vector<::KeyCode> levelMods;
    std::optional<Level> level = text.empty() ? std::nullopt : levelOf(d, key, text);
    if (level) {
        for (unsigned mask = Mod1Mask; mask <= Mod5Mask && level; mask <<= 1) {
            if (!(level->mods & mask) || (held & mask)) continue;
            ::KeyCode m = modifierKey(d, mask);
            if (m) levelMods.push_back(m);
            else level.reset();
        }
        // Caps Lock or Control as a level's modifier is not pressed for it: the key as it is.
        if (level && (level->mods & (LockMask | ControlMask))) level.reset();
        if (level) {
            key = level->key;
            flags = (flags & ~KeyFlag::shift) | ((level->mods & ShiftMask) ? KeyFlag::shift : 0);
        } else {
            levelMods.clear();
        }
    }
    std::vector<::KeyCode> mods;
    const std::tuple<KeyFlags, KeySym, unsigned> modifierKeys[] = {{KeyFlag::control, XK_Control_L, ControlMask},
                                                                   {KeyFlag::option, XK_Alt_L, Mod1Mask},
                                                                   {KeyFlag::shift, XK_Shift_L, ShiftMask},
                                                                   {KeyFlag::command, XK_Super_L, Mod4Mask}};
    for (const auto& [flag, sym, mask] : modifierKeys) {
        if (!(flags & flag) || (held & mask)) continue;
        ::KeyCode m = XKeysymToKeycode(d, sym);
        if (m == 0) return false;
        mods.push_back(m);
    }
    mods.insert(mods.end(), levelMods.begin(), levelMods.end());
    std::vector<PostedKeys::Event> events;
    for (::KeyCode m : mods) events.push_back({m, true});
    events.push_back({key, true});
    events.push_back({key, false});
    for (auto it = mods.rbegin(); it != mods.rend(); ++it) events.push_back({*it, false});
    PostedKeys::announce(events);
    int sent = 0;
    bool ok = true;
    for (const auto& e : events) {
        ok = ok && XTestFakeKeyEvent(d, unsigned(e.keycode), e.press ? True : False, CurrentTime);
        sent += ok ? 1 : 0;
    }
    XSync(d, False);
    if (sent < int(events.size())) PostedKeys::withdraw(int(events.size()) - sent);
    return ok;
}

bool X11KeyReplayer::deliver(uint16_t keyCode, KeyFlags flags, std::optional<int> pid) {
    return deliverTyped(keyCode, flags, {}, pid);
}

bool X11KeyReplayer::deliverTyped(uint16_t keyCode, KeyFlags flags, const std::string& text, std::optional<int> pid) {
    {
        std::lock_guard q(queueMutex_);
        std::lock_guard l(mutex_);
        if (!display()) return false;
        if (x11FrontPID(display_) != pid) return false;
        if (queue_.empty() && !keyDownLocked(keyCode)) return postLocked(keyCode, flags, text);
        queue_.push_back({keyCode, flags, pid, std::chrono::steady_clock::now(), text});
        PostedKeys::holdBack(1);
        // The waiter runs while keys wait: one that saw the queue empty has ended (or is ending,
        // holding no lock).
        if (queue_.size() == 1) {
            if (waiter_.joinable()) waiter_.join();
            waiter_ = std::jthread([this](std::stop_token stop) {
                nameThisThread("keys up wait");
                run(stop);
            });
        }
    }
    queued_.notify_all();
    return true;
}

int X11KeyReplayer::waiting() {
    std::lock_guard q(queueMutex_);
    return int(queue_.size());
}

void X11KeyReplayer::run(std::stop_token stop) {
    std::unique_lock q(queueMutex_);
    while (!stop.stop_requested() && !queue_.empty()) {
        Waiting next = queue_.front();
        bool done = false;
        {
            std::lock_guard l(mutex_);
            if (!keyDownLocked(next.keyCode)) {
                done = true;
                if (x11FrontPID(display_) != next.pid)
                    Log::info("KEYS", "A key held back was not given back: another application is in front now.");
                else if (!postLocked(next.keyCode, next.flags, next.text))
                    Log::warning("KEYS", "A key held back could not be given back: the display refused it.");
            } else if (std::chrono::steady_clock::now() - next.since > holdLimit) {
                done = true;
                Log::warning("KEYS", "A key held back was not given back: it was still held down after 5 seconds.");
            }
        }
        if (done) {
            queue_.pop_front();
            PostedKeys::holdBack(-1);
            continue;
        }
        // The key is still down: look again shortly.
        queued_.wait_for(q, stop, std::chrono::milliseconds(4), [] { return false; });
    }
}

std::shared_ptr<KeyReplayer> makeKeyReplayer() { return std::make_shared<X11KeyReplayer>(); }

bool keyTapAvailable() { return x11KeyInputAvailable(); }

}  // namespace moxel
