#pragma once
// What typo fixing asks of the application: its conditions (paused, permissions, our own window
// in front, code editors), its checker (the desktop's spelling while the writing checker's options
// fix typos, without the words it accepts), and after a fix the pipeline's next request and the
// field's notes.
// Main thread only.
#include "Typing/TypoCheckNeeds.h"

namespace moxel {

class AppModel;

class AppTypoNeeds final : public TypoConditions, public TypoCheckers, public TypoAfterFix {
public:
    explicit AppTypoNeeds(AppModel& model) : model_(model) {}

    bool paused() override;
    bool mayRun() override;
    bool ownAppInFront() override;
    bool isCodeApp(const std::string& bundle) override;
    bool leavesSpelling(const std::string&) override { return false; }
    std::vector<UTF16Range> commandRanges(const std::string&) override { return {}; }
    bool sessionCurrent(uint64_t) override { return true; }

    std::optional<TypoFindings> check(const std::string& text) override;

    void requestAfterFix() override;
    void forgetTracker() override;
    void enterNotes(const ElementRef& element, pid_t pid) override;
    void note(const std::string& original, const std::string& fixed, const std::string& before) override;
    void timeSaved(int64_t, int64_t, int64_t, int64_t) override {}

private:
    AppModel& model_;
};

}  // namespace moxel
