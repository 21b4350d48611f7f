#include "Permissions/AccessibilityPermission.h"

#include <stdexcept>

#include "Platform/MainQueue.h"

namespace moxel {

AccessibilityPermission::AccessibilityPermission(std::shared_ptr<MainQueue> mainQueue, Seams seams)
    : mainQueue_(std::move(mainQueue)), seams_(std::move(seams)),
      queue_(std::make_shared<PermissionQueue>("app.ambermoxel.permission")) {
    if (!seams_.reportedTrusted || !seams_.probe || !seams_.canPostEvents)
        throw std::invalid_argument("AccessibilityPermission: every seam is required.");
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
