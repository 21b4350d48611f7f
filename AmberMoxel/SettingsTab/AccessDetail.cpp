/*
 * Chooses the next-step sentence from the pending need first, and from the general state when
 * nothing is needed. The Permissions overload only copies the current values into Facts, so the
 * choice itself rests on plain values.
 */
#include "SettingsTab/AccessDetail.h"

#include "Permissions/AccessCopy.h"
#include "Permissions/Permissions.h"

namespace moxel::AccessAction {

std::optional<std::string> detail(const Facts& f) {
    if (!f.need) return AccessCopy::statusDetail(f.state, false);
    switch (*f.need) {
    case AccessNeed::allowAccessibility: return AccessCopy::statusDetail(f.state, f.accessibilityByHand);
    case AccessNeed::reopenForKeyboard: return "Reopen Amber Moxel once so it can connect to your keyboard.";
    case AccessNeed::allowScreenRecording:
        // The need alone isn't enough here: waiting or switched off points to the privacy list,
        // while unavailable splits on whether access is given by hand.
        switch (f.screenRecordingState) {
        case AppAccessState::waiting:
        case AppAccessState::switchedOff: return AccessCopy::turnOn(PrivacyList::screenRecording);
        case AppAccessState::unavailable:
            if (f.screenRecordingByHand)
                return "Screen captures need an X11 session: sign in with an Xorg session, then reopen Amber Moxel.";
            return "Your display isn’t letting this copy record the screen, though it may look allowed. "
                   "Allow Again checks it again.";
        // Other states, such as the initial checking, give no sentence.
        default: return std::nullopt;
        }
    case AccessNeed::reopenForScreenRecording: return "Allowed now. Reopen Amber Moxel to start using it.";
    }
    return std::nullopt;
}

std::optional<std::string> detail(const Permissions& p) {
    return detail(Facts{p.need(), p.state(), p.screenRecordingState(), p.accessibilityByHand(),
                        p.screenRecordingByHand()});
}

}  // namespace moxel::AccessAction
