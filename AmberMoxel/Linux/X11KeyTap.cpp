#include "Linux/X11Prelude.h"  // first, before X11's macros meet anything (see there)
#include "Linux/X11KeyTap.h"

#include <X11/XKBlib.h>
#include <X11/Xproto.h>
#include <X11/XF86keysym.h>
#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

#include <algorithm>
#include <atomic>
#include <bitset>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <iterator>
#include <map>
#include <mutex>
#include <poll.h>
#include <set>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

#include "Keys/KeyCodes.h"
#include "Linux/PostedKeys.h"
#include "Linux/X11KeyGrabs.h"
#include "Linux/X11Keys.h"
#include "Platform/Log.h"
#include "Platform/MainQueue.h"
#include "Platform/ThreadName.h"

namespace moxel {

namespace {

// Errors on our own connections are expected (a window gone between two requests) and
// never fatal; errors on other connections go to the handler that was there before.
std::mutex handlerMutex;
std::set<Display*> quietDisplays;
// The serials of our key grabs the server refused (another client held the same key and
// modifiers on the root window), per connection, until the tap collects them.
std::map<Display*, std::vector<unsigned long>> refusedGrabs;
XErrorHandler previousHandler = nullptr;
bool handlerInstalled = false;

int quietHandler(Display* d, XErrorEvent* e) {
    {
        std::lock_guard l(handlerMutex);
        if (quietDisplays.count(d)) {
            if (e->error_code == BadAccess && e->request_code == X_GrabKey) refusedGrabs[d].push_back(e->serial);
            return 0;
        }
    }
    return previousHandler ? previousHandler(d, e) : 0;
}

std::vector<unsigned long> takeRefusedGrabs(Display* d) {
    std::lock_guard l(handlerMutex);
    auto it = refusedGrabs.find(d);
    if (it == refusedGrabs.end()) return {};
    auto serials = std::move(it->second);
    refusedGrabs.erase(it);
    return serials;
}

void quiet(Display* d, bool on) {
    std::lock_guard l(handlerMutex);
    if (on) {
        quietDisplays.insert(d);
        if (!handlerInstalled) {
            previousHandler = XSetErrorHandler(quietHandler);
            handlerInstalled = true;
        }
    } else {
        quietDisplays.erase(d);
        refusedGrabs.erase(d);
    }
}

// The flag a modifier keysym stands for; `isModifier` also for Caps Lock, AltGr and the like.
KeyFlags modifierFlag(KeySym s, bool* isModifier) {
    *isModifier = true;
    switch (s) {
    case XK_Shift_L: case XK_Shift_R: return KeyFlag::shift;
    case XK_Control_L: case XK_Control_R: return KeyFlag::control;
    case XK_Alt_L: case XK_Alt_R: case XK_Meta_L: case XK_Meta_R: return KeyFlag::option;
    case XK_Super_L: case XK_Super_R: case XK_Hyper_L: case XK_Hyper_R: return KeyFlag::command;
    case KeyCodes::fnKeysym: return KeyFlag::function;
    case XK_Caps_Lock: case XK_Shift_Lock: case XK_Num_Lock: case XK_ISO_Level3_Shift:
    case XK_ISO_Level5_Shift: case XK_Mode_switch: case XK_ISO_Next_Group: case XK_ISO_Prev_Group:
        return 0;
    default:
        *isModifier = false;
        return 0;
    }
}

unsigned xModifiers(KeyFlags set) {
    unsigned m = 0;
    if (set & KeyFlag::shift) m |= ShiftMask;
    if (set & KeyFlag::control) m |= ControlMask;
    if (set & KeyFlag::option) m |= Mod1Mask;
    if (set & KeyFlag::command) m |= Mod4Mask;
    return m;
}

struct Decision {
    std::mutex mutex;
    std::condition_variable_any answered;
    std::optional<bool> pass;
    bool lapsed = false;  // passed on before the main thread took it up
};

}  // namespace

struct X11KeyTap::Impl {
    std::shared_ptr<MainQueue> mainQueue;
    Callbacks callbacks;
    std::atomic<bool> enabled{false};
    std::atomic<bool> heldElsewhere{false};
    std::atomic<int> grabCount{0};
    std::atomic<long long> limitMs{1000};
    std::function<void(const KeyEvent&)> observer;

    std::mutex mutex;  // guards `requested`, `handed`, `waiting` and `observer`
    std::optional<KeyClaims> requested;
    // Each set of claims handed over is numbered; `requested` is the one numbered `requestedTurn`.
    uint64_t handed = 0;
    uint64_t requestedTurn = 0;
    // Told on the main thread once the grabs of the claims handed over before they asked (their
    // number) are in place, or of newer ones.
    std::vector<std::pair<uint64_t, std::function<void()>>> waiting;
    // Told on the main thread once the keys posted as ours have all gone by.
    std::vector<std::function<void()>> waitingPosted;
    int wake = -1;
    std::jthread thread;

