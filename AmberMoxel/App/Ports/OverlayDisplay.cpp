#include "App/Ports/OverlayDisplay.h"

#include <QFontMetricsF>

#include "App/AppDesktop.h"
#include "App/AppModel.h"
#include "Pipeline/SuggestionPipeline.h"
#include "App/KeyClaimsRefresh.h"
#include "Accessibility/AccessibilityReader.h"
#include "Overlay/SuggestionOverlay.h"
#include "Overlay/TypingSession.h"
#include "Screen/HostFonts.h"
#include "Screen/InkSample.h"
#include "Screen/ScreenSampler.h"
#include "Screen/Screens.h"
#include "Screen/WebFonts.h"
#include "Settings/SettingValues.h"

namespace moxel {

OverlayDisplay::OverlayDisplay(AppModel& model, AppDesktop& desktop, std::shared_ptr<MainQueue> queue,
                               std::shared_ptr<Clock> clock, std::shared_ptr<KeyClaimsRefresh> claims,
                               std::shared_ptr<const bool> alive)
    : model_(model), desktop_(desktop), queue_(std::move(queue)), clock_(std::move(clock)), claims_(std::move(claims)),
      alive_(std::move(alive)) {}

OverlayDisplay::~OverlayDisplay() = default;

SuggestionOverlay& OverlayDisplay::ensureOverlay() {
    if (!overlay_) {
        overlay_ = std::make_unique<SuggestionOverlay>();
        applyLook();
        applyKeyHelp();
    }
    return *overlay_;
}

void OverlayDisplay::applyLook() {
    if (!overlay_) return;
    SuggestionLook look;
    if (auto color = model_.suggestionColor())
        look.color = QColor::fromRgbF(float(color->red), float(color->green), float(color->blue));
    look.opacity = model_.suggestionOpacity();
    overlay_->look = look;
}

void OverlayDisplay::applyKeyHelp() {
    if (overlay_) overlay_->setKeyHelp(model_.wordAccept().label, model_.allAccept().label);
}

void OverlayDisplay::forgetSessions() {
    typingSession_.reset();
    lastSession_.reset();
}

bool OverlayDisplay::styleMeasured() const {
    return typingSession_ && typingSession_->style() && typingSession_->style()->measured;
}

// The host's look is estimated from the field until a measured style exists. A field read from
// the screen carries the capture and the typed line its look is measured from.
std::optional<SuggestionRenderPlan> OverlayDisplay::plan(const FieldSnapshot& field) {
    if (!typingSession_ || !typingSession_->continues(field)) {
        auto fresh = std::make_unique<TypingSession>(field, queue_);
        if (typingSession_) lastSession_ = std::move(typingSession_);
        typingSession_ = std::move(fresh);
        // A new paragraph of the same field in the same face keeps the look measured before.
        if (lastSession_) typingSession_->wearsStyle(*lastSession_, field);
        // A family the host names but this computer lacks is fetched; once it can be used the
        // look is measured again.
        if (field.typeface && field.typeface->family && !field.typeface->namedFont()) {
            std::weak_ptr<const bool> alive = alive_;
            auto queue = queue_;
            WebFonts::fetch(*field.typeface->family, [this, alive, queue] {
                queue->post([this, alive] {
                    if (auto a = alive.lock(); a && *a) forgetSessions();
                });
            });
        }
    }
    // The look is measured from the screen: a field read from it carries its capture; another
    // is captured around its typed words while the screen can be captured.
    const bool measurable = field.canvas ? bool(field.screen) : ScreenSampler::grantedRecently();
    if (field.line && measurable && !typingSession_->style() && !typingSession_->measuring()) {
        auto screen = field.screen;
        auto clock = clock_;
        auto hints = [clock](const FieldSnapshot& s, std::stop_token stop) {
            return HostFonts::hints(s, std::chrono::duration<double>(clock->now()).count(), stop);
        };
        TypingSession::Capture capture = [](const Rect& strip) { return ScreenSampler::capture(strip); };
        if (screen) capture = [screen](const Rect&) { return ScreenSampler::Capture::of(screen); };
        typingSession_->prepare(field, hints, std::move(capture));
        // The grey text is drawn in an estimated look meanwhile; the look measured, once it
        // comes, is what the grey text on screen is drawn in again.
        std::weak_ptr<const bool> alive = alive_;
        const TypingSession* measuring = typingSession_.get();
        typingSession_->resolveStyle(field, measurable, [this, alive, measuring](std::optional<SuggestionStyle> style) {
            auto a = alive.lock();
            if (!style || !a || !*a || typingSession_.get() != measuring) return;
            if (!held_ && !(overlay_ && overlay_->isShown())) return;
            queue_->post([this, alive] {
                if (auto still = alive.lock(); still && *still) model_.pipeline().restyle();
            });
        });
    }
    auto style = typingSession_->style();
    if (!style) style = SuggestionStyle::estimate(field);
    if (!style) return std::nullopt;
    // Until the look is measured, grey text on a field read from the screen stands on the
    // baseline of the typed words' ink beside it, not where an estimated face would put it.
    if (!typingSession_->style() && field.canvas && field.line && field.screen) {
        const double margin = field.line->inkLeft ? 0 : 0.15;
        if (auto baseline = InkSample::baseline(*field.screen, field.line->bounds, field.caret.minX(), field.frame, margin);
            baseline && *baseline > field.caret.minY() && *baseline <= field.caret.maxY())
            style->baselineOffset = *baseline - field.caret.minY();
    }
    return style->plan(field);
}

bool OverlayDisplay::continues(const FieldSnapshot& field) { return !typingSession_ || typingSession_->continues(field); }

std::optional<TabHintKey> OverlayDisplay::keyCap(const FieldSnapshot& field, const SuggestionRenderPlan& plan) {
    return model_.hintKeyToLeaveRoomFor(field, plan);
}

// Showing and hiding change which keys the tap grabs (accept keys, Escape). The grey text comes
// on screen once the window system holds the accept keys' claims: a key pressed the moment it
// shows is the program's. Typed along, with nothing new to claim, it is drawn at once; while the
// claims are on their way the line on screen stays, and the new one counts as shown when it can
// be placed.
bool OverlayDisplay::show(const std::string& text, const SuggestionRenderPlan& plan,
                          const std::optional<SuggestionHint>& hint) {
    SuggestionOverlay& overlay = ensureOverlay();
    const uint64_t turn = ++shows_;
    held_ = Held{text, plan, hint};
    std::weak_ptr<const bool> alive = alive_;
    claims_->then([this, alive, turn] {
        auto a = alive.lock();
        if (!a || !*a || turn != shows_ || !held_) return;
        Held held = std::move(*held_);
        held_.reset();
        putOnScreen(std::move(held));
    });
    bool shown = lastShown_;
    if (held_) {
        const QColor color = overlay.look.color ? *overlay.look.color : plan.color;
        auto laid = SuggestionOverlay::layOut(text, plan, hint, color, *Screens::qt());
        held_->capRoom = laid && laid->hint.has_value();
        shown = laid.has_value();
        if (!shown) {
            held_.reset();
            overlay.hide();
        }
    }
    claims_->soon();
    emit model_.visibleSuggestionChanged();
    return shown;
}

void OverlayDisplay::putOnScreen(Held held) {
    lastShown_ = overlay_->show(held.text, held.plan, held.hint);
    if (lastShown_ && held.keyCap) overlay_->showHint(keyCapClip_);
}

bool OverlayDisplay::keyCapRoom() {
    if (held_) return held_->capRoom;
    return overlay_ && overlay_->layout() && overlay_->layout()->hint.has_value();
}

// The key cap stays inside the part of the field's scroll view on screen: the reader finds that
// rectangle first, and a hide meanwhile leaves the cap away.
void OverlayDisplay::revealKeyCap(const std::optional<FieldSnapshot>& field) {
    const auto& reader = model_.reader();
    if (!field || !reader) {
        showKeyCap(std::nullopt);
        return;
    }
    std::weak_ptr<const bool> alive = alive_;
    const uint64_t hides = hides_;
    reader->scrollClip(*field, [this, alive, hides](std::optional<Rect> clip) {
        auto a = alive.lock();
        if (!a || !*a || hides != hides_) return;
        showKeyCap(clip);
    });
}

void OverlayDisplay::showKeyCap(std::optional<Rect> clip) {
    keyCapClip_ = clip;
    if (held_) held_->keyCap = true;
    else if (overlay_) overlay_->showHint(clip);
}

void OverlayDisplay::hide() {
    ++shows_;
    ++hides_;
    keyCapClip_.reset();
    held_.reset();
    if (overlay_) overlay_->hide();
    claims_->soon();
    emit model_.visibleSuggestionChanged();
}

double OverlayDisplay::advance(const std::string& text, const SuggestionRenderPlan& plan) {
    return QFontMetricsF(plan.font).horizontalAdvance(QString::fromStdString(text));
}

// The desktop's look, not this application's: the key cap is drawn over other applications.
bool OverlayDisplay::systemIsDark() { return desktop_.systemIsDark(); }

void OverlayDisplay::focusStep(FocusStep step) {
    if (step == FocusStep::forgetTypingSession) forgetSessions();
}

}  // namespace moxel
