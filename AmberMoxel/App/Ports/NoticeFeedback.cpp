#include "App/Ports/NoticeFeedback.h"

#include "App/AppModel.h"
#include "Mascot/WritingMoxel.h"
#include "Platform/Graphemes.h"
#include "TimeBack/TimeBackRecorder.h"
#include "Suggestion/GuessTip.h"

namespace moxel {

void NoticeFeedback::notice(const std::string& title, const std::string& message) {
    NoticeCenter& notices = notices_;
    notices.deliver({ExtensionNotice{title, message, warningSymbol, 0, std::nullopt, std::nullopt}}, notices.now(), true);
}

void NoticeFeedback::modelNotice(const std::string& title, const std::string& message) {
    notices_.post(title, message, warningSymbol, NoticeCenter::Action::openModels);
}

// A taken suggestion is the practice editor's own: its mascot reacts, not the tray's.
void NoticeFeedback::react(MoxelReaction reaction) {
    if (reaction == MoxelReaction::tookWord || reaction == MoxelReaction::tookAll)
        return model_.writingMoxel().took(reaction == MoxelReaction::tookAll);
    notices_.react(reaction);
}

// A busy notice (work under way) is not replaced by a failure.
void NoticeFeedback::actionNotice(const std::string& text) {
    const auto& shown = model_.actionNotice();
    if (shown && shown->busy) return;
    model_.showActionFailure(text);
}

void NoticeFeedback::accepted() {
    guessTip_.accepted();
    model_.ownKeysLanded();
}

// One accept key typed them; they replaced nothing and nothing of the writer's stands behind.
void NoticeFeedback::suggestionTyped(const std::string& words) {
    if (TimeBackRecorder* recorder = model_.timeBack())
        recorder->inserted(TimeBack::Source::suggestion, static_cast<int64_t>(graphemes::count(words)), 1, 0, 0);
}

}  // namespace moxel
