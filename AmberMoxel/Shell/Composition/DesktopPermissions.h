#pragma once
// The desktop's permission machinery: the accessibility bus and the X display asked directly
// (Linux/GDBusA11yBus.cpp, Linux/X11PermissionChecks.cpp), for the permission service.
#include <memory>
#include <optional>
#include <string>

#include "Permissions/AccessibilityPermission.h"
#include "Permissions/Permissions.h"
#include "Permissions/PrivacySystem.h"

namespace moxel {

class FocusObserver;
class KeyboardTap;
class MainQueue;
class Preferences;

// Accessibility is switched off and on again for the session (the toolkits connect afresh);
// posting keys and screen captures have nothing that a reset could change, so a reset of either
// is refused with the reason. Under tests every reset is refused without touching the session.
std::shared_ptr<PrivacyReset> desktopPrivacyReset(std::shared_ptr<MainQueue> mainQueue);

// `askAccessibility` switches accessibility on for the session; there is no screen-capture
// request and no permission prompt (`alertShown` is false); opening the Accessibility pane
// switches accessibility on and answers whether the bus took it; the Screen Recording pane
// cannot be opened; `reveal` asks the file manager. Under tests the requests, `open` of the
// panes and `reveal` do nothing.
std::shared_ptr<PrivacySystem> desktopPrivacySystem(std::shared_ptr<MainQueue> mainQueue);

// A notification server on the session bus counts as allowed, none as denied; nothing is asked.
std::shared_ptr<Permissions::Notices> desktopNoticeAccess(std::shared_ptr<MainQueue> mainQueue);

// Starts a program detached from this one.
std::shared_ptr<Permissions::Launcher> desktopLauncher();

// Trusted: the bus is reachable and switched on; the probe reads the desktop's children within
// `probeTimeoutSeconds`; keys can be posted where the display has XTEST.
std::shared_ptr<AccessibilityChecks> desktopAccessibilityChecks(
    double probeTimeoutSeconds = AccessibilityPermission::probeTimeoutSeconds);

// The desktop's own services around a running tap and focus observer (both must outlive the
// `Permissions` built from this); a relaunch starts this program again.
Permissions::Services desktopPermissionServices(std::shared_ptr<Preferences> preferences, KeyboardTap& tap,
                                                FocusObserver& focus, std::shared_ptr<MainQueue> mainQueue,
                                                std::optional<std::string> bundleID);

}  // namespace moxel
