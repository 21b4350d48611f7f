#pragma once
// The road's grey text at another application's caret: the see-through overlay (made on first
// show) with the look and key names the settings give it, the typing session that measures the
// field's style, the key cap sized for the word-accept key, and the claims of the key tap, which
// change whenever something is shown or hidden: grey text whose keys are not yet taken comes on
// screen once the tap's claims for them are in place, and counts as shown meanwhile. It also
// forgets the measured look when focus moves.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "Pipeline/DisplayPort.h"
#include "Pipeline/FocusSteps.h"

namespace moxel {

class AppDesktop;
class AppModel;
class Clock;
class KeyClaimsRefresh;
class MainQueue;
class SuggestionOverlay;
class TypingSession;

class OverlayDisplay final : public DisplayPort, public FocusListener {
public:
    // The look and key names are the model's settings; `alive` is false once the model is gone.
    OverlayDisplay(AppModel& model, AppDesktop& desktop, std::shared_ptr<MainQueue> queue, std::shared_ptr<Clock> clock,
                   std::shared_ptr<KeyClaimsRefresh> claims, std::shared_ptr<const bool> alive);
    ~OverlayDisplay() override;

    std::optional<SuggestionRenderPlan> plan(const FieldSnapshot& field) override;
    // A look forgotten meanwhile (focus or displays moved) says nothing against the field.
    bool continues(const FieldSnapshot& field) override;
    std::optional<TabHintKey> keyCap(const FieldSnapshot& field, const SuggestionRenderPlan& plan) override;
    bool show(const std::string& text, const SuggestionRenderPlan& plan,
              const std::optional<SuggestionHint>& hint) override;
    bool keyCapRoom() override;
    void revealKeyCap(const std::optional<FieldSnapshot>& field) override;
    void hide() override;
    double advance(const std::string& text, const SuggestionRenderPlan& plan) override;
    bool systemIsDark() override;

    void focusStep(FocusStep step) override;

    SuggestionOverlay* overlay() const { return overlay_.get(); }
    SuggestionOverlay& ensureOverlay();
    // The colour and opacity of the grey text, and the key names of its hint.
    void applyLook();
    void applyKeyHelp();
    // The measured look of the field is no longer known (focus or displays moved).
    void forgetSessions();
    // The current typing session holds a look measured on screen.
    bool styleMeasured() const;

private:
    // Grey text waiting for the key tap's claims to be in place before it comes on screen.
    struct Held {
        std::string text;
        SuggestionRenderPlan plan;
        std::optional<SuggestionHint> hint;
        bool capRoom = false;  // its layout keeps room for the key cap
        bool keyCap = false;   // the key cap was revealed meanwhile
    };
    void putOnScreen(Held held);
    // The key cap comes on screen, clipped to `clip` (the field's visible scroll rectangle).
    void showKeyCap(std::optional<Rect> clip);

    AppModel& model_;
    AppDesktop& desktop_;
    std::shared_ptr<MainQueue> queue_;
    std::shared_ptr<Clock> clock_;
    std::shared_ptr<KeyClaimsRefresh> claims_;
    std::shared_ptr<const bool> alive_;
    std::unique_ptr<SuggestionOverlay> overlay_;
    std::unique_ptr<TypingSession> typingSession_;
    std::unique_ptr<TypingSession> lastSession_;
    std::optional<Held> held_;
    uint64_t shows_ = 0;  // tells the claims' word for an earlier show from this one's
    uint64_t hides_ = 0;  // tells a scroll clip read before a hide from one read since
    std::optional<Rect> keyCapClip_;  // where the key cap shown may be drawn
    bool lastShown_ = false;
};

}  // namespace moxel
