#pragma once
// The keyboard tap on X11. A thread with its own X connection sees every key of the session
// as XInput 2 raw events on the root window, and claims the keys the application may act on
// with passive key grabs that freeze the keyboard: a claimed key waits until the main thread
// has decided on it, then is either taken away (the grab is let go without the key) or
// replayed by the server to the window it was meant for, ahead of every key typed after it.
// Keys that XTest posts while we have announced keys of our own (PostedKeys) are ours and
// pass untouched; a test driver typing through XTest counts as the user.
#include <chrono>
#include <memory>
#include <string>

#include "Keyboard/KeyTapBackend.h"

namespace moxel {

class MainQueue;

class X11KeyTap final : public KeyTapBackend {
public:
    explicit X11KeyTap(std::shared_ptr<MainQueue> mainQueue);
    ~X11KeyTap() override;

    bool install(Callbacks callbacks) override;
    bool enabled() const override;
    void disable() override;
    void remove() override;
    void claim(const KeyClaims& claims) override;
    bool keyboardHeldElsewhere() const override;
    void holdKeysAfter() override;

    // Ends at once every hold of the keys after a swallowed key, and waits (bounded) until the
    // server has let them go: our own typing is about to ask which keys are down, or to post
    // keys, and the held queue still has the swallowed key's release. Any thread.
    static void letHeldKeysGo();
    // How long keys are held after a swallowed key at most.
    void setHoldLimit(std::chrono::milliseconds limit);
    // Whether the keys typed now wait behind a swallowed key, for tests.
    bool holdingKeys() const;

    // How long a claimed key may wait for the main thread before it is passed on and the tap
    // counts as disabled.
    void setDecisionLimit(std::chrono::milliseconds limit);
    // Number of passive grabs in place (X key code and modifier pairs), for tests.
    int grabCount() const;
    // Called on the tap's thread with each key event just before it is handed to the main
    // thread (benchmarks measure the way from the server to the decision).
    void setObserver(std::function<void(const KeyEvent&)> observer);

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace moxel
