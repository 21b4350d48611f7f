// The pipeline's services that follow the field being written in: the records of other
// applications, the typing rhythm's hold, the key cap beside a suggestion, the text on screen
// around a field and the warm-up of the built-in model.
#include "App/AppModel.h"

#include <cmath>

#include "Accessibility/AccessibilityReader.h"
#include "Accessibility/EditorAccessibility.h"
#include "Accessibility/NearbyText.h"
#include "Completion/CompletionPrompt.h"
#include "Design/TabHintKeySizing.h"
#include "Platform/Log.h"
#include "Screen/Screens.h"

namespace moxel {

void AppModel::fillFieldServices(SuggestionPipeline::Services& s) {
    s.excluded = [this](const std::string& bundleID) { return apps_->excluded().count(bundleID) > 0; };
    s.worked = [this](const std::string& bundleID, bool onScreen) {
        if (!bundleID.empty()) apps_->worked(bundleID, onScreen);
    };
    s.displayNotBefore = [this](double started, const std::string& cause) { return displayNotBefore(started, cause); };
    s.practiceKey = [this](double uptime) { rhythm_.key(uptime); };
    s.hintKey = [this](const FieldSnapshot& field, const SuggestionRenderPlan& plan) {
        return hintKeyToLeaveRoomFor(field, plan);
    };

    // The walk through the host's accessibility tree blocks: it runs on the reader's queue, on
    // the accessibility thread, and answers on the main thread.
    s.readNearby = [this](const FieldSnapshot& field,
                          std::function<void(std::string)> done) -> SuggestionPipeline::Cancel {
        auto wanted = std::make_shared<std::atomic<bool>>(true);
        std::weak_ptr<AccessibilityReader> weak = reader_;
        auto clock = clock_;
        reader_->onQueue<std::string>(
            [weak, field, clock, wanted]() -> std::string {
                auto reader = weak.lock();
                if (!reader || !*wanted || !reader->platform()) return {};
                auto access = reader->sharedAccess();
                if (!access) return {};
                std::string text;
                reader->platform()->perform([&] { text = NearbyText::read(field, *access, *clock); });
                return text;
            },
            [wanted, done = std::move(done)](std::string text) {
                if (done) done(*wanted ? std::move(text) : std::string());
            });
        return [wanted] { *wanted = false; };
    };
    s.warmModel = [this](const TextContext& text, const std::string&) { warmBuiltIn(text); };
}

void AppModel::wireAppRecords() {
    std::weak_ptr<bool> alive = alive_;
    auto live = [alive] {
        auto a = alive.lock();
        return a && *a;
    };
    // An application just turned off loses its suggestion at once.
    apps_->onExcluded = [this, live] {
        if (live()) invalidate(false);
    };
    apps_->onForget = [this, live](const std::string& bundleID) {
        if (!live()) return;
        inference_->allowCloudApp(bundleID, false);
        invalidate(false);
    };
    apps_->onError = [this, live](const std::string& message) {
        if (live()) setErrorMessage(message);
    };
    apps_->enableEditorAccessibility = [](const std::string& bundleID) {
        return EditorAccessibility::shared().enable(bundleID);
    };
}

// ---- Typing rhythm

std::optional<double> AppModel::displayNotBefore(double started, const std::string& cause) const {
    if (cause != "typed" || !holdsDisplay()) return std::nullopt;
    if (!rhythm_.lastKey || *rhythm_.lastKey != started || rhythm_.run <= 1) return std::nullopt;
    return started + rhythm_.hold();
}

// ---- The key cap beside a suggestion

std::optional<TabHintKey> AppModel::hintKey(const std::string& label, const QFont& font) {
    if (hintKeys_ && hintKeys_->label == label && hintKeys_->font == font) return hintKeys_->key;
    hintKeys_ = HintKeys{label, font, sizeTabHintKey(label, font)};
    return hintKeys_->key;
}

std::optional<TabHintKey> AppModel::hintKeyToLeaveRoomFor(const FieldSnapshot& field, const SuggestionRenderPlan& plan) {
    // The switch is read from the store: an absent value means the hint is on.
    if (auto stored = preferences_->object("tabHint"); stored && stored->boolean() && !*stored->boolean())
        return std::nullopt;
    if (!plan.clipMaxX || !field.frame) return std::nullopt;
    auto key = hintKey(wordAccept_.label, plan.font);
    if (!key) return std::nullopt;
    const Rect& caret = field.caret;
    double scale = SuggestionStyle::scale({caret.minX(), caret.minY() + caret.height / 2}, *Screens::qt());
    if (!hintFits(*key, field, plan, scale)) return std::nullopt;
    return key;
}

bool AppModel::hintFits(const TabHintKey& key, const FieldSnapshot& field, const SuggestionRenderPlan& plan,
                        double scale) {
    if (!field.frame) return false;
    if (!(scale > 0)) scale = 1;
    const Rect& F = *field.frame;
    const Rect& C = field.caret;
    double x = std::round(scale * (plan.x + key.gap)) / scale;
    // Top-left coordinates: the cap's bottom edge lies `lift` above the baseline.
    double bottom = std::round(scale * (plan.baseline - key.lift)) / scale;
    Rect footprint = Rect{x, bottom - key.height, key.width, key.height}.insetBy(-1, -1);
    if (!(F.width > 0) || !(F.height > 0)) return false;
    if (C.minX() < F.minX() - 1 || C.maxX() > F.maxX() + 1 || C.minY() < F.minY() - 1 || C.maxY() > F.maxY() + 1)
        return false;
    return footprint.minX() >= F.minX() && footprint.maxX() <= F.maxX() - 6 && footprint.minY() >= F.minY() + 2.5 &&
           footprint.maxY() <= F.maxY() - 2.5;
}

// ---- Warm-up of the built-in model

void AppModel::warmBuiltIn(const TextContext& text) {
    auto runtime = inference_->builtInRuntime();
    if (!runtime) return;
    std::erase_if(warming_, [](const Warming& w) { return w.done->load(); });
    // The field moved on: an earlier warm-up is no longer worth finishing.
    for (auto& w : warming_) w.thread.request_stop();
    SuggestionSize size{static_cast<SuggestionSize::Phrase>(int(phrase_)),
                        static_cast<SuggestionSize::Context>(int(contextSize_))};
    auto done = std::make_shared<std::atomic<bool>>(false);
    warming_.push_back(Warming{std::jthread([runtime, text, size, done](std::stop_token stop) {
                                   try {
                                       CompletionPrompt::activeSize.withValue(size, [&] {
                                           CompletionPrompt::activeDirective.withValue(
                                               std::nullopt, [&] { runtime->warm(text, stop); });
                                       });
                                   } catch (const std::exception& error) {
                                       Log::debug("PIPELINE", std::string("warm-up not sent: ") + error.what());
                                   } catch (...) {
                                   }
                                   *done = true;
                               }),
                               done});
}

}  // namespace moxel