    // Owned by the tap's thread.
    Display* dpy = nullptr;
    Window root = None;
    int xiOpcode = 0;
    int xkbEventBase = 0;
    int xtestKeyboard = -1;
    unsigned numLock = 0;
    unsigned xkbMods = 0;
    int xkbGroup = 0;
    bool capsLocked = false;
    std::map<int, KeyFlags> heldModifiers;
    std::bitset<256> down;
    KeyClaims claims;
    uint64_t takenTurn = 0;    // the number of `claims`
    uint64_t appliedTurn = 0;  // the number of the claims whose grabs the server has
    bool grabsDirty = false;
    X11KeyGrabs grabs;
    // Grabs the server refused because another client held them at that moment (a tool that
    // grabs a key for an instant): asked for again a moment later, so that a claim is whole once
    // the other client lets go. A grab refused `refusedRetries` times in a row is another
    // client's for good (the window manager's shortcuts): the typed keys' claims leave it out
    // until the keyboard map changes (a key claimed by name is asked for at every change).
    static constexpr auto refusedRetry = std::chrono::milliseconds(50);
    static constexpr int refusedRetries = 40;
    std::optional<std::chrono::steady_clock::time_point> retryAt;
    std::map<std::pair<int, unsigned>, int> refusals;  // in a row, per key code and modifiers
    std::set<std::pair<int, unsigned>> heldByOthers;
    std::atomic<int> refusedCount{0};
    std::atomic<int> withheldCount{0};
    unsigned long lastSerial = 0;  // of the last event handled
    struct OwnRecord {
        int keycode;
        bool press;
        Time time;
        bool own;
    };
    std::deque<OwnRecord> ownRecords;
    // Presses of ours seen raw that a grab of ours will bring too, and when: a press held in the
    // server's frozen queue has gone by only once its grabbed event came (one that never comes,
    // the grabs having changed meanwhile, is forgotten after `ownGrabLimit`).
    static constexpr auto ownGrabLimit = std::chrono::milliseconds(500);
    std::deque<std::pair<int, std::chrono::steady_clock::time_point>> ownComing;
    // The modifier bits of the modifier keys held, as their raw events tell.
    std::map<int, unsigned> heldMasks;
    int repeatOf = -1;  // the key code of the last raw press when it was a repeat
    // The server repeats a key it has down also while a grab of ours holds the keyboard frozen,
    // with no raw event: the repeat waits in the frozen queue, and one made after the key's
    // release went in comes out behind that release. Replayed or taken, such a press leaves the
    // key down with no release to come, and the server goes on repeating it into the application.
    // A press a grab brings once the raw events have the key up is dropped; and once a decision
    // has held the keyboard for half the repeat delay or more (a repeat may be on its way), a key
    // the server has down and the raw events have up is let go through XTest (`strandedCheck`).
    static constexpr auto minimumRepeatHold = std::chrono::milliseconds(20);
    bool xtest = false;
    bool strandedCheck = false;
    // The raw events stop while another client holds the keyboard, so `down` may miss keys then:
    // the next check, once the keyboard is free, takes it from the server instead.
    bool downStale = false;
    // Another client's keyboard grab is seen in the focus events it causes, never probed with a
    // grab of our own (a probe is a focus change for the application in front, and some react
    // to it). The window with the input focus and the root window report focus changes to us.
    Window focusWatched = None;
    // When a grab took the focus from the watched window; a key of our own claims that comes
    // with it makes the grab ours.
    std::optional<std::chrono::steady_clock::time_point> grabSeen;

    ~Impl() {
        if (wake >= 0) ::close(wake);
    }

    void poke() {
        if (wake >= 0) {
            uint64_t one = 1;
            [[maybe_unused]] auto n = ::write(wake, &one, sizeof one);
        }
    }

