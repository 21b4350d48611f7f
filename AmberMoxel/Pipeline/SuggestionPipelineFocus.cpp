// Focus changes, model health, the nearby text kept for the focused field and the warm-up of a
// newly focused field.
#include <algorithm>

#include "Completion/TextContext.h"
#include "Pipeline/SuggestionPipeline.h"
#include "Platform/Log.h"
#include "Platform/TextAnalysis.h"

namespace moxel {

namespace {

constexpr double reloadInterval = 20;
constexpr double healInterval = 300;
constexpr int missesBeforeHeal = 2;
constexpr double nearbyFresh = 15;
constexpr double warmDelay = 0.3;
constexpr int64_t warmWorthUTF16 = 1000;

}  // namespace

// ---- Focus changes

void SuggestionPipeline::focusMoved() {
    auto typed = typedRequestPending();
    auto step = [this](FocusStep s) { s_.focus->tell(s); };
    typedSinceFocus_.clear();
    step(FocusStep::endShowKeyHold);
    step(FocusStep::clearFieldNotes);
    step(FocusStep::endTemplateWalk);
    step(FocusStep::forgetTypingSession);
    step(FocusStep::resetCanvas);
    step(FocusStep::typosMoved);
    step(FocusStep::caretMoved);
    tracker_ = FieldTracker{};
    step(FocusStep::refreshActivity);
    step(FocusStep::hideMarks);
    step(FocusStep::dropMarksReads);
    nearby_.reset();
    step(FocusStep::hideSelectionWorking);
    invalidate(false);
    step(FocusStep::discoverActiveApp);
    warmFocusedField();
    askAgain(typed);
}

void SuggestionPipeline::focusShifted() {
    auto step = [this](FocusStep s) { s_.focus->tell(s); };
    typedSinceFocus_.clear();
    auto typed = typedRequestPending();
    step(FocusStep::typosMoved);
    invalidate(false);
    // The typing state stays, but keys typed from now on go to the new element.
    tracker_.elsewhere = true;
    step(FocusStep::canvasForgetChecks);
    step(FocusStep::caretMoved);
    step(FocusStep::hideMarks);
    step(FocusStep::scheduleMarksRead);
    warmFocusedField();
    askAgain(typed);
}

// Keys come straight from the display server, focus events over the accessibility bus: the event
// can come after the keys typed into the element it names. A typed request it would drop is asked
// again with a fresh read of the element now in focus (not the text expected from the old one).
// The program's own editors hear their keys before the bus tells of their focus too: a request
// of one that still has the keyboard is asked again about that editor as it stands now.
std::optional<SuggestionPipeline::TypedAsk> SuggestionPipeline::typedRequestPending() const {
    if (!generation_ || generation_->cancelled || !visibleSuggestion_.empty() || acceptanceInFlight_) return std::nullopt;
    auto it = open_.find(session_.revision);
    if (it == open_.end() || it->second != "typed") return std::nullopt;
    return TypedAsk{session_.startedAt, !external_, external_ ? std::weak_ptr<PracticeEditor>() : practiceView_};
}

void SuggestionPipeline::askAgain(const std::optional<TypedAsk>& typed) {
    if (!typed) return;
    if (typed->own) {
        if (auto editor = typed->editor.lock(); editor && editor->focused()) {
            Log::debug("PIPELINE", "focus notice under a typed request of an own editor: asking again");
            requestPractice(editor, typed->at, 0, false);
            return;
        }
    }
    Log::debug("PIPELINE", "focus moved under a typed request: asking again");
    requestExternal(typed->at, 0, std::nullopt, "typed");
}

void SuggestionPipeline::forgetHeldCaret() {
    cancelTask(lineLook_);
    heldCaret_.reset();
}

// ---- Model health

void SuggestionPipeline::reloadModel() {
    if (!s_.model->ready()) return;
    double now = seconds(s_.continuous->now());
    if (lastModelReload_ && now - *lastModelReload_ <= reloadInterval) return;
    lastModelReload_ = now;
    s_.model->reload();
}

void SuggestionPipeline::engineMissed() {
    ++engineMisses_;
    if (engineMisses_ <= missesBeforeHeal) return;
    if (s_.model->source() == "cloud") return;
    double now = seconds(s_.continuous->now());
    if (lastEngineHeal_ && now - *lastEngineHeal_ <= healInterval) return;
    engineMisses_ = 0;
    lastEngineHeal_ = now;
    lastModelReload_.reset();
    reloadModel();
}

// ---- Nearby text

bool SuggestionPipeline::sameField(const Nearby& kept, const FieldSnapshot& field) const {
    return kept.pid == field.pid && sameElement(kept.element, field.element);
}

std::string SuggestionPipeline::nearbyText(const std::optional<FieldSnapshot>& field) {
    if (!settings().useNearbyText || remote() || !field) return {};
    bool same = nearby_ && sameField(*nearby_, *field);
    if (same && readClock() - nearby_->at <= nearbyFresh) return nearby_->text;
    if (!nearbyTask_) {
        // One refresh at a time, even when it is for another field.
        nearbyTask_ = startTask();
        auto task = nearbyTask_;
        refreshNearby(*field, [this, task] {
            if (nearbyTask_ == task) nearbyTask_ = nullptr;
            auto listeners = std::move(nearbyListeners_);
            nearbyListeners_.clear();
            for (auto& tell : listeners) tell();
        });
    }
    return same ? nearby_->text : std::string();
}

void SuggestionPipeline::refreshNearby(const FieldSnapshot& field, std::function<void()> done) {
    std::weak_ptr<bool> life = life_;
    pid_t pid = field.pid;
    ElementRef element = field.element;
    s_.field->readNearby(field, [this, life, pid, element, done](std::string text) {
        auto alive = life.lock();
        if (!alive || !*alive) return;
        // Turned off meanwhile: what was read is dropped.
        if (settings().useNearbyText) nearby_ = Nearby{pid, element, std::move(text), readClock()};
        if (done) done();
    });
}

void SuggestionPipeline::nearbyWaiting(const std::optional<FieldSnapshot>& field, double wait,
                                       std::shared_ptr<Task> task, std::function<void(std::string)> done) {
    std::string text = nearbyText(field);
    if (!text.empty() || !nearbyTask_ || !(wait > 0)) {
        done(std::move(text));
        return;
    }
    // Wait for the running refresh, at most `wait` seconds; whichever comes first answers.
    auto answered = std::make_shared<bool>(false);
    auto finish = [this, task, answered, field, done](bool inTime) {
        if (*answered || task->cancelled) return;
        *answered = true;
        done(inTime ? nearbyText(field) : std::string());
    };
    std::weak_ptr<bool> life = life_;
    nearbyListeners_.push_back([life, finish] {
        if (auto alive = life.lock(); alive && *alive) finish(true);
    });
    after(task, s_.continuous, wait, [finish] { finish(false); });
}

// ---- Warm-up of a newly focused field

void SuggestionPipeline::warmFocusedField() {
    cancelTask(warmTask_);
    std::string source = s_.model->source();
    bool remote = this->remote();
    bool localNearby = settings().useNearbyText && !remote;
    bool granted = s_.gate->accessibilityGranted();
    if (!(source == "builtIn" || localNearby)) return;
    if (!s_.model->ready() || settings().paused || !granted) return;
    warmTask_ = startTask();
    auto task = warmTask_;
    after(task, s_.continuous, warmDelay, [this, task, localNearby] { warmUp(task, localNearby); });
}

void SuggestionPipeline::warmUp(std::shared_ptr<Task> task, bool localNearby) {
    readField(task, [this, task, localNearby](FieldRead read) {
        if (task->cancelled) return;
        const FieldSnapshot* found = read.snapshot();
        if (!found) {
            if (warmTask_ == task) warmTask_ = nullptr;
            return;
        }
        FieldSnapshot snapshot = *found;
        if (!s_.field->admits(snapshot, "")) {
            if (warmTask_ == task) warmTask_ = nullptr;
            return;
        }
        if (!localNearby) {
            warmWith(task, snapshot);
            return;
        }
        std::weak_ptr<Task> weak = task;
        refreshNearby(snapshot, [this, weak, snapshot] {
            auto t = weak.lock();
            if (!t || t->cancelled) return;
            warmWith(t, snapshot);
        });
    });
}

void SuggestionPipeline::warmWith(std::shared_ptr<Task> task, const FieldSnapshot& snapshot) {
    if (warmTask_ == task) warmTask_ = nullptr;
    std::string clipboard;
    if (settings().useClipboardContext) {
        if (auto contents = s_.prompt->readClipboard()) clipboard = ClipboardContext::usableText(*contents);
    }
    TextContext text(snapshot.context.prefix, snapshot.context.suffix, clipboard, nearbyText(snapshot));
    if (task->cancelled) return;
    if (s_.model->source() != "builtIn" || generation_) return;
    int64_t units = utf16Length(text.prefix) + utf16Length(text.following()) + utf16Length(text.nearby);
    if (units < warmWorthUTF16) return;
    if (s_.model->systemAnswers()) return;
    // The very prompt the field's next request sends: its size and its directive.
    std::optional<PromptDirective> directive = s_.prompt->directive(text, snapshot.bundleID);
    s_.model->warm(request(std::move(text), automaticDeadline, std::nullopt, std::move(directive)));
}

}  // namespace moxel
