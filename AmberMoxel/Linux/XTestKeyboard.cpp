#include "Linux/XTestKeyboard.h"

#include <X11/XKBlib.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
// X.h names an event type KeyPress; here it is the press record.
#undef KeyPress

#include <atomic>
#include <set>
#include <thread>
#include <vector>

#include "Platform/Graphemes.h"
#include "Linux/PostedKeys.h"

namespace moxel {

namespace {

// X errors on our connection (a window that went away while we read its properties) are
// noted, not fatal; errors on other connections go to the handler that was there before.
std::mutex handlerMutex;
std::set<Display*> quietDisplays;
XErrorHandler previousHandler = nullptr;
std::atomic<int> lastError{0};

int quietHandler(Display* display, XErrorEvent* event) {
    {
        std::lock_guard lock(handlerMutex);
        if (quietDisplays.count(display)) {
            lastError = event->error_code;
            return 0;
        }
    }
    return previousHandler ? previousHandler(display, event) : 0;
}

void quieten(Display* display) {
    std::lock_guard lock(handlerMutex);
    if (quietDisplays.empty()) {
        XErrorHandler before = XSetErrorHandler(quietHandler);
        if (before != quietHandler) previousHandler = before;
    }
    quietDisplays.insert(display);
}

void unquieten(Display* display) {
    std::lock_guard lock(handlerMutex);
    quietDisplays.erase(display);
}

// The keysym of a character (one scalar), or NoSymbol for one that cannot be typed.
KeySym keysymOf(char32_t c) {
    if (c == '\t') return XK_Tab;
    if ((c >= 0x20 && c <= 0x7E) || (c >= 0xA0 && c <= 0xFF)) return KeySym(c);
    if (c < 0x20 || (c >= 0x7F && c < 0xA0) || c > 0x10FFFF) return NoSymbol;
    return KeySym(0x01000000 + c);
}

}  // namespace

struct XTestKeyboard::Stroke {
    KeyCode key = 0;
    std::vector<KeyCode> modifiers;
};

struct XTestKeyboard::Impl {
    std::mutex mutex;
    Display* display = nullptr;
    bool xtest = false;
    int minKeycode = 8, maxKeycode = 255;

    // The current map: keysym → (keycode, needs Shift), and the keycodes without keysyms.
    std::map<KeySym, std::pair<KeyCode, bool>> keys;
    std::vector<KeyCode> spare;
    // Spare keycodes we borrowed: keycode → (keysym, when).
    std::map<KeyCode, std::pair<KeySym, std::chrono::steady_clock::time_point>> borrowed;

    // The active keyboard group (a second layout) and whether Caps Lock is on.
    int group = 0;
    bool capsLocked = false;

    // The map is read again only once the server told of a change (a key mapped anew, ours
    // included, or another group); the first event code of the keyboard extension, or -1.
    int xkbEvent = -1;
    bool mapStale = true;
    uint64_t mapReads = 0;

    void watchMap() {
        int opcode = 0, error = 0, major = XkbMajorVersion, minor = XkbMinorVersion;
        if (!XkbQueryExtension(display, &opcode, &xkbEvent, &error, &major, &minor)) {
            xkbEvent = -1;
            return;
        }
        // A changed map comes as the core notice every client gets; another group (layout)
        // picks other levels of the same map.
        XkbSelectEventDetails(display, XkbUseCoreKbd, XkbStateNotify, XkbGroupStateMask, XkbGroupStateMask);
        XSync(display, False);
    }