    bool open() {
        dpy = XOpenDisplay(nullptr);
        if (!dpy) return false;
        quiet(dpy, true);
        root = DefaultRootWindow(dpy);
        int event, error, major = 2, minor = 0;
        // XInput 2.0 on purpose: raw events then stop while another client holds the keyboard.
        if (!XQueryExtension(dpy, "XInputExtension", &xiOpcode, &event, &error) ||
            XIQueryVersion(dpy, &major, &minor) != Success) {
            close();
            return false;
        }
        int xkbOpcode, xkbError, xkbMajor = XkbMajorVersion, xkbMinor = XkbMinorVersion;
        if (!XkbQueryExtension(dpy, &xkbOpcode, &xkbEventBase, &xkbError, &xkbMajor, &xkbMinor)) {
            close();
            return false;
        }
        XkbSelectEvents(dpy, XkbUseCoreKbd, XkbStateNotifyMask | XkbMapNotifyMask | XkbNewKeyboardNotifyMask,
                        XkbStateNotifyMask | XkbMapNotifyMask | XkbNewKeyboardNotifyMask);
        int xtestEvent, xtestError, xtestMajor, xtestMinor;
        xtest = XTestQueryExtension(dpy, &xtestEvent, &xtestError, &xtestMajor, &xtestMinor);
        XkbStateRec state;
        if (XkbGetState(dpy, XkbUseCoreKbd, &state) == Success) {
            xkbMods = state.mods;
            xkbGroup = state.group;
            capsLocked = state.locked_mods & LockMask;
        }
        int count = 0;
        if (XIDeviceInfo* devices = XIQueryDevice(dpy, XIAllDevices, &count)) {
            for (int i = 0; i < count; ++i)
                if (devices[i].use == XISlaveKeyboard && std::strstr(devices[i].name, "XTEST"))
                    xtestKeyboard = devices[i].deviceid;
            XIFreeDeviceInfo(devices);
        }
        findNumLock();
        unsigned char bits[XIMaskLen(XI_LASTEVENT)] = {};
        XISetMask(bits, XI_RawKeyPress);
        XISetMask(bits, XI_RawKeyRelease);
        XISetMask(bits, XI_RawButtonPress);
        // The master devices' raw events: while a grab of ours holds the keyboard frozen, those
        // of the keys typed behind the grabbed one wait in the server's queue with the keys, and
        // come when we let go, each just before the server judges its key by the grabs it has
        // then; their serials tell those grabs (a slave device's raw events would come at once).
        XIEventMask mask{XIAllMasterDevices, int(sizeof bits), bits};
        XISelectEvents(dpy, root, &mask, 1);
        XSelectInput(dpy, root, FocusChangeMask);
        watchFocus();
        char keys[32];
        XQueryKeymap(dpy, keys);
        down.reset();
        downStale = false;
        strandedCheck = false;
        for (int kc = 8; kc < 256; ++kc) {
            if (!(keys[kc / 8] & (1 << (kc % 8)))) continue;
            down.set(kc);
            bool isModifier;
            KeySym level0 = XkbKeycodeToKeysym(dpy, kc, 0, 0);
            KeyFlags f = modifierFlag(level0, &isModifier);
            if (f) heldModifiers[kc] = f;
            if (isModifier) heldMasks[kc] = XkbKeysymToModifiers(dpy, level0);
        }
        XSync(dpy, False);
        return true;
    }

    void close() {
        if (!dpy) return;
        ungrabAll();
        XSync(dpy, False);
        quiet(dpy, false);
        XCloseDisplay(dpy);
        dpy = nullptr;
        grabs.reset();
        lastSerial = 0;
    }

    // The server's repeat delay, asked for when a decision took long enough to matter.
    std::chrono::milliseconds repeatDelay() {
        unsigned delay = 0, interval = 0;
        if (!XkbGetAutoRepeatRate(dpy, XkbUseCoreKbd, &delay, &interval) || delay == 0) delay = 660;
        return std::chrono::milliseconds(delay);
    }

    void findNumLock() {
        numLock = 0;
        ::KeyCode kc = XKeysymToKeycode(dpy, XK_Num_Lock);
        XModifierKeymap* map = XGetModifierMapping(dpy);
        if (!map) return;
        for (int m = 0; m < 8; ++m)
            for (int k = 0; k < map->max_keypermod; ++k)
                if (kc && map->modifiermap[m * map->max_keypermod + k] == kc) numLock = 1u << m;
        XFreeModifiermap(map);
    }

    KeyFlags flags() const {
        KeyFlags f = 0;
        for (const auto& [kc, flag] : heldModifiers) f |= flag;
        if (capsLocked) f |= KeyFlag::capsLock;
        return f;
    }

    // MARK: claims and grabs

    std::map<int, std::set<unsigned>> wantedGrabs() const {
        std::map<int, std::set<unsigned>> wanted;
        if (!enabled || heldElsewhere || claims.secure) return wanted;
        auto variants = [&](std::set<unsigned>& into, unsigned base) {
            for (unsigned v : {0u, unsigned(LockMask), numLock, unsigned(LockMask) | numLock}) into.insert(base | v);
        };
        for (const KeyClaim& k : claims.keys) {
            auto sym = KeyCodes::keysym(k.keyCode);
            if (!sym) continue;
            ::KeyCode kc = XKeysymToKeycode(dpy, *sym);
            if (!kc) continue;
            if (k.anyModifiers) wanted[kc] = {unsigned(AnyModifier)};
            else if (!wanted[kc].count(unsigned(AnyModifier))) variants(wanted[kc], xModifiers(k.modifiers));
        }
        // The keys claimed by name (the accept keys, the shortcuts) are asked for at every change
        // of the claims even when another client held them before: one that lets go of an accept
        // key gives it back to us. Only the typed keys' sweep leaves out what others hold.
        const auto named = wanted;
        if (claims.withoutControlOrCommand || claims.withoutControlOptionOrCommand || claims.keepTyped) {
            std::vector<unsigned> bases = {0u, unsigned(ShiftMask)};
            if (claims.withoutControlOrCommand || claims.keepTyped) {
                bases.push_back(Mod1Mask);
                bases.push_back(ShiftMask | Mod1Mask);
            }
            int minCode, maxCode;
            XDisplayKeycodes(dpy, &minCode, &maxCode);
            for (int kc = minCode; kc <= maxCode; ++kc) {
                KeySym s = XkbKeycodeToKeysym(dpy, kc, 0, 0);
                bool isModifier;
                modifierFlag(s, &isModifier);
                if (s == NoSymbol || isModifier) continue;
                auto& set = wanted[kc];
                if (set.count(unsigned(AnyModifier))) continue;
                for (unsigned b : bases) variants(set, b);
            }
        }
        for (const auto& [kc, m] : heldByOthers) {
            if (auto n = named.find(kc); n != named.end() && (n->second.count(m) || n->second.count(unsigned(AnyModifier))))
                continue;
            auto w = wanted.find(kc);
            if (w == wanted.end()) continue;
            w->second.erase(m);
            if (w->second.empty()) wanted.erase(w);
        }
        return wanted;
    }

