#pragma once
// Typing the take-back of a typo fix once the Backspace that asked for it is up. On X11 the
// user's Backspace is still down while the tap decides on it; Backspaces posted meanwhile
// merge with it and one is lost. So the take-back waits for that key's release (the tap's
// key-up hook), or at most `longestWait` seconds. Main thread only.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <sys/types.h>

#include "Keys/KeyCodes.h"
#include "Scheduling/DelayedWork.h"

namespace moxel {

class TakeBackTyping {
public:
    // Deletes `deleting` characters before the caret and types the text into the process.
    using TypeNow = std::function<bool(std::string_view text, int64_t deleting, pid_t pid)>;
    // Whether it would be typed now (asked as the Backspace goes down).
    using MayType = TypeNow;

    static constexpr double longestWait = 0.5;

    // Without `mayType` every take-back is taken.
    TakeBackTyping(TypeNow typeNow, std::shared_ptr<DelayedWork> timers, MayType mayType = nullptr);
    ~TakeBackTyping();

    // The typo fixer's `typeNow`: keeps the typing for the key's release; true when it can be
    // typed, false when `mayType` refuses (a take-back still waiting is typed first).
    bool type(std::string_view text, int64_t deleting, pid_t pid);
    // The tap's key-up hook: the Backspace's release types what waits.
    void released(uint16_t keyCode);
    bool waiting() const { return pending_ != nullptr; }

private:
    void flush();

    TypeNow typeNow_;
    MayType mayType_;
    std::shared_ptr<DelayedWork> timers_;
    std::function<void()> pending_;
    std::shared_ptr<DelayedWork::Item> deadline_;
};

}  // namespace moxel
