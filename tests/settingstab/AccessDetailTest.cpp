// The status card's line about access: the next step for each need and state, nothing once
// everything is in place.
#include <gtest/gtest.h>

#include "Permissions/AccessCopy.h"
#include "SettingsTab/AccessDetail.h"

namespace moxel {
namespace {

using Facts = AccessAction::Facts;

// The rows fill Facts by position: the need, the accessibility state, the screen state, then a
// by-hand flag for accessibility and one for the screen. A new field placed before these would
// shift every row, so add it at the end.
TEST(AccessDetail, SaysTheNextStepForEachNeedAndNothingWhenAllIsInPlace) {
    using enum AppAccessState;
    // Taken from AccessCopy, so these rows check which text is chosen and not its wording; the
    // rows with literals pin the wording too.
    const std::string turnOnScreen = AccessCopy::turnOn(PrivacyList::screenRecording);
    const std::string turnOnAccess = AccessCopy::turnOn(PrivacyList::accessibility);
    // Two rows expect this: the keyboardUnavailable state with no need, and the reopenForKeyboard
    // need with both states ready. Either one is enough.
    const std::string keyboard = "Reopen Amber Moxel once so it can connect to your keyboard.";
    struct Case {
        const char* what;
        Facts facts;
        // No value means no line at all. An empty string would not compare equal to it.
        std::optional<std::string> detail;
    };
    // The two refused screen rows set the by-hand flags to opposite values, so reading the
    // accessibility flag for a screen refusal would swap their texts and fail both.
    const Case cases[] = {
        {"all granted, keyboard connected", {std::nullopt, ready, ready}, std::nullopt},
        {"checking", {std::nullopt, checking, ready}, "Checking Accessibility and keyboard access."},
        {"not asked yet", {std::nullopt, needsApproval, ready},
         "Suggestions work only in the scratchpad until you allow Accessibility."},
        {"switched off", {std::nullopt, switchedOff, ready}, turnOnAccess},
        {"keyboard missing, no need", {std::nullopt, keyboardUnavailable, ready}, keyboard},
        {"reopen for the keyboard", {AccessNeed::reopenForKeyboard, ready, ready}, keyboard},
        {"accessibility waiting", {AccessNeed::allowAccessibility, waiting, ready}, turnOnAccess},
        {"refused, by hand", {AccessNeed::allowAccessibility, unavailable, ready, true},
         AccessCopy::statusDetail(unavailable, true)},
        {"refused, not by hand", {AccessNeed::allowAccessibility, unavailable, ready, false},
         AccessCopy::statusDetail(unavailable, false)},
        {"screen checking", {AccessNeed::allowScreenRecording, ready, checking}, std::nullopt},
        {"screen not asked", {AccessNeed::allowScreenRecording, ready, needsApproval}, std::nullopt},
        {"screen switched off", {AccessNeed::allowScreenRecording, ready, switchedOff}, turnOnScreen},
        {"screen waiting", {AccessNeed::allowScreenRecording, ready, waiting}, turnOnScreen},
        {"screen refused, by hand", {AccessNeed::allowScreenRecording, ready, unavailable, false, true},
         "Screen captures need an X11 session: sign in with an Xorg session, then reopen Amber Moxel."},
        {"screen refused", {AccessNeed::allowScreenRecording, ready, unavailable, true, false},
         "Your display isn’t letting this copy record the screen, though it may look allowed. "
         "Allow Again checks it again."},
        {"screen allowed, reopen", {AccessNeed::reopenForScreenRecording, ready, ready},
         "Allowed now. Reopen Amber Moxel to start using it."},
    };
    // EXPECT lets the remaining rows run after a mismatch, and the printed label tells which row
    // failed.
    for (const Case& c : cases) EXPECT_EQ(AccessAction::detail(c.facts), c.detail) << c.what;
}

}  // namespace
}  // namespace moxel