    // Core passive grabs with the keyboard frozen on activation: the server can replay a
    // key of such a grab to the focus window (the XInput 2 replay does not reach it).
    unsigned long grab(int kc, unsigned m) {
        const unsigned long serial = NextRequest(dpy);
        grabRequests[serial] = {kc, m};
        XGrabKey(dpy, kc, m, root, False, GrabModeAsync, GrabModeSync);
        return serial;
    }
    // The grab requests of the change under way, by serial.
    std::map<unsigned long, std::pair<int, unsigned>> grabRequests;

    // Takes the refused grabs out of those in place: keys of theirs are judged as not held,
    // and they are asked for again shortly.
    void dropRefusedGrabs() {
        bool retry = false;
        std::set<unsigned long> refusedSerials;
        for (unsigned long serial : takeRefusedGrabs(dpy)) refusedSerials.insert(serial);
        for (const auto& [serial, request] : grabRequests) {
            if (!refusedSerials.count(serial)) {
                refusals.erase(request);
                continue;
            }
            ++refusedCount;
            auto [kc, m] = request;
            grabs.refused(kc, m, serial);
            if (++refusals[request] >= refusedRetries) {
                refusals.erase(request);
                heldByOthers.insert(request);
                withheldCount = int(heldByOthers.size());
            } else {
                retry = true;
            }
        }
        grabRequests.clear();
        if (retry) retryAt = std::chrono::steady_clock::now() + refusedRetry;
        else retryAt.reset();
    }

    // A new keyboard map: what other clients hold is asked again.
    void keyboardMapChanged() {
        refusals.clear();
        heldByOthers.clear();
        withheldCount = 0;
        grabsDirty = true;
    }

    // A refused grab's retry is due: the change that brings it is made.
    void retryRefused() {
        if (!retryAt || std::chrono::steady_clock::now() < *retryAt) return;
        retryAt.reset();
        grabsDirty = true;
    }

    unsigned long ungrab(int kc, unsigned m) {
        const unsigned long serial = NextRequest(dpy);
        XUngrabKey(dpy, kc, m, root);
        return serial;
    }

    void applyGrabs() {
        auto wanted = wantedGrabs();
        // Events older than the last one handled will not come.
        grabs.forget(lastSerial);
        grabs.change(wanted, [this](int kc, unsigned m) { return grab(kc, m); },
                     [this](int kc, unsigned m) { return ungrab(kc, m); });
        // Counted once the server has them: a long change is taken in several turns, and keys of
        // other clients may come between them. Refused ones are not counted.
        XSync(dpy, False);
        dropRefusedGrabs();
        grabCount = grabs.count();
    }

    void ungrabAll() {
        for (const auto& [kc, mods] : grabs.held())
            for (unsigned m : mods) ungrab(kc, m);
        grabs.reset();
        grabCount = 0;
    }

    // Whether the server had a grab on this key and modifiers when it made the event of
    // `serial`.
    bool grabCovers(int kc, unsigned mods, unsigned long serial) const { return grabs.covers(kc, mods, serial); }

    // Follows the input focus: the focused window (and the root, for focus that follows the
    // pointer) tell us when a grab takes the focus away and gives it back.
    void watchFocus() {
        Window focus = None;
        int revert = 0;
        XGetInputFocus(dpy, &focus, &revert);
        if (focus == PointerRoot || focus == root) focus = None;
        if (focus == focusWatched) return;
        if (focusWatched != None) XSelectInput(dpy, focusWatched, NoEventMask);
        if (focus != None) XSelectInput(dpy, focus, FocusChangeMask);
        focusWatched = focus;
    }

    void setHeldElsewhere(bool held) {
        if (heldElsewhere == held) return;
        Log::debug("KEYS", held ? "another client holds the keyboard: no key is claimed" : "the keyboard is free again");
        heldElsewhere = held;
        if (held) downStale = strandedCheck = true;
        grabsDirty = true;
    }

