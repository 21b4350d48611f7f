/*
 * Passes typo fixing's questions and follow-ups on to the app model and its services at the moment
 * of each call, keeping no answers between calls. The spelling check is the one step that goes to
 * a worker: it takes what it needs out of the model first, runs on `checks_`, and its findings go
 * to `done`.
 */
#include "App/Ports/AppTypoNeeds.h"

#include "App/AppModel.h"
#include "AppRecords/AppRecords.h"
#include "Extensions/SlashText.h"
#include "TimeBack/TimeBackRecorder.h"
#include "ExtensionStore/ExtensionServices.h"
#include "ExtensionStore/ExtensionStore.h"
#include "Platform/Platform.h"
#include "Platform/TextAnalysis.h"
#include "Typing/FieldNotes.h"
#include "Typing/TypoChecks.h"
#include "Typing/WritingChoice.h"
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

// An application seen marking its own spelling keeps its own checker.
bool AppTypoNeeds::leavesSpelling(const std::string& bundle) { return model_.apps().leavesSpelling(bundle); }

// Slash commands written in the text, with the writer's template prefix: their words are not typos.
std::vector<UTF16Range> AppTypoNeeds::commandRanges(const std::string& text) {
    return SlashCommand::latentRanges(text, model_.templatePrefix());
}

// The suggestion session still has the revision the field was read for, is not dismissed and
// is within its deadline.
bool AppTypoNeeds::sessionCurrent(uint64_t revision) {
    // A clock reading exactly at the deadline still passes: started at 10 with a deadline of 2, a
    // reading of 12 is current and 12.1 is not.
    const SuggestionSession& session = model_.pipeline().session();
    return session.revision == revision && !session.dismissed &&
           model_.pipeline().readClock() - session.startedAt <= session.deadline;
}

void AppTypoNeeds::timeSaved(int64_t characters, int64_t keys, int64_t replacing, int64_t after) {
    // The recorder is asked for anew each time; an empty function or a null recorder drops the
    // count.
    if (TimeBackRecorder* recorder = timeBack_ ? timeBack_() : nullptr)
        recorder->inserted(TimeBack::Source::typo, characters, keys, replacing, after);
}

void AppTypoNeeds::check(const std::string& text, std::function<void(std::optional<TypoFindings>)> done) {
    WritingChoice choice = WritingChoice::of(model_.extensions().store());
    // This exit and the next call `done` before `check` returns, so the caller must be ready for
    // an answer inside its own call. They give nullopt, not an empty list of findings.
    if (!choice.fix) return done(std::nullopt);
    auto check = TypoChecks::spellingCheck(Platform::spelling());
    if (!check) return done(std::nullopt);
    checks_.ask<std::optional<TypoFindings>>(
        [choice = std::move(choice), check = std::move(check), text] {
            auto found = check(text);
            if (found && !choice.accepted.empty()) {
                std::erase_if(found->findings, [&](const TypoFinding& f) {
                    // A finding whose range cannot be placed in the text is kept; only accepted
                    // words are dropped.
                    auto range = textRange(text, f.range);
                    return range && choice.accepts(range->of(text));
                });
            }
            return found;
        },
        std::move(done));
}

void AppTypoNeeds::requestAfterFix() {
    model_.pipeline().requestExternal(std::nullopt, 0.03, std::nullopt, "after-fix");
}

void AppTypoNeeds::forgetTracker() { model_.pipeline().forgetTracker(); }

void AppTypoNeeds::enterNotes(const ElementRef& element, pid_t pid) { model_.fieldNotes().enter(element, pid); }

void AppTypoNeeds::note(const std::string& original, const std::string& fixed, const std::string& before) {
    model_.fieldNotes().note(original, fixed, before);
}

}  // namespace moxel
