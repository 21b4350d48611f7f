#include "Permissions/AccessibilityPermission.h"

#include <algorithm>

#include "Permissions/A11yBus.h"
#include "Permissions/PermissionChecks.h"
#include "Platform/MainQueue.h"

namespace moxel {

AccessibilityPermission::AccessibilityPermission(std::shared_ptr<MainQueue> mainQueue, double probeTimeoutSeconds,
                                                 Seams seams)
    : mainQueue_(std::move(mainQueue)), seams_(std::move(seams)),
      queue_(std::make_shared<PermissionQueue>("app.ambermoxel.permission")) {
    int timeoutMs = std::max(1, int(probeTimeoutSeconds * 1000));
    if (!seams_.reportedTrusted)
        seams_.reportedTrusted = [timeoutMs] {
            return A11yBus::address(std::max(timeoutMs, 250)) && A11yBus::switchedOn(std::max(timeoutMs, 250));
        };
    if (!seams_.probe)
        seams_.probe = [timeoutMs] {
            switch (A11yBus::probeDesktop(timeoutMs)) {
            case A11yBus::Probe::allowed: return AccessibilityEvidence::Probe::allowed;
            case A11yBus::Probe::denied: return AccessibilityEvidence::Probe::denied;
            case A11yBus::Probe::unavailable: break;
            }
            return AccessibilityEvidence::Probe::unavailable;
        };
    if (!seams_.canPostEvents) seams_.canPostEvents = [] { return PermissionChecks::xtestPresent(); };
}

void AccessibilityPermission::check(std::function<void(AccessibilityEvidence)> completion) {
    queue_->post([seams = seams_, mainQueue = mainQueue_, completion = std::move(completion)] {
        AccessibilityEvidence evidence;
        evidence.reportedTrusted = seams.reportedTrusted();
        evidence.probe = seams.probe();
        evidence.canPostEvents = seams.canPostEvents();
        mainQueue->post([completion, evidence] { completion(evidence); });
    });
}

}  // namespace moxel
