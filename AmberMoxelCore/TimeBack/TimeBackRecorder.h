#pragma once
// The keeper of the time-saved estimate: it hears every key the writer types and every text
// inserted for them, judges ledger entries once their ten seconds are over into the current
// month's tally, and keeps the last 24 months ("timeBack") and the measured typing speed
// ("timeBackTyping") in the settings store. Main thread only; the owner's timer wakes it when
// the next entry is due.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Fill/Calendar.h"
#include "Settings/CoreSettingsTable.h"
#include "TimeBack/TimeBack.h"

namespace moxel {

class TimeBackRecorder {
public:
    // Runs `work` after `seconds` on the main thread; the answer cancels it.
    using After = std::function<std::function<void()>(double seconds, std::function<void()> work)>;
    struct Dependencies {
        std::shared_ptr<Preferences> preferences;
        std::function<double()> now;               // seconds on the key times' clock (stops in sleep)
        After after;
        std::function<Date()> today;               // the wall clock; the system's when empty
        std::function<std::string()> timeZone;     // the current zone; UTC when empty
    };

    static constexpr const char* monthsKey = CoreSettingKeys::timeBackMonthsKey;
    static constexpr const char* speedKey = CoreSettingKeys::timeBackTypingKey;
    static constexpr std::size_t monthsKept = 24;
    static constexpr double wakeMargin = 0.05;

    explicit TimeBackRecorder(Dependencies dependencies);
    ~TimeBackRecorder();
    TimeBackRecorder(const TimeBackRecorder&) = delete;
    TimeBackRecorder& operator=(const TimeBackRecorder&) = delete;

    // One key typed at `at`; U+0008 is a deletion.
    void typed(const std::string& text, double at);
    void inserted(TimeBack::Source source, int64_t characters, int64_t keys, int64_t replacing, int64_t after);
    void moved();
    void undone();
    void pause();
    void flush();
    // Reached directly by the app model.
    void deleted(int64_t count) { ledger_.deleted(count); }
    void fixPutBack() { ledger_.fixPutBack(); }

    const TimeBackLedger& ledger() const { return ledger_; }
    const TypingSpeed& speed() const { return speed_; }

private:
    void count(const std::vector<TimeBackLedger::Entry>& entries);
    void schedule();
    void pauseSpeed();
    void saveSpeed();

    Dependencies d_;
    TimeBackLedger ledger_;
    TypingSpeed speed_;
    std::function<void()> waiting_;
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

}  // namespace moxel
