#include "Permissions/AccessCopy.h"

namespace moxel::AccessCopy {

namespace {
const std::string nbsp = "\u00A0";
}

const std::string& screenRecordingList() {
    static const std::string name = "screen reading";
    return name;
}

std::string place(const std::vector<std::string>& components) {
    std::string out;
    for (size_t i = 0; i < components.size(); ++i) {
        if (i > 0) out += nbsp + "\u2192 ";
        for (char c : components[i]) {
            if (c == ' ') out += nbsp;
            else out += c;
        }
    }
    return out;
}

std::string turnOn(PrivacyList list) {
    if (list == PrivacyList::accessibility)
        return "Turn on assistive technologies for this session in " + place({"Settings", "Accessibility"}) + ".";
    return "Sign in to an X11 session (Xorg) so Amber Moxel can read the screen.";
}

std::optional<std::string> statusDetail(AppAccessState state, bool byHand) {
    switch (state) {
    case AppAccessState::checking: return "Checking Accessibility and keyboard access.";
    case AppAccessState::needsApproval:
        return "Suggestions work only in the scratchpad until you allow Accessibility.";
    case AppAccessState::waiting:
    case AppAccessState::switchedOff: return turnOn(PrivacyList::accessibility);
    case AppAccessState::unavailable:
        if (byHand)
            return "If it still won’t switch on, your session has no accessibility bus: install at-spi2-core, "
                   "press Open Settings, turn on assistive technologies, then sign in again.";
        return "Your desktop isn’t letting this copy in, though accessibility may look switched on. "
               "Allow Again switches it off and on for this session.";
    case AppAccessState::keyboardUnavailable: return "Reopen Amber Moxel once so it can connect to your keyboard.";
    case AppAccessState::ready: return std::nullopt;
    }
    return std::nullopt;
}

std::string openPaneFailed(PrivacyList list) {
    if (list == PrivacyList::accessibility)
        return "Open Settings → Accessibility, then turn on assistive technologies.";
    return "Sign in to an X11 session (Xorg), then reopen Amber Moxel.";
}

std::string openByHand(PrivacyList list) {
    if (list == PrivacyList::accessibility) return "Open Settings → Accessibility.";
    return "Sign in to an X11 session (Xorg) to allow " + screenRecordingList() + ".";
}

}  // namespace moxel::AccessCopy