    // A grab took the focus: ours when a claimed key comes with it, else another client's once
    // a moment has passed without one.
    static constexpr auto ownGrabWindow = std::chrono::milliseconds(150);

    void focusEvent(const XFocusChangeEvent& f) {
        if (f.type == FocusOut && f.mode == NotifyGrab) {
            if (!grabSeen) grabSeen = std::chrono::steady_clock::now();
            return;
        }
        if (f.type == FocusIn && f.mode == NotifyUngrab) {
            grabSeen.reset();
            setHeldElsewhere(false);
        }
        // The focus moved (or a grab ended): watch where it is now.
        watchFocus();
    }

    void judgeGrab() {
        if (grabSeen && std::chrono::steady_clock::now() - *grabSeen >= ownGrabWindow) {
            grabSeen.reset();
            setHeldElsewhere(true);
        }
    }

    // MARK: events

    // Each raw event comes once; its record tells the grabbed key event of the same press
    // whether it is ours.
    bool ownEvent(int sourceid, int kc, bool press, Time time) {
        if (sourceid != xtestKeyboard) return false;
        bool own = PostedKeys::claim(kc, press);
        ownRecords.push_back({kc, press, time, own});
        while (ownRecords.size() > 64) ownRecords.pop_front();
        return own;
    }

    KeyEvent keyEvent(KeyEvent::Type type, int kc, unsigned mods, int group) {
        KeyEvent e;
        e.type = type;
        e.systemCode = unsigned(kc);
        e.keyCode = KeyCodes::code(XkbKeycodeToKeysym(dpy, kc, 0, 0));
        e.flags = flags();
        if (type == KeyEvent::Type::keyDown && !claims.secure) {
            unsigned consumed;
            KeySym sym = NoSymbol;
            if (XkbLookupKeySym(dpy, kc, XkbBuildCoreState(mods, group), &consumed, &sym)) e.text = KeyCodes::text(sym);
            sym = NoSymbol;
            if (XkbLookupKeySym(dpy, kc, XkbBuildCoreState(mods & ShiftMask, group), &consumed, &sym))
                e.charactersIgnoringModifiers = KeyCodes::text(sym);
        }
        return e;
    }

    void deliver(const KeyEvent& e) {
        {
            std::lock_guard l(mutex);
            if (observer) observer(e);
        }
        auto onKey = callbacks.onKey;
        mainQueue->post([onKey, e] {
            if (onKey) onKey(e);
        });
    }

    void rawKey(const XIRawEvent* r, bool press, std::stop_token stop) {
        int kc = r->detail;
        if (kc < 0 || kc > 255) return;
        // Raw events do not come while another client holds the keyboard: it let go.
        setHeldElsewhere(false);
        bool own = ownEvent(r->sourceid, kc, press, r->time);
        bool repeat = press && down.test(size_t(kc));
        repeatOf = repeat ? kc : -1;
        if (press) down.set(size_t(kc));
        else down.reset(size_t(kc));
        bool isModifier;
        KeySym level0 = XkbKeycodeToKeysym(dpy, kc, 0, 0);
        KeyFlags flag = modifierFlag(level0, &isModifier);
        if (isModifier) {
            if (flag && press) heldModifiers[kc] = flag;
            if (!press) heldModifiers.erase(kc);
            if (press) heldMasks[kc] = XkbKeysymToModifiers(dpy, level0);
            else heldMasks.erase(kc);
            if (!flag && level0 != XK_Caps_Lock) return;
            KeyEvent e = keyEvent(KeyEvent::Type::flagsChanged, kc, xkbMods, xkbGroup);
            if (level0 == XK_Caps_Lock && press) e.flags ^= KeyFlag::capsLock;
            e.own = own;
            deliver(e);
            return;
        }
        (void)stop;
        if (own && press && comesGrabbed(kc, r->serial)) ownComing.emplace_back(kc, std::chrono::steady_clock::now());
        tellPosted();
        if (press && grabCovers(kc, xkbMods, r->serial)) return;  // the grab brings this key
        KeyEvent e = keyEvent(press ? KeyEvent::Type::keyDown : KeyEvent::Type::keyUp, kc, xkbMods, xkbGroup);
        e.autorepeat = repeat || (r->flags & XIKeyRepeat);
        e.own = own;
        // No grab held it: the application has it already.
        e.passedOn = press;
        if (press && !claims.secure && !heldElsewhere && claims.covers(e.keyCode, e.modifiers())) {
            bool newer;
            {
                std::lock_guard l(mutex);
                newer = requested.has_value();
            }
            Log::debug("KEYS", "a claimed key came without its grab: " + std::to_string(grabCount.load()) + " grabs" +
                                   (newer ? ", newer claims waiting" : ""));
        }
        deliver(e);
    }

