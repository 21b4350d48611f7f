#pragma once
// The desktop's own answers to the app model: this process, a beep through the display server,
// the desktop's settings for its typing aids, key monitors as event filters on the application
// object, the system clock and the desktop portal's light or dark look. It has no login item and no typing activity of its own; the
// shell gives the login item by deriving from it.
#include <functional>
#include <map>
#include <memory>

#include "App/AppDesktop.h"

namespace moxel {

class DesktopLookPreference;

class StandardDesktop : public AppDesktop {
public:
    // `look` makes the desktop's light or dark look on first use (none: never dark).
    explicit StandardDesktop(std::function<std::unique_ptr<DesktopLookPreference>()> look = {});
    ~StandardDesktop() override;

    int ownPID() override;
    void beep() override;
    void setTypingActivity(bool wanted) override {}
    FnUsage fnUsage() override;
    bool loginItemEnabled() override { return false; }
    std::optional<std::string> registerLoginItem(bool on) override { return std::nullopt; }
    std::optional<bool> readSystemTyping(const std::string& key) override;
    void writeSystemTyping(const std::string& key, std::optional<bool> value) override;
    std::optional<bool> readSystemSpelling(const std::string& key) override;
    void writeSystemSpelling(const std::string& key, std::optional<bool> value) override;
    int installKeyMonitor(std::function<bool(const KeyEvent&)> handler) override;
    void removeKeyMonitor(int id) override;
    double now() override;
    bool systemIsDark() override;
    std::optional<ClipboardContents> readClipboard() override;

private:
    class Filter;
    std::function<std::unique_ptr<DesktopLookPreference>()> makeLook_;
    std::unique_ptr<DesktopLookPreference> appearance_;
    int next_ = 1;
    std::map<int, std::unique_ptr<Filter>> filters_;
};

}  // namespace moxel
