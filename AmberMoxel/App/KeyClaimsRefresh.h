#pragma once
// Hands the key tap the keys to grab once the current main-queue work is over: showing or
// hiding the grey text, a typo fix and new keys change them. Grey text about to be drawn has
// them handed over at once as well (`now`), and comes on screen once the window system holds
// them (`then`).
#include <functional>
#include <memory>
#include <utility>

#include "Keyboard/KeyboardTap.h"
#include "Platform/MainQueue.h"

namespace moxel {

class KeyClaimsRefresh {
public:
    KeyClaimsRefresh(std::shared_ptr<MainQueue> queue, KeyboardTap& tap, std::shared_ptr<const bool> alive)
        : queue_(std::move(queue)), tap_(tap), alive_(std::move(alive)) {}

    // The claims at once, for a change about to show (the grey text drawn next).
    void now() const {
        if (alive_ && *alive_) tap_.claimNow();
    }

    // As `now`, then runs `show` once the window system holds them: at once when it holds every
    // claim handed over already. Nothing runs once the model is gone.
    void then(std::function<void()> show) const {
        if (alive_ && *alive_) tap_.claimThen(std::move(show));
    }

    void soon() const {
        std::weak_ptr<const bool> alive = alive_;
        KeyboardTap* tap = &tap_;
        queue_->post([tap, alive] {
            auto a = alive.lock();
            if (a && *a) tap->refreshClaims();
        });
    }

private:
    std::shared_ptr<MainQueue> queue_;
    KeyboardTap& tap_;
    std::shared_ptr<const bool> alive_;
};

}  // namespace moxel
