#include "App/Ports/AppTypoNeeds.h"

#include "App/AppModel.h"
#include "Templates/SlashEntry.h"
#include "Permissions/Permissions.h"
#include "Pipeline/SuggestionPipeline.h"

namespace moxel {

bool AppTypoNeeds::paused() { return model_.paused(); }

bool AppTypoNeeds::mayRun() {
    return model_.permissions().accessibilityGranted() && model_.permissions().keyboardReady();
}

bool AppTypoNeeds::ownAppInFront() { return model_.frontmostIsSelf(); }

bool AppTypoNeeds::isCodeApp(const std::string& bundle) { return SlashMenu::isCodeApp(bundle); }

void AppTypoNeeds::requestAfterFix() {
    model_.pipeline().requestExternal(std::nullopt, 0.03, std::nullopt, "after-fix");
}

void AppTypoNeeds::forgetTracker() { model_.pipeline().forgetTracker(); }

void AppTypoNeeds::enterNotes(const ElementRef& element, pid_t pid) { model_.fieldNotes().enter(element, pid); }

void AppTypoNeeds::note(const std::string& original, const std::string& fixed, const std::string& before) {
    model_.fieldNotes().note(original, fixed, before);
}

}  // namespace moxel
