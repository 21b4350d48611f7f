#pragma once
// What the road tells the user, through the notice center: its notices are delivered as due
// now (a card or a system notification, by the user's channel), a taken suggestion goes to the
// practice editor's mascot and every other reaction to the notice center with its cool-down, a
// failure in an own editor becomes the action notice beside its caret, the first confirmed
// acceptance retires the guess tip, and words typed into another application count as time saved.
#include "Pipeline/FeedbackPort.h"

namespace moxel {

class AppModel;
class GuessTip;
class NoticeCenter;

class NoticeFeedback final : public FeedbackPort {
public:
    // The action notice is the model's own.
    NoticeFeedback(AppModel& model, NoticeCenter& notices, GuessTip& guessTip)
        : model_(model), notices_(notices), guessTip_(guessTip) {}

    static constexpr const char* warningSymbol = "exclamationmark.triangle";

    void notice(const std::string& title, const std::string& message) override;
    void modelNotice(const std::string& title, const std::string& message) override;
    void react(MoxelReaction reaction) override;
    void actionNotice(const std::string& text) override;
    void accepted() override;
    void suggestionTyped(const std::string& words) override;

private:
    AppModel& model_;
    NoticeCenter& notices_;
    GuessTip& guessTip_;
};

}  // namespace moxel
