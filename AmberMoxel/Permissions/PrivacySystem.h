#pragma once
// The two replaceable seams between the permission logic and the desktop: the checks and
// requests of the three permissions (`PrivacySystem`), and the reset of one permission
// (`PrivacyReset`, "Allow Again"). Both are values made of functions, so tests run the logic
// with fakes. On Linux: Accessibility is the session's accessibility bus switched on,
// posting keys is the XTEST extension, and Screen Recording is a capture of the root window.
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace moxel {

class MainQueue;

enum class PrivacyService { accessibility, postEvent, screenCapture };
// "Accessibility", "PostEvent", "ScreenCapture".
std::string_view rawValue(PrivacyService service);

struct PrivacyResetResult {
    bool cleared = false;
    std::string reason;  // why it was refused (for logs)

    static PrivacyResetResult clearedResult() { return {true, {}}; }
    static PrivacyResetResult refused(std::string why) { return {false, std::move(why)}; }
    bool operator==(const PrivacyResetResult&) const = default;
};

struct PrivacyReset {
    // Resets one service for one application; `done` runs on the main thread.
    std::function<void(PrivacyService, const std::string& bundleID, std::function<void(PrivacyResetResult)> done)> run;
};

struct PrivacySystem {
    std::function<bool()> accessibilityTrusted;
    std::function<bool()> postEventsAllowed;
    std::function<bool()> screenCaptureAllowed;
    std::function<void()> askAccessibility;
    std::function<void()> askScreenCapture;
    // Whether the desktop showed a permission prompt of its own; `done` on the main thread.
    std::function<void(std::function<void(bool)> done)> alertShown;
    // Opens a pane (or other address); answers whether it could.
    std::function<bool(const std::string&)> open;
    std::function<void(const std::string&)> reveal;
};

// The application runs under its test suite (MOXEL_UNDER_TESTS=1).
bool permissionsUnderTests();
// Lines of the permission logic: area "PERMISSIONS".
void permissionsLog(std::string_view message);
void permissionsLogError(std::string_view message);

}  // namespace moxel