    // Takes the server's notices of a changed map off the connection.
    void followChanges() {
        while (XPending(display) > 0) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MappingNotify) {
                XRefreshKeyboardMapping(&event.xmapping);
                if (event.xmapping.request == MappingKeyboard) mapStale = true;
            } else if (xkbEvent >= 0 && event.type == xkbEvent) {
                mapStale = true;
            }
        }
    }

    // The map as the server has it now: read once, then again after each change.
    void currentMap() {
        if (xkbEvent < 0) mapStale = true;  // no word of changes: read every time
        followChanges();
        if (mapStale) mapStale = !readMap();
    }

    void readState() {
        XkbStateRec state{};
        if (XkbGetState(display, XkbUseCoreKbd, &state) != Success) return;
        group = state.group;
        capsLocked = state.locked_mods & LockMask;
    }

    bool readMap() {
        keys.clear();
        spare.clear();
        readState();
        ++mapReads;
        int count = maxKeycode - minKeycode + 1;
        int perCode = 0;
        KeySym* map = XGetKeyboardMapping(display, KeyCode(minKeycode), count, &perCode);
        if (!map) return false;
        for (int i = 0; i < count; ++i) {
            KeyCode code = KeyCode(minKeycode + i);
            KeySym* syms = map + i * perCode;
            if (borrowed.count(code)) {  // ours: listed below
                spare.push_back(code);
                continue;
            }
            bool empty = true;
            for (int level = 0; level < perCode; ++level)
                if (syms[level] != NoSymbol) empty = false;
            if (empty) {
                spare.push_back(code);
                continue;
            }
            // The core map lists two levels per group; a key without the active group falls
            // back to the first, as the server does.
            int first = 2 * group + 1 < perCode && (syms[2 * group] != NoSymbol || syms[2 * group + 1] != NoSymbol)
                            ? 2 * group
                            : 0;
            for (int level = 0; level < 2 && first + level < perCode; ++level) {
                KeySym sym = syms[first + level];
                if (sym == NoSymbol) continue;
                // A key with one keysym gives its upper case with Shift; the plain level is enough.
                if (!keys.count(sym) || (keys[sym].second && level == 0)) keys[sym] = {code, level == 1};
            }
        }
        XFree(map);
        for (auto& [code, entry] : borrowed) keys[entry.first] = {code, false};
        return true;
    }

    KeyCode keycode(KeySym sym) { return sym == NoSymbol ? 0 : XKeysymToKeycode(display, sym); }

    void giveBack(bool all) {
        auto now = std::chrono::steady_clock::now();
        bool changed = false;
        for (auto it = borrowed.begin(); it != borrowed.end();) {
            if (all || now - it->second.second > settle) {
                KeySym none[2] = {NoSymbol, NoSymbol};
                XChangeKeyboardMapping(display, it->first, 2, none, 1);
                it = borrowed.erase(it);
                changed = true;
            } else {
                ++it;
            }
        }
        if (changed) XSync(display, False);
    }

    // Maps a spare keycode to `sym`; 0 when none is free.
    KeyCode borrow(KeySym sym) {
        KeyCode code = 0;
        for (KeyCode candidate : spare)
            if (!borrowed.count(candidate)) {
                code = candidate;
                break;
            }
        if (!code) {
            // Every spare keycode is lent: take the one lent longest ago once it has settled.
            auto oldest = borrowed.end();
            for (auto it = borrowed.begin(); it != borrowed.end(); ++it)
                if (oldest == borrowed.end() || it->second.second < oldest->second.second) oldest = it;
            if (oldest == borrowed.end()) return 0;
            auto wait = settle - (std::chrono::steady_clock::now() - oldest->second.second);
            if (wait > std::chrono::steady_clock::duration::zero()) std::this_thread::sleep_for(wait);
            code = oldest->first;
            keys.erase(oldest->second.first);
            borrowed.erase(oldest);
        }
        KeySym syms[2] = {sym, sym};
        XChangeKeyboardMapping(display, code, 2, syms, 1);
        XSync(display, False);
        borrowed[code] = {sym, std::chrono::steady_clock::now()};
        keys[sym] = {code, false};
        return code;
    }

    // The strokes of one press; false when a key cannot be made.
    bool strokes(const KeyPress& press, std::vector<Stroke>& out, bool mapMissing) {
        std::vector<KeyCode> modifiers;
        auto modifier = [&](uint64_t flag, KeySym sym) {
            if (!(press.flags & flag)) return true;
            KeyCode code = keycode(sym);
            if (!code) return false;
            modifiers.push_back(code);
            return true;
        };
        // Command is the Control key here: the desktop's paste and copy are Control+V and Control+C.
        if (!modifier(ModifierFlag::shift, XK_Shift_L) || !modifier(ModifierFlag::control, XK_Control_L) ||
            !modifier(ModifierFlag::option, XK_Alt_L) || !modifier(ModifierFlag::command, XK_Control_L))
            return false;
        auto plain = [&](KeySym sym) {
            KeyCode code = keycode(sym);
            if (!code) return false;
            out.push_back({code, modifiers});
            return true;
        };
        switch (press.key) {
        case KeyPress::Key::backspace: return plain(XK_BackSpace);
        case KeyPress::Key::returnKey: return plain(XK_Return);
        case KeyPress::Key::leftArrow: return plain(XK_Left);
        case KeyPress::Key::rightArrow: return plain(XK_Right);
        case KeyPress::Key::v: return plain(XK_v);
        case KeyPress::Key::c: return plain(XK_c);
        case KeyPress::Key::text: break;
        }
        if (press.text.empty()) return false;
        std::set<KeySym> missing;
        for (char32_t c : graphemes::scalars(press.text)) {
            KeySym sym = keysymOf(c);
            if (sym == NoSymbol) return false;
            auto found = keys.find(sym);
            if (found == keys.end()) {
                if (!mapMissing) {
                    missing.insert(sym);
                    if (missing.size() > spare.size()) return false;
                    continue;
                }
                KeyCode code = borrow(sym);
                if (!code) return false;
                found = keys.find(sym);
            }
            Stroke stroke{found->second.first, modifiers};
            if (found->second.second) {
                KeyCode shift = keycode(XK_Shift_L);
                if (!shift) return false;
                stroke.modifiers.push_back(shift);
            }
            out.push_back(std::move(stroke));
        }
        return true;
    }
};