    // A claimed key: the keyboard is frozen until we let go of it.
    void grabbedKey(const XKeyEvent& k, std::stop_token stop) {
        int kc = int(k.keycode);
        grabSeen.reset();  // the grab that took the focus just now was ours
        // The raw event of the same key came first and told whether it is one of ours.
        bool own = false;
        for (auto it = ownRecords.rbegin(); it != ownRecords.rend(); ++it) {
            if (it->keycode == kc && it->press && it->time == k.time) {
                own = it->own;
                ownRecords.erase(std::next(it).base());
                break;
            }
        }
        if (own) {
            auto coming = std::find_if(ownComing.begin(), ownComing.end(), [&](const auto& c) { return c.first == kc; });
            if (coming != ownComing.end()) ownComing.erase(coming);
        }
        if (own || !enabled) {
            XAllowEvents(dpy, ReplayKeyboard, k.time);
            XFlush(dpy);
            tellPosted();
            return;
        }
        // The keys of ours ahead of this one in the server's queue have gone by: the word on them
        // is on the main thread's queue ahead of this key.
        tellPosted();
        // The raw events of a press come just ahead of the press a grab brings, its release after:
        // a press that comes once they have the key up is the server's repeat of a key already let
        // go. It is dropped, and the key the server still has down is let go at the next check.
        if (!downStale && !down.test(size_t(kc))) {
            // Nobody gets this press: told, since a press misjudged so is a claimed key lost.
            Log::info("KEYS", "A press of key " + std::to_string(kc) + " came after its release and was dropped as a repeat.");
            XUngrabKeyboard(dpy, k.time);
            XFlush(dpy);
            strandedCheck = true;
            return;
        }
        KeyEvent e = keyEvent(KeyEvent::Type::keyDown, kc, k.state & 0xFF, XkbGroupForCoreState(k.state));
        e.autorepeat = repeatOf == kc;
        e.grabbed = true;
        {
            std::lock_guard l(mutex);
            if (observer) observer(e);
        }
        auto decision = std::make_shared<Decision>();
        auto onKey = callbacks.onKey;
        mainQueue->post([decision, onKey, e] {
            KeyEvent key = e;
            {
                // Too late: the key went on to the application meanwhile.
                std::lock_guard l(decision->mutex);
                if (decision->lapsed) {
                    key.grabbed = false;
                    key.passedOn = true;
                }
            }
            bool pass = onKey ? onKey(key) : true;
            std::lock_guard l(decision->mutex);
            decision->pass = pass;
            decision->answered.notify_all();
        });
        bool answered;
        bool pass = true;
        const auto heldSince = std::chrono::steady_clock::now();
        {
            std::unique_lock l(decision->mutex);
            answered = decision->answered.wait_for(l, stop, std::chrono::milliseconds(limitMs.load()),
                                                   [&] { return decision->pass.has_value(); });
            if (answered) pass = *decision->pass;
            else decision->lapsed = true;
        }
        const auto held = std::chrono::steady_clock::now() - heldSince;
        // Claims the decision brought (a card the key opened takes every key) are in place before
        // the keys typed behind this one leave the frozen queue: the server judges them by the
        // grabs it has when it lets them go.
        if (answered) takeClaims();
        if (grabsDirty) {
            grabsDirty = false;
            applyGrabs();
        }
        // Told before the keyboard goes: the word on the claims is on the main thread's queue
        // ahead of every key typed behind this one.
        appliedTurn = takenTurn;
        tellClaimed();
        if (pass) {
            XAllowEvents(dpy, ReplayKeyboard, k.time);
        } else {
            // Let go of the grab without the key: what was typed after it goes on to its window.
            XUngrabKeyboard(dpy, k.time);
        }
        XFlush(dpy);
        // Asked only after the keyboard is let go, and only of a decision slow enough for a
        // repeat delay (a quick one cannot have held a key past half of one).
        if (held >= minimumRepeatHold && held >= repeatDelay() / 2) strandedCheck = true;
        if (!answered && !stop.stop_requested()) {
            enabled = false;
            grabsDirty = true;
            auto onDisabled = callbacks.onDisabled;
            mainQueue->post([onDisabled] {
                if (onDisabled) onDisabled();
            });
        }
    }

