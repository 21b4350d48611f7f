#pragma once
// The proof that Accessibility works for this copy: what the session reports, a real read of
// the desktop's accessible children on the accessibility bus, and whether keys can be posted.
#include <functional>
#include <memory>

#include "Permissions/SerialQueue.h"

namespace moxel {

class MainQueue;

struct AccessibilityEvidence {
    enum class Probe { allowed, denied, unavailable };
    bool reportedTrusted = false;
    Probe probe = Probe::unavailable;
    bool canPostEvents = false;
    bool operator==(const AccessibilityEvidence&) const = default;
};

class AccessibilityProbing {
public:
    virtual ~AccessibilityProbing() = default;
    // One probe; `completion` runs on the main thread.
    virtual void check(std::function<void(AccessibilityEvidence)> completion) = 0;
};

class AccessibilityPermission final : public AccessibilityProbing {
public:
    // All required; the desktop's come from the composition root.
    struct Seams {
        std::function<bool()> reportedTrusted;                    // the bus is reachable and switched on
        std::function<AccessibilityEvidence::Probe()> probe;      // reads the desktop's children
        std::function<bool()> canPostEvents;                      // keys can be posted (XTEST)
    };
    // The desktop's bound their read of the desktop's children by this.
    static constexpr double probeTimeoutSeconds = 0.15;
    AccessibilityPermission(std::shared_ptr<MainQueue> mainQueue, Seams seams);

    void check(std::function<void(AccessibilityEvidence)> completion) override;
    const PermissionQueue& queue() const { return *queue_; }

private:
    std::shared_ptr<MainQueue> mainQueue_;
    Seams seams_;
    std::shared_ptr<PermissionQueue> queue_;
};

}  // namespace moxel
