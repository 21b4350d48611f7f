#include "App/Ports/AppPipelineHost.h"

#include "App/AppDesktop.h"
#include "App/AppModel.h"
#include "App/KeyClaimsRefresh.h"
#include "Permissions/Permissions.h"
#include "Pipeline/FeaturePorts.h"
#include "Pipeline/RoadPorts.h"
#include "TimeBack/TimeBackRecorder.h"
#include "AppRecords/AppRecords.h"
#include "Keyboard/TypingRhythm.h"
#include "Typing/TypoChecks.h"
#include "Typing/TypoFixes.h"

namespace moxel {

RoadSettings AppRoadGate::settings() { return model_.roadSettings(); }

bool AppRoadGate::mayRun() { return permissions_.accessibilityGranted() && permissions_.keyboardReady(); }

bool AppRoadGate::accessibilityGranted() { return permissions_.accessibilityGranted(); }

void AppRoadTiming::wake(std::optional<double> seconds) { model_.armWake(seconds); }

std::optional<double> AppRoadTiming::displayNotBefore(double started, const std::string& cause) {
    return model_.displayNotBefore(started, cause);
}

void AppRoadTiming::practiceKey(double uptime) { rhythm_->key(uptime); }

std::optional<ClipboardContents> AppPromptSources::readClipboard() { return desktop_.readClipboard(); }

std::optional<PromptDirective> AppPromptSources::directive(const TextContext& text,
                                                           const std::optional<std::string>& bundleID) {
    return model_.promptDirective(text, bundleID);
}

void AppPromptSources::noteWriting(const std::string& before, const std::string& after) {
    model_.noteWriting(before, after);
}

void AppRoadRecords::worked(const std::string& bundleID, bool onScreen) {
    if (!bundleID.empty()) apps_.worked(bundleID, onScreen);
}

bool AppRoadRecords::excluded(const std::string& bundleID) { return apps_.excluded().count(bundleID) > 0; }

// The latency recorder keeps the application's records; the road's own end words are for
// diagnostics only.
void AppRoadRecords::recordEnded(uint64_t, bool, const std::string&, const std::string&) {}

void AppRoadRecords::statsPublished() { emit model_.statsChanged(); }

bool AppRoadApplication::fixTypos(const FieldSnapshot& field, uint64_t revision) {
    return typos_.fixTypos(field, revision);
}

// The desktop's checker answers on a worker, often after the read has gone on.
void AppRoadApplication::checkTypos(const FieldSnapshot& field, uint64_t revision, std::function<void(bool)> done) {
    typos_.check(field, revision, false, std::move(done));
}

// The caret menus, the selection menu and the fill card close with the suggestion; the key tap
// grabs what is left to take.
void AppRoadApplication::invalidated(bool keepSlashMenu) {
    if (ports_.menus && !keepSlashMenu) ports_.menus->close(true, true);
    if (ports_.cards) {
        ports_.cards->closeSelectionMenu();
        ports_.cards->closeFillCard();
    }
    claims_->soon();
    if (alsoInvalidated_) alsoInvalidated_();
}

// Claimed now rather than after the current main-queue work: what follows in this turn draws
// the card or label that invites the key.
void AppRoadApplication::acceptKeysChanged() { claims_->now(); }

void AppRoadApplication::showWrite() { model_.show(Destination{MainTab::write, {}, {}, {}}); }

void AppFocusSteps::focusStep(FocusStep step) {
    switch (step) {
    case FocusStep::typosMoved: typos_.moved(); break;
    // Edits in the new place are not made behind the last insertion.
    case FocusStep::caretMoved:
        if (TimeBackRecorder* recorder = model_.timeBack()) recorder->moved();
        break;
    case FocusStep::refreshActivity: model_.refreshActivity(); break;
    case FocusStep::hideMarks:
        if (ports_.marks) ports_.marks->hideMarks();
        break;
    case FocusStep::discoverActiveApp: model_.discoverActiveApp(); break;
    default: break;
    }
}

}  // namespace moxel