    void handle(XEvent& ev, std::stop_token stop) {
        lastSerial = ev.xany.serial;
        if (ev.type == GenericEvent && ev.xcookie.extension == xiOpcode) {
            if (!XGetEventData(dpy, &ev.xcookie)) return;
            switch (ev.xcookie.evtype) {
            case XI_RawKeyPress:
            case XI_RawKeyRelease:
                if (enabled) rawKey(static_cast<XIRawEvent*>(ev.xcookie.data), ev.xcookie.evtype == XI_RawKeyPress, stop);
                break;
            case XI_RawButtonPress: {
                auto* r = static_cast<XIRawEvent*>(ev.xcookie.data);
                if (!enabled) break;
                std::optional<Pointer> kind;
                if (r->detail == 1 || r->detail == 3) kind = Pointer::click;
                else if (r->detail >= 4 && r->detail <= 7) kind = Pointer::scroll;
                if (kind) {
                    auto onPointer = callbacks.onPointer;
                    mainQueue->post([onPointer, k = *kind] {
                        if (onPointer) onPointer(k);
                    });
                }
                break;
            }
            default:
                break;
            }
            XFreeEventData(dpy, &ev.xcookie);
            return;
        }
        if (ev.type == xkbEventBase) {
            auto* x = reinterpret_cast<XkbEvent*>(&ev);
            if (x->any.xkb_type == XkbStateNotify) {
                xkbMods = x->state.mods;
                xkbGroup = x->state.group;
                capsLocked = x->state.locked_mods & LockMask;
            } else if (x->any.xkb_type == XkbMapNotify) {
                XkbRefreshKeyboardMapping(&x->map);
                findNumLock();
                keyboardMapChanged();
            } else if (x->any.xkb_type == XkbNewKeyboardNotify) {
                keyboardMapChanged();
            }
            return;
        }
        if (ev.type == KeyPress) {
            grabbedKey(ev.xkey, stop);
            return;
        }
        if (ev.type == FocusIn || ev.type == FocusOut) {
            focusEvent(ev.xfocus);
            return;
        }
        if (ev.type == MappingNotify) {
            XRefreshKeyboardMapping(&ev.xmapping);
            keyboardMapChanged();
        }
    }

    // Lets go of the keys the server has down and the raw events have up (see `strandedCheck`).
    // The server's answer follows every event it sent before it, so it is judged only once the
    // tap has handled all of those: until then the check stays due.
    void releaseStranded() {
        if (!strandedCheck || !enabled || heldElsewhere || grabSeen) return;
        char keys[32];
        XQueryKeymap(dpy, keys);
        if (QLength(dpy) > 0) return;
        strandedCheck = false;
        std::vector<PostedKeys::Event> ups;
        for (int kc = 8; kc < 256; ++kc) {
            const bool serverDown = keys[kc / 8] & (1 << (kc % 8));
            if (downStale) down.set(size_t(kc), serverDown);
            else if (serverDown && !down.test(size_t(kc))) ups.push_back({kc, false});
        }
        downStale = false;
        if (ups.empty() || !xtest) return;
        Log::debug("KEYS", "the server had " + std::to_string(ups.size()) +
                               " key(s) down that were let go: released");
        PostedKeys::announce(ups);
        int sent = 0;
        for (const auto& e : ups) sent += XTestFakeKeyEvent(dpy, unsigned(e.keycode), False, CurrentTime) ? 1 : 0;
        if (sent < int(ups.size())) PostedKeys::withdraw(int(ups.size()) - sent);
        XFlush(dpy);
    }

    // Those waiting for claims whose grabs are in place now (those taken last, or newer ones:
    // applyGrabs ends with a round trip) are told, in the order they asked; newer claims still to
    // be taken keep no one waiting for older ones.
    void tellClaimed(bool always = false) {
        std::vector<std::function<void()>> told;
        {
            std::lock_guard l(mutex);
            auto waits = std::stable_partition(waiting.begin(), waiting.end(),
                                               [&](const auto& w) { return always || w.first <= appliedTurn; });
            for (auto it = waiting.begin(); it != waits; ++it) told.push_back(std::move(it->second));
            waiting.erase(waiting.begin(), waits);
        }
        for (auto& then : told)
            mainQueue->post([then = std::move(then)] { then(); });
    }

    // Whether a press of this key comes to us through a grab, by the modifiers the keys held
    // make (the server's state may not have them yet while it holds keys back) and the locks.
    bool comesGrabbed(int kc, unsigned long serial) const {
        unsigned mods = xkbMods & (unsigned(LockMask) | numLock);
        for (const auto& [key, mask] : heldMasks) mods |= mask;
        return grabCovers(kc, mods, serial);
    }

    // Those waiting for the keys posted as ours are told once every one has gone by.
    void tellPosted(bool always = false) {
        std::vector<std::function<void()>> told;
        {
            std::lock_guard l(mutex);
            if (waitingPosted.empty()) return;
            if (!always) {
                auto now = std::chrono::steady_clock::now();
                while (!ownComing.empty() && now - ownComing.front().second > ownGrabLimit) ownComing.pop_front();
                if (!ownComing.empty() || PostedKeys::pending() > 0 || PostedKeys::heldBack() > 0) return;
            }
            told.swap(waitingPosted);
        }
        for (auto& then : told)
            mainQueue->post([then = std::move(then)] { then(); });
    }

    // The claims the main thread asked for last, when they are new.
    void takeClaims() {
        std::lock_guard l(mutex);
        if (requested) {
            claims = *requested;
            takenTurn = requestedTurn;
            requested.reset();
            grabsDirty = true;
        }
    }

