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

// The three readings behind the proof, each asked on the permission's own queue (never the
// main thread).
class AccessibilityChecks {
public:
    virtual ~AccessibilityChecks() = default;
    // The bus is reachable and switched on.
    virtual bool reportedTrusted() = 0;
    // Reads the desktop's children.
    virtual AccessibilityEvidence::Probe probe() = 0;
    // Keys can be posted (XTEST).
    virtual bool canPostEvents() = 0;
};

class AccessibilityPermission final : public AccessibilityProbing {
public:
    // The desktop's bound their read of the desktop's children by this.
    static constexpr double probeTimeoutSeconds = 0.15;
    // The checks are required; the desktop's come from the composition root.
    AccessibilityPermission(std::shared_ptr<MainQueue> mainQueue, std::shared_ptr<AccessibilityChecks> checks);

    void check(std::function<void(AccessibilityEvidence)> completion) override;
    const PermissionQueue& queue() const { return *queue_; }

private:
    std::shared_ptr<MainQueue> mainQueue_;
    std::shared_ptr<AccessibilityChecks> checks_;
    std::shared_ptr<PermissionQueue> queue_;
};

}  // namespace moxel
