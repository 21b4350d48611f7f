// What the model gives the suggestion road of the field being written in: the settings of a
// request, the records of other applications, the typing rhythm's hold and the key cap beside a
// suggestion.
#include "App/AppModel.h"

#include <cmath>

#include "App/AppModelPrivate.h"
#include "Design/TabHintKeySizing.h"
#include "Pipeline/DirectiveSources.h"
#include "Pipeline/RoadTypes.h"
#include "Screen/Screens.h"
#include "AppRecords/AppRecords.h"
#include "Inference/InferenceCenter.h"
#include "Keyboard/TypingRhythm.h"
#include "Overlay/SuggestionStyle.h"
#include "Settings/AppSettings.h"

namespace moxel {

// Collects the current values into one object, so a later change to a setting does not reach a
// RoadSettings already handed out.
RoadSettings AppModel::roadSettings() const {
    RoadSettings settings;
    settings.paused = paused();
    settings.wordAccept = wordAccept();
    settings.allAccept = allAccept();
    settings.separatePunctuation = separatePunctuation();
    // Apart from paragraph, the enumerator's number is itself the word count; paragraph has no
    // such count and is passed as 0.
    settings.phraseWords = phrase() == SuggestionPhrase::paragraph ? 0 : int(phrase());
    settings.size = suggestionSize();
    // A hint that is switched off is expressed as a huge delay rather than by a separate flag.
    settings.tabHintDelay = tabHint() ? tabHintDelay() : 1e9;
    settings.useClipboardContext = useClipboardContext();
    settings.useNearbyText = useNearbyText();
    settings.templatePrefix = templatePrefix();
    return settings;
}

// Paragraph is matched by name, while the other phrases and the context size are cast by number.
// Those enumerators must keep equal values on both sides, or a setting would silently turn into
// another size.
SuggestionSize AppModel::suggestionSize() const {
    auto phrase = d_->settings_->phrase() == SuggestionPhrase::paragraph ? SuggestionSize::Phrase::paragraph
                                                         : static_cast<SuggestionSize::Phrase>(int(d_->settings_->phrase()));
    return SuggestionSize(phrase, static_cast<SuggestionSize::Context>(int(contextSize())));
}

// The merged directive of the registered sources (the enabled phrasebooks, then extensions).
std::optional<PromptDirective> AppModel::promptDirective(const TextContext& text,
                                                         const std::optional<std::string>& bundleID) const {
    return d_->directives_->directive(text, bundleID);
}

// The callbacks capture `this`, so each asks `live` first and does nothing once the model is gone.
void AppModel::wireAppRecords() {
    std::weak_ptr<bool> alive = d_->alive_;
    auto live = [alive] {
        auto a = alive.lock();
        return a && *a;
    };
    // An application just turned off loses its suggestion at once.
    d_->apps_->onExcluded = [this, live] {
        if (live()) invalidate(false);
    };
    d_->apps_->onForget = [this, live](const std::string& bundleID) {
        if (!live()) return;
        // Forgetting an application also withdraws its cloud permission, before the current
        // suggestion is dropped.
        d_->inference_->allowCloudApp(bundleID, false);
        invalidate(false);
    };
    d_->apps_->onError = [this, live](const std::string& message) {
        if (live()) setErrorMessage(message);
    };
}

// ---- Typing rhythm

std::optional<double> AppModel::displayNotBefore(double started, const std::string& cause) const {
    if (cause != "typed" || !holdsDisplay()) return std::nullopt;
    // `started` is compared exactly, so it must be the very time stored for the last key. A run of
    // one key is not held back. With started 10.0, the same last key, a run of 3 and a hold of
    // 0.2, the result is 10.2.
    if (!d_->rhythm_->lastKey || *d_->rhythm_->lastKey != started || d_->rhythm_->run <= 1) return std::nullopt;
    return started + d_->rhythm_->hold();
}

// ---- The key cap beside a suggestion

std::optional<TabHintKey> AppModel::hintKey(const std::string& label, const QFont& font) {
    // Only the last label and font are remembered, so alternating between two fonts measures the
    // cap again each time.
    if (d_->hintKeys_ && d_->hintKeys_->label == label && d_->hintKeys_->font == font) return d_->hintKeys_->key;
    d_->hintKeys_ = std::make_unique<Private::HintKeys>(Private::HintKeys{label, font, sizeTabHintKey(label, font)});
    return d_->hintKeys_->key;
}

std::optional<TabHintKey> AppModel::hintKeyToLeaveRoomFor(const FieldSnapshot& field, const SuggestionRenderPlan& plan) {
    if (!tabHint()) return std::nullopt;
    if (!plan.clipMaxX || !field.frame) return std::nullopt;
    auto key = hintKey(wordAccept().label, plan.font);
    if (!key) return std::nullopt;
    const Rect& caret = field.caret;
    // The scale is looked up at the middle of the caret's height: a caret from 100 with height 20
    // gives 110.
    double scale = SuggestionStyle::scale({caret.minX(), caret.minY() + caret.height / 2}, *Screens::qt());
    if (!hintFits(*key, field, plan, scale)) return std::nullopt;
    return key;
}

bool AppModel::hintFits(const TabHintKey& key, const FieldSnapshot& field, const SuggestionRenderPlan& plan,
                        double scale) {
    if (!field.frame) return false;
    // Written as a negation so that NaN is replaced too, along with zero and negatives; the scale
    // is a divisor below.
    if (!(scale > 0)) scale = 1;
    const Rect& F = *field.frame;
    const Rect& C = field.caret;
    // Rounds to whole device pixels. At scale 2, a position of 10.3 becomes 20.6, then 21, then
    // 10.5.
    double x = std::round(scale * (plan.x + key.gap)) / scale;
    // Top-left coordinates: the cap's bottom edge lies `lift` above the baseline.
    double bottom = std::round(scale * (plan.baseline - key.lift)) / scale;
    Rect footprint = Rect{x, bottom - key.height, key.width, key.height}.insetBy(-1, -1);
    if (!(F.width > 0) || !(F.height > 0)) return false;
    // The caret may stick out of the frame by at most 1 on each side; beyond that, no room is kept
    // for the cap.
    if (C.minX() < F.minX() - 1 || C.maxX() > F.maxX() + 1 || C.minY() < F.minY() - 1 || C.maxY() > F.maxY() + 1)
        return false;
    // The right side needs a margin of 6, top and bottom 2.5, the left none. In a frame from 0 to
    // 300, the footprint may reach 294.
    return footprint.minX() >= F.minX() && footprint.maxX() <= F.maxX() - 6 && footprint.minY() >= F.minY() + 2.5 &&
           footprint.maxY() <= F.maxY() - 2.5;
}

}  // namespace moxel
