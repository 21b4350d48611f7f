#include "Keyboard/ShowKeyWords.h"

namespace moxel {

std::optional<ShowKey> ShowKeyCapture::modifiers(ShowKey::Modifiers down) {
    if (!down.empty()) {
        peak = peak | down;
        return std::nullopt;
    }
    std::optional<ShowKey> answer;
    bool shiftAlone = peak == ShowKey::Modifiers::of({ShowKey::Modifier::shift});
    if (!keyed && !peak.empty() && !shiftAlone) answer = ShowKey::ofModifiers(peak);
    peak = {};
    keyed = false;
    return answer;
}

FnUsage FnUsages::fromSetting(const std::optional<long long>& value) {
    if (!value) return FnUsage::unknown;
    switch (*value) {
    case 0: return FnUsage::doNothing;
    case 1: return FnUsage::changeInputSource;
    case 2: return FnUsage::emoji;
    case 3: return FnUsage::dictation;
    default: return FnUsage::unknown;
    }
}

FnUsage FnUsages::read() { return fromSetting(0); }

namespace {

// The Globe key by the name Linux keyboards print on it.
const std::string globeName = "Fn";
const std::string fix = ". In your desktop\u2019s keyboard settings, give " + globeName +
                        " nothing else to do, or choose another key here.";

}  // namespace

bool ShowKeyWords::isGlobeKey() const {
    return !key.isChord() && key.mods == ShowKey::Modifiers::of({ShowKey::Modifier::globe});
}

std::optional<std::string> ShowKeyWords::note() const {
    std::string x = key.display();
    if (key.isChord()) {
        if (!delayed()) return std::nullopt;
        return "Held past the delay, " + x + " is Moxel\u2019s and never reaches the app.";
    }
    if (isGlobeKey()) {
        switch (fnUsage) {
        case FnUsage::doNothing:
            if (globeSeen) return std::nullopt;
            return "Moxel has not seen an " + globeName +
                   " key yet: press yours once to check. Some keyboards have none that your desktop can see, "
                   "and then another key is the one to choose.";
        case FnUsage::changeInputSource:
            return "Your desktop also uses " + globeName + " to change the input source" + fix;
        case FnUsage::emoji:
            return "Your desktop also uses " + globeName + " to show Emoji & Symbols" + fix;
        case FnUsage::dictation:
            return "Your desktop also uses " + globeName + " to start Dictation" + fix;
        case FnUsage::unknown:
            return "Your desktop may also use " + globeName +
                   " to change the input source, show Emoji & Symbols or start Dictation" + fix;
        }
    }
    if (key.mods.count() == 1) return "Moxel only watches " + x + ", so shortcuts that use it keep working.";
    return "Moxel only watches " + x + ", so shortcuts that use these keys keep working.";
}

std::string ShowKeyWords::quickPress() const {
    std::string x = key.display();
    if (key.isChord()) {
        if (delayed()) return "A quick " + x + " still goes to the app.";
        return "Moxel takes " + x + " every time, so the app never gets it.";
    }
    if (!delayed()) return "Lights up as you press " + x + ", and clears the moment another key joins it.";
    if (isGlobeKey()) {
        switch (fnUsage) {
        case FnUsage::unknown: return "A quick press of " + globeName + " still does what your desktop makes it do.";
        case FnUsage::doNothing: return "A quick press of " + globeName + " does nothing, as before.";
        case FnUsage::changeInputSource: return "A quick press still changes the input source.";
        case FnUsage::emoji: return "A quick press still shows Emoji & Symbols.";
        case FnUsage::dictation: return "A quick press still starts Dictation.";
        }
    }
    return "A quick press of " + x + " still does what it did.";
}

bool ShowKeyWords::warns() const {
    return isGlobeKey() && (fnUsage != FnUsage::doNothing || !globeSeen);
}

}  // namespace moxel
