#pragma once
// The two replaceable seams between the permission logic and the desktop: the checks and
// requests of the three permissions (`PrivacySystem`), and the reset of one permission
// (`PrivacyReset`, "Allow Again"). Both are interfaces, so tests run the logic with fakes. On Linux: Accessibility is the session's accessibility bus switched on,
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

class PrivacyReset {
public:
    virtual ~PrivacyReset() = default;
    // Resets one service for one application; `done` runs on the main thread.
    virtual void run(PrivacyService service, const std::string& bundleID,
                     std::function<void(PrivacyResetResult)> done) = 0;
};

class PrivacySystem {
public:
    virtual ~PrivacySystem() = default;
    virtual bool accessibilityTrusted() = 0;
    virtual bool postEventsAllowed() = 0;
    virtual bool screenCaptureAllowed() = 0;
    virtual void askAccessibility() = 0;
    virtual void askScreenCapture() = 0;
    // Whether the desktop showed a permission prompt of its own; `done` on the main thread.
    virtual void alertShown(std::function<void(bool)> done) = 0;
    // Opens a pane (or other address); answers whether it could.
    virtual bool open(const std::string& address) = 0;
    virtual void reveal(const std::string& path) = 0;
};

// The application runs under its test suite (MOXEL_UNDER_TESTS=1).
bool permissionsUnderTests();
// Lines of the permission logic: area "PERMISSIONS".
void permissionsLog(std::string_view message);
void permissionsLogError(std::string_view message);

}  // namespace moxel
