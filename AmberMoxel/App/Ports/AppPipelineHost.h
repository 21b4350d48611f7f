#pragma once
// The application's sides of the road: the settings of the moment and the permissions, the
// wake-up timer and the typing rhythm's hold, the clipboard and the writing directive of a
// prompt, the application records, typo fixing, the close of the caret menus and cards on
// invalidation, and the application's own editors. Also its part in a focus change.
#include <functional>
#include <memory>

#include "Pipeline/FocusSteps.h"
#include "Pipeline/PipelineHost.h"

namespace moxel {

class AppDesktop;
class AppModel;
class AppRecords;
class KeyClaimsRefresh;
class Permissions;
struct RoadPorts;
struct TypingRhythm;
class TypoChecks;
class TypoFixes;

// The settings through the model's public getters; may-run through the permissions.
class AppRoadGate final : public RoadGate {
public:
    AppRoadGate(const AppModel& model, Permissions& permissions) : model_(model), permissions_(permissions) {}
    RoadSettings settings() override;
    bool mayRun() override;
    bool accessibilityGranted() override;

private:
    const AppModel& model_;
    Permissions& permissions_;
};

// The model's wake-up timer and the typing rhythm it shares with the key tap's inputs.
class AppRoadTiming final : public RoadTiming {
public:
    AppRoadTiming(AppModel& model, std::shared_ptr<TypingRhythm> rhythm) : model_(model), rhythm_(std::move(rhythm)) {}
    void wake(std::optional<double> seconds) override;
    std::optional<double> displayNotBefore(double started, const std::string& cause) override;
    void practiceKey(double uptime) override;

private:
    AppModel& model_;
    std::shared_ptr<TypingRhythm> rhythm_;
};

// The desktop's clipboard, the packages' writing directive and the writing language.
class AppPromptSources final : public PromptSources {
public:
    AppPromptSources(AppModel& model, AppDesktop& desktop) : model_(model), desktop_(desktop) {}
    std::optional<ClipboardContents> readClipboard() override;
    std::optional<PromptDirective> directive(const TextContext& text, const std::optional<std::string>& bundleID) override;
    void noteWriting(const std::string& before, const std::string& after) override;

private:
    AppModel& model_;
    AppDesktop& desktop_;
};

// The application records; the statistics the settings show are announced by the model.
class AppRoadRecords final : public RoadRecords {
public:
    AppRoadRecords(AppModel& model, AppRecords& apps) : model_(model), apps_(apps) {}
    void worked(const std::string& bundleID, bool onScreen) override;
    bool excluded(const std::string& bundleID) override;
    void recordEnded(uint64_t number, bool kept, const std::string& cause, const std::string& outcome) override;
    void statsPublished() override;

private:
    AppModel& model_;
    AppRecords& apps_;
};

// Typo fixing, the caret menus and cards of the road's ports, the key tap's claims and the
// main window.
class AppRoadApplication final : public RoadApplication {
public:
    AppRoadApplication(AppModel& model, TypoChecks& typos, const RoadPorts& ports,
                       std::shared_ptr<KeyClaimsRefresh> claims)
        : model_(model), typos_(typos), ports_(ports), claims_(std::move(claims)) {}
    bool fixTypos(const FieldSnapshot& field, uint64_t revision) override;
    void checkTypos(const FieldSnapshot& field, uint64_t revision, std::function<void(bool)> done) override;
    void invalidated(bool keepSlashMenu) override;
    void acceptKeysChanged() override;
    void showWrite() override;
    // Also done at every invalidation (the own editors' line commands end), set by the
    // composition root once that feature is built.
    void alsoInvalidated(std::function<void()> work) { alsoInvalidated_ = std::move(work); }

private:
    AppModel& model_;
    TypoChecks& typos_;
    const RoadPorts& ports_;
    std::shared_ptr<KeyClaimsRefresh> claims_;
    std::function<void()> alsoInvalidated_;
};

// The app model's own part in a focus change: the system activity, the marks and the
// application in front.
class AppFocusSteps final : public FocusListener {
public:
    AppFocusSteps(AppModel& model, TypoFixes& typos, const RoadPorts& ports)
        : model_(model), typos_(typos), ports_(ports) {}
    void focusStep(FocusStep step) override;

private:
    AppModel& model_;
    TypoFixes& typos_;
    const RoadPorts& ports_;
};

}  // namespace moxel
