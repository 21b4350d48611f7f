#pragma once
// A window system for the keyboard tap: records what the tap claims and lets tests deliver
// events through the callbacks the tap installed.
#include <atomic>
#include <functional>
#include <mutex>
#include <vector>

#include "Keyboard/KeyTapBackend.h"

namespace moxel::testing {

class FakeBackend final : public KeyTapBackend {
public:
    bool install(Callbacks c) override {
        std::lock_guard l(mutex);
        ++installs;
        if (!installWorks) return false;
        callbacks = std::move(c);
        on = true;
        return true;
    }
    bool enabled() const override { return on; }
    void disable() override {
        on = false;
        ++disables;
    }
    void remove() override {
        std::lock_guard l(mutex);
        on = false;
        ++removes;
        callbacks = {};
    }
    void claim(const KeyClaims& c) override {
        std::lock_guard l(mutex);
        claims.push_back(c);
    }
    bool keyboardHeldElsewhere() const override { return heldElsewhere; }
    // Held until `confirmClaims` when `confirmLater`, as a window system that takes a while.
    void afterClaims(std::function<void()> then) override {
        if (!confirmLater) return then();
        std::lock_guard l(mutex);
        waiting.push_back(std::move(then));
    }
    void confirmClaims() {
        std::vector<std::function<void()>> told;
        {
            std::lock_guard l(mutex);
            told.swap(waiting);
        }
        for (auto& then : told) then();
    }

    // Held until `confirmPosted` when `postedLater`, as a window system whose queue of keys
    // still holds keys posted as ours.
    void afterPosted(std::function<void()> then) override {
        if (!postedLater) return then();
        std::lock_guard l(mutex);
        waitingPosted.push_back(std::move(then));
    }
    void confirmPosted() {
        std::vector<std::function<void()>> told;
        {
            std::lock_guard l(mutex);
            told.swap(waitingPosted);
        }
        for (auto& then : told) then();
    }

    KeyClaims lastClaims() {
        std::lock_guard l(mutex);
        return claims.empty() ? KeyClaims{} : claims.back();
    }

    std::mutex mutex;
    Callbacks callbacks;
    std::vector<KeyClaims> claims;
    std::atomic<bool> on{false};
    std::atomic<bool> heldElsewhere{false};
    bool installWorks = true;
    bool confirmLater = false;
    std::vector<std::function<void()>> waiting;
    bool postedLater = false;
    std::vector<std::function<void()>> waitingPosted;
    int installs = 0, removes = 0;
    std::atomic<int> disables{0};
};

class FakeReplayer final : public KeyReplayer {
public:
    std::optional<int> frontPID() override { return front; }
    bool post(uint16_t keyCode, KeyFlags flags) override {
        posted.push_back({keyCode, flags});
        if (onPost) onPost(keyCode, flags);
        return true;
    }
    std::optional<int> front;
    std::function<void(uint16_t, KeyFlags)> onPost;  // each key as it is posted
    std::vector<std::pair<uint16_t, KeyFlags>> posted;
};

}  // namespace moxel::testing
