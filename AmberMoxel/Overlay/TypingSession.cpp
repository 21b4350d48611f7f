#include "Overlay/TypingSession.h"

#include <chrono>

#include "Accessibility/AccessibleFieldReader.h"
#include "Platform/ThreadName.h"

namespace moxel {

namespace {

bool sameTypeface(const std::optional<HostTypeface>& a, const std::optional<HostTypeface>& b) {
    if (!a || !b) return !a && !b;
    return a->name == b->name && a->family == b->family && a->size == b->size;
}

bool breaksParagraph(char16_t u) {
    return (u >= 0x0A && u <= 0x0D) || u == 0x85 || u == 0x2028 || u == 0x2029;
}

// Waits for the hints; nothing when the limit runs out first.
std::optional<HostHints> bounded(std::shared_future<HostHints>& hints, double seconds) {
    if (hints.wait_for(std::chrono::duration<double>(seconds)) != std::future_status::ready) return std::nullopt;
    return hints.get();
}

}  // namespace

TypingSession::TypingSession(const FieldSnapshot& snapshot, std::shared_ptr<MainQueue> main)
    : element_(snapshot.element),
      pid_(snapshot.pid),
      paragraphStart_(paragraphStart(snapshot)),
      typeface_(snapshot.typeface),
      caretHeight_(snapshot.caret.height),
      main_(std::move(main)) {}

TypingSession::~TypingSession() {
    for (auto& w : workers_) w.request_stop();
    workers_.clear();  // joins
}

int64_t TypingSession::paragraphStart(const FieldSnapshot& snapshot) {
    std::u16string prefix = fieldtext::utf16(snapshot.context.prefix);
    size_t cut = prefix.size();
    while (cut > 0 && !breaksParagraph(prefix[cut - 1])) --cut;
    return snapshot.selection.location - int64_t(prefix.size() - cut);
}

bool TypingSession::continues(const FieldSnapshot& s) const {
    return s.pid == pid_ && sameElement(s.element, element_) && paragraphStart(s) == paragraphStart_ &&
           sameTypeface(s.typeface, typeface_);
}

bool TypingSession::wearsStyle(const TypingSession& earlier, const FieldSnapshot& s) {
    if (inner_->style) return false;
    const auto& theirs = earlier.inner_->style;
    if (!theirs || !theirs->measured) return false;
    if (s.estimatedGeometry || s.canvas) return false;
    if (earlier.pid_ != pid_ || !sameElement(earlier.element_, element_)) return false;
    if (!typeface_ || !earlier.typeface_ || !sameTypeface(typeface_, earlier.typeface_)) return false;
    if (!typeface_->namedFont()) return false;
    if (std::abs(earlier.caretHeight_ - caretHeight_) > 0.5) return false;
    inner_->style = theirs;
    inner_->style->measured = true;
    return true;
}

void TypingSession::prepare(const FieldSnapshot& snapshot, Hints hints, Capture capture) {
    if (inner_->style || inner_->measuring || !snapshot.line) return;
    const Rect& L = snapshot.line->bounds;
    const Rect& C = snapshot.caret;
    Rect strip{L.minX() - 4, C.minY() - 0.4 * C.height, (C.minX() - L.minX()) + 10, 1.8 * C.height};
    inner_->measuring = true;
    inner_->result.reset();

    // The hints are asked at once, on a worker of their own.
    auto promise = std::make_shared<std::promise<HostHints>>();
    std::shared_future<HostHints> hinted = promise->get_future().share();
    workers_.emplace_back([hints = std::move(hints), snapshot, promise](std::stop_token stop) {
        nameThisThread("style hints");
        HostHints answer = hints ? hints(snapshot, stop) : HostHints::none();
        promise->set_value(std::move(answer));
    });

    ScreenSampler::Capture captured = capture ? capture(strip) : ScreenSampler::Capture::none();
    std::weak_ptr<Inner> weak = inner_;
    auto main = main_;
    if (captured.kind != ScreenSampler::Capture::Kind::frame) {
        Measured m{std::nullopt, captured.kind == ScreenSampler::Capture::Kind::failed};
        main->post([this, weak, m] {
            if (weak.lock()) finish(m);
        });
        return;
    }
    auto frame = captured.frame;
    workers_.emplace_back([this, weak, main, snapshot, frame, hinted](std::stop_token stop) mutable {
        nameThisThread("style measure");
        auto early = bounded(hinted, hintsLimit);
        auto style = SuggestionStyle::measure(snapshot, frame, early.value_or(HostHints::none()));
        main->post([this, weak, style] {
            if (weak.lock()) finish(Measured{style, false});
        });
        if (early || !style) return;
        // Late hints: measure once more with them, and the new style wins.
        while (!stop.stop_requested() && !bounded(hinted, 0.05)) {
        }
        if (stop.stop_requested()) return;
        HostHints late = hinted.get();
        if (!late.known && late.faces.empty()) return;
        auto again = SuggestionStyle::measure(snapshot, frame, late);
        if (!again) return;
        main->post([weak, again] {
            if (auto inner = weak.lock()) inner->style = again;
        });
    });
}

void TypingSession::finish(Measured measured) {
    inner_->result = std::move(measured);
    settleWaiting();
}

void TypingSession::settleWaiting() {
    auto waiting = std::move(inner_->waiting);
    inner_->waiting.clear();
    for (auto& [snapshot, rest] : waiting) answer(snapshot, rest.first, rest.second);
}

void TypingSession::resolveStyle(const FieldSnapshot& snapshot, bool screenMeasurable, Resolved done) {
    inner_->unseen = false;
    if (inner_->style) {
        done(inner_->style);
        return;
    }
    if (inner_->measuring && !inner_->result) {
        inner_->waiting.push_back({snapshot, {screenMeasurable, std::move(done)}});
        return;
    }
    answer(snapshot, screenMeasurable, done);
}

void TypingSession::answer(const FieldSnapshot& snapshot, bool screenMeasurable, const Resolved& done) {
    if (inner_->style) {
        done(inner_->style);
        return;
    }
    if (inner_->measuring && inner_->result) {
        if (inner_->result->style) {
            inner_->style = inner_->result->style;  // the finished measurement stays on record
            done(inner_->style);
            return;
        }
        inner_->unseen = inner_->result->unseen;
    }
    inner_->measuring = false;
    inner_->result.reset();
    if (!snapshot.estimatedGeometry && (!screenMeasurable || !snapshot.awaitingText)) {
        inner_->style = SuggestionStyle::confirmedEstimate(snapshot);
        done(inner_->style);
        return;
    }
    done(std::nullopt);
}

}  // namespace moxel
