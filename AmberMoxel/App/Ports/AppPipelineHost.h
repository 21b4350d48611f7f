#pragma once
// The app model as the road's host: its settings of the moment, the permissions, the wake-up
// timer, the typing rhythm's hold, the application records, the clipboard and the writing
// directive of a prompt, typo fixing, the end of the records, the close of the caret menus and
// cards on invalidation, and the application's own editors.
#include "Pipeline/FocusSteps.h"
#include "Pipeline/PipelineHost.h"

namespace moxel {

class AppModel;

class AppPipelineHost final : public PipelineHost {
public:
    explicit AppPipelineHost(AppModel& model) : model_(model) {}

    RoadSettings settings() override;
    bool mayRun() override;
    bool accessibilityGranted() override;
    void wake(std::optional<double> seconds) override;
    std::optional<double> displayNotBefore(double started, const std::string& cause) override;
    void worked(const std::string& bundleID, bool onScreen) override;
    bool excluded(const std::string& bundleID) override;
    std::optional<ClipboardContents> readClipboard() override;
    std::optional<PromptDirective> directive(const TextContext& text, const std::optional<std::string>& bundleID) override;
    bool fixTypos(const FieldSnapshot& field, uint64_t revision) override;
    void recordEnded(uint64_t number, bool kept, const std::string& cause, const std::string& outcome) override;
    void invalidated(bool keepSlashMenu) override;
    void statsPublished() override;
    void practiceKey(double uptime) override;
    void noteWriting(const std::string& before, const std::string& after) override;
    void showWrite() override;

private:
    AppModel& model_;
};

// The app model's own part in a focus change: the system activity, the marks and the
// application in front.
class AppFocusSteps final : public FocusListener {
public:
    explicit AppFocusSteps(AppModel& model) : model_(model) {}
    void focusStep(FocusStep step) override;

private:
    AppModel& model_;
};

}  // namespace moxel