    void run(std::stop_token stop) {
        int fd = ConnectionNumber(dpy);
        while (!stop.stop_requested()) {
            takeClaims();
            if (grabsDirty) {
                grabsDirty = false;
                applyGrabs();
            }
            appliedTurn = takenTurn;
            tellClaimed();
            while (XPending(dpy) && !stop.stop_requested()) {
                XEvent ev;
                XNextEvent(dpy, &ev);
                handle(ev, stop);
            }
            judgeGrab();
            retryRefused();
            tellPosted();
            releaseStranded();
            if (grabsDirty || QLength(dpy) > 0) continue;
            pollfd fds[2] = {{fd, POLLIN, 0}, {wake, POLLIN, 0}};
            int timeout = grabSeen ? int(ownGrabWindow.count()) : 1000;
            {
                // Posted keys the server dropped are forgotten in time: look again then.
                std::lock_guard l(mutex);
                if (!waitingPosted.empty()) timeout = std::min(timeout, 50);
            }
            if (retryAt) {
                auto left = std::chrono::ceil<std::chrono::milliseconds>(*retryAt - std::chrono::steady_clock::now());
                timeout = std::clamp(int(left.count()), 0, timeout);
            }
            int n = ::poll(fds, 2, timeout);
            if (n > 0 && (fds[1].revents & POLLIN)) {
                uint64_t value;
                [[maybe_unused]] auto r = ::read(wake, &value, sizeof value);
            }
            if (n > 0 && (fds[0].revents & (POLLHUP | POLLERR))) {
                enabled = false;
                auto onDisabled = callbacks.onDisabled;
                mainQueue->post([onDisabled] {
                    if (onDisabled) onDisabled();
                });
                break;
            }
        }
        close();
        tellClaimed(true);
        tellPosted(true);
    }
};

X11KeyTap::X11KeyTap(std::shared_ptr<MainQueue> mainQueue) : impl_(std::make_shared<Impl>()) {
    impl_->mainQueue = std::move(mainQueue);
}

X11KeyTap::~X11KeyTap() { remove(); }

bool X11KeyTap::install(Callbacks callbacks) {
    remove();
    auto impl = impl_;
    impl->callbacks = std::move(callbacks);
    impl->wake = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (impl->wake < 0) return false;
    if (!impl->open()) return false;
    impl->enabled = true;
    impl->grabsDirty = true;
    impl->thread = std::jthread([impl](std::stop_token stop) { nameThisThread("key tap"); impl->run(stop); });
    return true;
}

bool X11KeyTap::enabled() const { return impl_->enabled && impl_->thread.joinable(); }

void X11KeyTap::disable() {
    impl_->enabled = false;
    {
        std::lock_guard l(impl_->mutex);
        impl_->requested = KeyClaims{};
        impl_->requestedTurn = ++impl_->handed;
    }
    impl_->poke();
}

void X11KeyTap::remove() {
    impl_->enabled = false;
    if (impl_->thread.joinable()) {
        impl_->thread.request_stop();
        impl_->poke();
        impl_->thread.join();
    }
    impl_->thread = {};
    if (impl_->wake >= 0) {
        ::close(impl_->wake);
        impl_->wake = -1;
    }
    impl_->grabCount = 0;
}

void X11KeyTap::claim(const KeyClaims& claims) {
    {
        std::lock_guard l(impl_->mutex);
        impl_->requested = claims;
        impl_->requestedTurn = ++impl_->handed;
    }
    impl_->poke();
}

void X11KeyTap::afterClaims(std::function<void()> then) {
    if (!then) return;
    {
        std::lock_guard l(impl_->mutex);
        if (impl_->thread.joinable() && impl_->enabled) {
            impl_->waiting.emplace_back(impl_->handed, std::move(then));
            then = nullptr;
        }
    }
    if (then) return impl_->mainQueue->post(std::move(then));
    impl_->poke();
}

void X11KeyTap::afterPosted(std::function<void()> then) {
    if (!then) return;
    {
        std::lock_guard l(impl_->mutex);
        if (impl_->thread.joinable() && impl_->enabled) {
            impl_->waitingPosted.push_back(std::move(then));
            then = nullptr;
        }
    }
    if (then) return impl_->mainQueue->post(std::move(then));
    impl_->poke();
}

bool X11KeyTap::keyboardHeldElsewhere() const { return impl_->heldElsewhere; }

void X11KeyTap::setDecisionLimit(std::chrono::milliseconds limit) { impl_->limitMs = limit.count(); }

int X11KeyTap::grabCount() const { return impl_->grabCount; }

int X11KeyTap::grabsRefused() const { return impl_->refusedCount; }

int X11KeyTap::grabsWithheld() const { return impl_->withheldCount; }

void X11KeyTap::setObserver(std::function<void(const KeyEvent&)> observer) {
    std::lock_guard l(impl_->mutex);
    impl_->observer = std::move(observer);
}

std::shared_ptr<KeyTapBackend> makeKeyTapBackend(std::shared_ptr<MainQueue> mainQueue) {
    return std::make_shared<X11KeyTap>(std::move(mainQueue));
}

}  // namespace moxel
