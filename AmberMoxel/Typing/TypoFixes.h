#pragma once
// The memory of typo fixing in other applications' fields: the burst typed since the caret
// last moved, where the typing run starts, the last fix typed and its take-back by Backspace,
// confirmation that the field shows a fix, and the rest check 0.3 s after the last input.
// It plans and types nothing itself. Main thread only.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <sys/types.h>
#include <vector>

#include "Accessibility/FieldSnapshot.h"
#include "Platform/Clock.h"
#include "Scheduling/DelayedWork.h"
#include "Typing/TypingBurst.h"

namespace moxel {

class TypoFixes {
public:
    struct Last {
        pid_t pid = 0;
        std::string bundle;
        std::string appName;
        TypoFix fix;
        std::string before;  // up to 24 characters before the fixed text
        double at = 0;
        int64_t inputs = 0;
        bool confirmed = false;
        int odd = 0;
        bool operator==(const Last&) const = default;
    };
    struct Pass {
        int64_t epoch = 0;
        int64_t inputs = 0;
        bool operator==(const Pass&) const = default;
    };
    enum class Shown { fixShown, inFlight, different };
    struct ToMark {
        pid_t pid = 0;
        TypoFix fix;
        double at = 0;
        bool operator==(const ToMark&) const = default;
    };
    // What the fixer needs of the accessibility reader.
    class Writer {
    public:
        virtual ~Writer() = default;
        // The process in front, if known.
        virtual std::optional<pid_t> frontPID() = 0;
        // Deletes `deleting` characters, then types the text into the process; false when
        // nothing was posted.
        virtual bool typeNow(std::string_view text, int64_t deleting, pid_t pid) = 0;
    };

    static constexpr double restDelay = 0.3;
    static constexpr double unconfirmedWindow = 0.4;
    static constexpr double confirmedWindow = 6;
    static constexpr double settleAfterKey = 0.5;
    static constexpr double lagLimit = 3;
    static constexpr std::size_t beforeLimit = 24;

    // `writer`: required (std::invalid_argument when none); `timers`: where the rest check is
    // scheduled (default: the event loop); `clock`: the key clock (default: uptime); `inputs`:
    // the session's input count (default: SessionInputs::count).
    explicit TypoFixes(std::shared_ptr<Writer> writer, std::shared_ptr<DelayedWork> timers = nullptr,
                       std::shared_ptr<Clock> clock = nullptr, std::function<int64_t()> inputs = {});

    void typed(std::string_view text);
    void newline();
    void moved();
    bool takeBackspace();
    // A Backspace the application already has: the field no longer holds the fix as it was
    // typed, so it is not put back.
    void backspacePassedOn() { last.reset(); }
    bool isTakingFix() const;
    bool isSettling() const;
    std::optional<int64_t> runStart(std::string_view text);
    void checked(bool complete, bool whole);
    void gaveUp(const Pass& pass);
    void fixed(const TypoFix& fix, const FieldSnapshot& snapshot, bool whole);
    void fixedInPlace(std::vector<TypoFix::Word> words, int64_t from);
    void confirm(pid_t pid, std::string_view prefix);
    static Shown shown(std::string_view text, const Last& last);

    // The state at the start of a check pass, and whether it still holds.
    Pass pass() const { return {epoch, inputs()}; }
    bool isValid(const Pass& pass) const { return !isClaimed && pass.epoch == epoch && pass.inputs == inputs(); }

    // Callbacks, set once by the app model.
    std::function<void()> onLeave;
    std::function<void(const TypoFix&)> onPutBack;
    std::function<void()> onRest;
    std::function<void(const std::string&)> onStandBack;

    // State the app model reads (and, for epoch, isClaimed and toMark, changes).
    TypingBurst burst;
    std::optional<Last> last;
    std::optional<Last> arriving;
    std::map<std::string, int> putBacks;
    std::set<std::string> declined;
    std::optional<ToMark> toMark;
    // The session's input count, and the key clock in seconds.
    int64_t inputs() const { return inputs_(); }
    double now() const;
    int64_t epoch = 0;
    double lastKey = -0.5;
    std::optional<std::string> checkedText;
    int attempts = 0;
    bool lagging = false;
    double fixingUntil = 0;
    double hostSettling = 0.12;
    std::set<std::string> standingBack;
    bool isClaimed = false;

    bool restPending() const { return restWork_ != nullptr; }
    // Fires `onRest` 0.3 s from now (when the run holds an unexamined word end), replacing
    // any rest check pending.
    void scheduleRest();

private:
    void rest();

    std::shared_ptr<Writer> writer_;
    std::shared_ptr<DelayedWork> timers_;
    std::shared_ptr<Clock> clock_;
    std::function<int64_t()> inputs_;
    std::shared_ptr<DelayedWork::Item> restWork_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace moxel
