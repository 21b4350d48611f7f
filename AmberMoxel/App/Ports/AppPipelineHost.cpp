#include "App/Ports/AppPipelineHost.h"

#include "App/AppModel.h"
#include "Platform/Log.h"

namespace moxel {

RoadSettings AppPipelineHost::settings() { return model_.roadSettings(); }

bool AppPipelineHost::mayRun() {
    return model_.permissions_->accessibilityGranted() && model_.permissions_->keyboardReady();
}

bool AppPipelineHost::accessibilityGranted() { return model_.permissions_->accessibilityGranted(); }

void AppPipelineHost::wake(std::optional<double> seconds) { model_.armWake(seconds); }

std::optional<double> AppPipelineHost::displayNotBefore(double started, const std::string& cause) {
    return model_.displayNotBefore(started, cause);
}

void AppPipelineHost::worked(const std::string& bundleID, bool onScreen) {
    if (!bundleID.empty()) model_.apps_->worked(bundleID, onScreen);
}

bool AppPipelineHost::excluded(const std::string& bundleID) { return model_.apps_->excluded().count(bundleID) > 0; }

std::optional<ClipboardContents> AppPipelineHost::readClipboard() {
    return model_.desktop_->readClipboard();
}

std::optional<PromptDirective> AppPipelineHost::directive(const TextContext& text,
                                                          const std::optional<std::string>& bundleID) {
    return model_.promptDirective(text, bundleID);
}

bool AppPipelineHost::fixTypos(const FieldSnapshot& field, uint64_t revision) {
    return model_.typoChecks_->fixTypos(field, revision);
}

// The latency recorder keeps the application's records; the road's own end words are for
// diagnostics only.
void AppPipelineHost::recordEnded(uint64_t, bool, const std::string&, const std::string&) {}

// The caret menus, the selection menu and the fill card close with the suggestion; the key tap
// grabs what is left to take.
void AppPipelineHost::invalidated(bool keepSlashMenu) {
    const auto& ports = model_.ports_;
    if (ports.menus && !keepSlashMenu) ports.menus->close(true, true);
    if (ports.cards) {
        ports.cards->closeSelectionMenu();
        ports.cards->closeFillCard();
    }
    model_.refreshClaimsSoon();
}

void AppPipelineHost::statsPublished() { emit model_.statsChanged(); }

void AppPipelineHost::practiceKey(double uptime) { model_.rhythm_.key(uptime); }

void AppPipelineHost::noteWriting(const std::string& before, const std::string& after) {
    model_.noteWriting(before, after);
}

void AppPipelineHost::showWrite() { model_.show(Destination{MainTab::write, {}, {}, {}}); }

void AppFocusSteps::focusStep(FocusStep step) {
    switch (step) {
    case FocusStep::typosMoved: model_.typos_->moved(); break;
    case FocusStep::refreshActivity: model_.refreshActivity(); break;
    case FocusStep::hideMarks:
        if (model_.ports_.marks) model_.ports_.marks->hideMarks();
        break;
    case FocusStep::discoverActiveApp: model_.discoverActiveApp(); break;
    default: break;
    }
}

}  // namespace moxel
