#include "Permissions/AccessibilityPermission.h"

#include <stdexcept>

#include "Platform/MainQueue.h"

namespace moxel {

AccessibilityPermission::AccessibilityPermission(std::shared_ptr<MainQueue> mainQueue,
                                                 std::shared_ptr<AccessibilityChecks> checks)
    : mainQueue_(std::move(mainQueue)), checks_(std::move(checks)),
      queue_(std::make_shared<PermissionQueue>("app.ambermoxel.permission")) {
    if (!checks_) throw std::invalid_argument("AccessibilityPermission: the checks are required.");
}

void AccessibilityPermission::check(std::function<void(AccessibilityEvidence)> completion) {
    queue_->post([checks = checks_, mainQueue = mainQueue_, completion = std::move(completion)] {
        AccessibilityEvidence evidence;
        evidence.reportedTrusted = checks->reportedTrusted();
        evidence.probe = checks->probe();
        evidence.canPostEvents = checks->canPostEvents();
        mainQueue->post([completion, evidence] { completion(evidence); });
    });
}

}  // namespace moxel