XTestKeyboard::XTestKeyboard(const char* display) : impl_(std::make_unique<Impl>()) {
    impl_->display = XOpenDisplay(display);
    if (!impl_->display) return;
    quieten(impl_->display);
    int event = 0, error = 0, major = 0, minor = 0;
    impl_->xtest = XTestQueryExtension(impl_->display, &event, &error, &major, &minor);
    XDisplayKeycodes(impl_->display, &impl_->minKeycode, &impl_->maxKeycode);
    impl_->watchMap();
}

XTestKeyboard::~XTestKeyboard() {
    if (!impl_->display) return;
    {
        std::lock_guard lock(impl_->mutex);
        impl_->giveBack(true);
    }
    unquieten(impl_->display);
    XCloseDisplay(impl_->display);
}

bool XTestKeyboard::available() const { return impl_->display && impl_->xtest; }

uint64_t XTestKeyboard::mapReads() {
    std::lock_guard lock(impl_->mutex);
    return impl_->mapReads;
}

// Linux/X11Keys.h (its key codes would hide X's here).
std::optional<int> x11FrontPID(Display* display);

std::optional<pid_t> XTestKeyboard::frontPID() {
    if (!impl_->display) return std::nullopt;
    std::lock_guard lock(impl_->mutex);
    if (auto pid = x11FrontPID(impl_->display)) return pid_t(*pid);
    return std::nullopt;
}

namespace {

// The modifiers held on the keyboard now, as the server combines them with posted keys.
uint64_t heldModifiers(Display* d) {
    XkbStateRec state{};
    if (XkbGetState(d, XkbUseCoreKbd, &state) != Success) return 0;
    unsigned held = state.base_mods | state.latched_mods;
    uint64_t flags = 0;
    if (held & ShiftMask) flags |= ModifierFlag::shift;
    if (held & ControlMask) flags |= ModifierFlag::control;
    if (held & Mod1Mask) flags |= ModifierFlag::option;
    if (held & Mod4Mask) flags |= ModifierFlag::command;
    return flags;
}

}  // namespace

uint64_t XTestKeyboard::modifierFlags() {
    if (!impl_->display) return 0;
    std::lock_guard lock(impl_->mutex);
    return heldModifiers(impl_->display);
}

bool XTestKeyboard::keysHeld() {
    if (!impl_->display) return false;
    std::lock_guard lock(impl_->mutex);
    Display* d = impl_->display;
    char keys[32] = {};
    XQueryKeymap(d, keys);
    for (int code = std::max(impl_->minKeycode, 0); code <= std::min(impl_->maxKeycode, 255); ++code) {
        if (!(keys[code / 8] & (1 << (code % 8)))) continue;
        KeySym sym = XkbKeycodeToKeysym(d, KeyCode(code), 0, 0);
        if (sym == NoSymbol || IsModifierKey(sym)) continue;
        return true;
    }
    return false;
}

bool XTestKeyboard::canPost(const KeyPress& press) {
    if (!available()) return false;
    std::lock_guard lock(impl_->mutex);
    impl_->currentMap();
    std::vector<Stroke> strokes;
    return impl_->strokes(press, strokes, false);
}

bool XTestKeyboard::post(const std::vector<KeyPress>& presses, pid_t) {
    if (!available()) return false;
    std::lock_guard lock(impl_->mutex);
    Display* d = impl_->display;
    impl_->giveBack(false);
    // The server adds the modifiers the user holds to every posted key: a text typed under a
    // held Control would be the host's shortcuts instead.
    if (heldModifiers(d) & ModifierFlag::held) return false;
    impl_->readState();  // Caps Lock as it is now
    impl_->currentMap();
    // Every stroke is made (and every missing keysym mapped) before the first event goes out.
    std::vector<Stroke> strokes;
    for (const auto& press : presses)
        if (!impl_->strokes(press, strokes, true)) return false;
    // Caps Lock would change the case of every letter: it is turned off while we type and on
    // again after.
    if (impl_->capsLocked && !strokes.empty()) {
        KeyCode caps = impl_->keycode(XK_Caps_Lock);
        if (!caps) return false;
        strokes.insert(strokes.begin(), Stroke{caps, {}});
        strokes.push_back(Stroke{caps, {}});
    }
    std::vector<PostedKeys::Event> events;
    for (const auto& s : strokes) {
        for (KeyCode m : s.modifiers) events.push_back({m, true});
        events.push_back({s.key, true});
        events.push_back({s.key, false});
        for (auto it = s.modifiers.rbegin(); it != s.modifiers.rend(); ++it) events.push_back({*it, false});
    }
    PostedKeys::announce(events);
    int sent = 0;
    bool ok = true;
    for (const auto& e : events) {
        ok = XTestFakeKeyEvent(d, unsigned(e.keycode), e.press ? True : False, CurrentTime) != 0;
        if (!ok) break;
        ++sent;
    }
    XSync(d, False);
    if (sent < int(events.size())) PostedKeys::withdraw(int(events.size()) - sent);
    return ok;
}

void XTestKeyboard::restoreSpareKeys(bool all) {
    if (!impl_->display) return;
    std::lock_guard lock(impl_->mutex);
    impl_->giveBack(all);
}

}  // namespace moxel
