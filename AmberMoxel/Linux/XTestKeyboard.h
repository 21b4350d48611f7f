#pragma once
// The keyboard of the X11 desktop for the writers: presses posted through XTest into the
// focused window, the held modifiers, and the process of the window in front.
//
// A character the keyboard map lacks is typed by mapping a spare keycode (one with no keysyms)
// to the character's keysym (Latin-1 keysyms as they are, others 0x01000000 + code point).
// A spare keycode keeps its borrowed keysym for a while after the press, because clients
// refresh their keymap when they handle the mapping notice, which may come after we posted:
// mappings older than `settle` are given back at the next post, by `restoreSpareKeys()`, and
// when the object goes.
//
// Every key event posted here is first announced to PostedKeys, so that the keyboard tap
// passes it untouched.
#include <chrono>
#include <map>
#include <memory>
#include <mutex>

#include "Accessibility/FieldTyping.h"

namespace moxel {

class XTestKeyboard final : public KeyboardSystem {
public:
    static constexpr std::chrono::milliseconds settle{400};

    // Opens its own connection to the display named by DISPLAY (or `display`).
    explicit XTestKeyboard(const char* display = nullptr);
    ~XTestKeyboard() override;
    XTestKeyboard(const XTestKeyboard&) = delete;
    XTestKeyboard& operator=(const XTestKeyboard&) = delete;

    // Whether the display was opened and has the XTEST extension.
    bool available() const;

    // A password prompt that grabs the keyboard cannot be detected without taking the
    // keyboard from the user for a moment, which would lose the user's keys: answers false.
    // Password fields themselves are refused by the field re-read (their text is never read),
    // and a prompt in front is refused by the front-process check.
    bool secureInput() override { return false; }
    // The process of the active window (_NET_ACTIVE_WINDOW), or without a window manager of
    // the window holding the input focus, by its _NET_WM_PID.
    std::optional<pid_t> frontPID() override;
    uint64_t modifierFlags() override;
    // Any key down that is not a modifier or a lock.
    bool keysHeld() override;
    bool heldModifiersJoinPresses() override { return true; }
    bool canPost(const KeyPress& press) override;
    bool post(const std::vector<KeyPress>& presses, pid_t pid) override;

    // How many times the keyboard map was read from the server: once, then after each change.
    uint64_t mapReads();

    // Gives back the spare keycodes borrowed more than `settle` ago (all of them with `all`).
    void restoreSpareKeys(bool all = false);

private:
    struct Stroke;  // one key with the modifiers it needs
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

}  // namespace moxel
