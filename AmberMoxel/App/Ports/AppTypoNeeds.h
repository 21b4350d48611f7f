#pragma once
// What typo fixing asks of the application: its conditions (paused, permissions, our own window
// in front, code editors), its checker (the desktop's spelling while the writing checker's options
// fix typos, without the words it accepts), and after a fix the pipeline's next request and the
// field's notes.
// Main thread only.
#include <functional>
#include <memory>

#include "Typing/CheckWorker.h"
#include "Typing/TypoCheckNeeds.h"

namespace moxel {

class AppModel;
class MainQueue;
class TimeBackRecorder;

class AppTypoNeeds final : public TypoConditions, public TypoCheckers, public TypoAfterFix {
public:
    // `timeBack`: the time-saved recorder of the moment (none: nothing is counted); the checker's
    // answers come back through `main` (null: the event loop's queue).
    AppTypoNeeds(AppModel& model, std::function<TimeBackRecorder*()> timeBack, std::shared_ptr<MainQueue> main = nullptr)
        : model_(model), timeBack_(std::move(timeBack)), checks_(std::move(main), "typo check") {}

    bool paused() override;
    bool mayRun() override;
    bool ownAppInFront() override;
    bool isCodeApp(const std::string& bundle) override;
    bool leavesSpelling(const std::string& bundle) override;
    std::vector<UTF16Range> commandRanges(const std::string& text) override;
    bool sessionCurrent(uint64_t revision) override;

    // The desktop's spelling, asked on a worker of its own.
    void check(const std::string& text, std::function<void(std::optional<TypoFindings>)> done) override;

    void requestAfterFix() override;
    void forgetTracker() override;
    void enterNotes(const ElementRef& element, pid_t pid) override;
    void note(const std::string& original, const std::string& fixed, const std::string& before) override;
    void timeSaved(int64_t characters, int64_t keys, int64_t replacing, int64_t after) override;

private:
    AppModel& model_;
    std::function<TimeBackRecorder*()> timeBack_;
    CheckWorker checks_;
};

}  // namespace moxel
