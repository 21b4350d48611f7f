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
    // Once the tap's thread has made the grabs of the claims asked for last (or of newer ones)
    // and the server has them, or the tap stopped. Claims a key's decision brought are told of
    // before the keys typed behind that key are let go.
    void afterClaims(std::function<void()> then) override;
    // Once the tap's thread has seen every key posted so far go by: its raw event, and the key
    // itself where a grab of ours brings it (the server lets it go from its queue of frozen keys
    // only then), and no poster holds a key back to post later; or the tap stopped.
    void afterPosted(std::function<void()> then) override;
    bool keyboardHeldElsewhere() const override;

    // How long a claimed key may wait for the main thread before it is passed on and the tap
    // counts as disabled.
    void setDecisionLimit(std::chrono::milliseconds limit);
    // Number of passive grabs in place (X key code and modifier pairs), for tests.
    int grabCount() const;
    // Grab requests the server refused so far (another client held the key), and the grabs not
    // asked for any more because another client holds them for good, for tests.
    int grabsRefused() const;
    int grabsWithheld() const;
    // Called on the tap's thread with each key event just before it is handed to the main
    // thread (benchmarks measure the way from the server to the decision).
    void setObserver(std::function<void(const KeyEvent&)> observer);

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace moxel
