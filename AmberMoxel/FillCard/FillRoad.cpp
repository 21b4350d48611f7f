#include "FillCard/FillRoad.h"

#include "Accessibility/TextFieldAccess.h"
#include "AppRecords/AppRecords.h"
#include "FillCard/FillPanel.h"
#include "Inference/InferenceCenter.h"
#include "Keys/KeyCodes.h"
#include "Pipeline/FeedbackPort.h"
#include "Pipeline/FieldPort.h"
#include "Pipeline/RoadPorts.h"
#include "Platform/Graphemes.h"
#include "Platform/Log.h"
#include "Platform/TextAnalysis.h"
#include "TemplateStore/ClockTimers.h"
#include "TemplateStore/TemplateStore.h"
#include "Templates/MomentSource.h"
#include "TimeBack/TimeBackRecorder.h"

namespace moxel {

// ---- The window

FillCardWindow::FillCardWindow() = default;
FillCardWindow::~FillCardWindow() = default;

bool FillCardWindow::show(const FillSession& session, const std::string& name, const std::optional<std::string>& title,
                          const Rect& caret) {
    if (!panel_) {
        panel_ = std::make_unique<FillPanel>();
        panel_->whenClaimed = whenClaimed;
        panel_->onChoose = [this](int row) {
            if (fill_ && row >= 0) fill_->choose(static_cast<std::size_t>(row));
        };
        panel_->onFocus = [this](int field) {
            if (fill_ && field >= 0) fill_->focus(static_cast<std::size_t>(field));
        };
        panel_->onInsert = [this] {
            if (fill_) fill_->commit();
        };
    }
    return panel_->show(session, name, title, caret);
}

void FillCardWindow::hide() {
    if (panel_) panel_->hide();
}

// ---- The model

bool InferenceFillModel::mayAsk(const std::optional<std::string>& bundleID) {
    if (!center_ || !center_->ready()) return false;
    return !center_->usesRemote() || center_->remoteAccessPolicy().allows(bundleID);
}

std::optional<std::string> InferenceFillModel::modelID() {
    if (!center_) return std::nullopt;
    return center_->engines().fillModelID();
}

void InferenceFillModel::send(const ComposeRequest::Prompt& prompt, int maxTokens, double seconds,
                              std::function<void(std::optional<std::string>)> done) {
    ComposePrompt request;
    request.system = prompt.system;
    for (const auto& turn : prompt.examples) request.examples.push_back({turn.user, turn.reply});
    request.user = prompt.user;
    center_->send(request, maxTokens, seconds, true,
                  [done](std::optional<std::string> text, std::exception_ptr error) {
                      done(error ? std::nullopt : std::move(text));
                  });
}

// ---- The road

namespace {

// Characters of the last `units` UTF-16 units of `text` (all of it when shorter).
int64_t lastCharacters(const std::string& text, int64_t units) {
    int64_t length = utf16Length(text);
    if (units <= 0) return 0;
    if (units >= length) return static_cast<int64_t>(graphemes::count(text));
    auto cut = textRange(text, UTF16Range{length - units, units});
    return static_cast<int64_t>(graphemes::count(cut ? text.substr(cut->start) : text));
}

}  // namespace

FillRoad::FillRoad(Dependencies d)
    : fill_(d.fill),
      road_(d.road),
      templates_(std::move(d.templates)),
      apps_(std::move(d.apps)),
      timers_(std::make_unique<ClockTimers>(d.road.uptime, d.road.main)),
      select_(d.select),
      invalidate_(d.invalidate),
      applyInEditor_(std::move(d.applyInEditor)),
      replaceInEditor_(std::move(d.replaceInEditor)),
      walk_(SnippetWalk::Dependencies{
          d.road, std::move(d.select),
          [this](double wait, std::function<void()> work) { timers_->after(wait, std::move(work)); },
          std::move(d.invalidate), std::move(d.walkChanged), std::move(d.whenClaimed)}) {
    if (!applyInEditor_) applyInEditor_ = [](const std::function<void()>& edit) { edit(); };
    if (!replaceInEditor_)
        replaceInEditor_ = [this](const std::shared_ptr<PracticeEditor>& editor, int64_t units, const std::string& text) {
            const UTF16Range at = editor->selection();
            if (at.length != 0 || at.location < units) return false;
            applyInEditor_([&] { editor->insert(text, UTF16Range{at.location - units, units}); });
            return true;
        };
    if (d.preferences) {
        // Entries are judged on the key times' clock, into the month of the moment's calendar.
        std::shared_ptr<Clock> clock = d.road.uptime;
        timeBack_ = std::make_unique<TimeBackRecorder>(TimeBackRecorder::Dependencies{
            d.preferences, [clock] { return seconds(clock->now()); },
            [this](double wait, std::function<void()> work) -> std::function<void()> {
                ClockTimers::Id id = timers_->after(wait, std::move(work));
                return [timers = timers_.get(), id] { timers->cancel(id); };
            },
            [] { return MomentSource::now().now; }, [] { return MomentSource::now().calendar.timeZone; }});
    }
    fill_.onCommit = [this](const BlankFill::Target& target, const std::string& text, int64_t caret,
                            const BlankFill::Count& count) {
        if (target.own) return typeInEditor(target, text, caret);
        typeFill(target, text, caret, count, true);
    };
}

void FillRoad::typeFill(const BlankFill::Target& target, const std::string& text, int64_t caret,
                        const BlankFill::Count& count, bool mayRetry) {
    RoadTemplate typed;
    typed.text = text;
    typed.styled = styledPlacement(text, target.field, false);
    std::weak_ptr<bool> life = alive_;
    road_.field->replace(typed, target.deleting, target.field,
                         [this, life, target, text, caret, count, mayRetry, styled = typed.styled](bool inserted,
                                                                                                  bool stylesKept) {
        auto alive = life.lock();
        if (!alive || !*alive) return;
        if (!inserted) {
            if (mayRetry) return retypeFill(target, text, caret, count);
            return notTyped();
        }
        // Whatever the road set going meanwhile was for the field before the text went in.
        if (invalidate_) invalidate_();
        if (road_.feedback) road_.feedback->react(MoxelReaction::expanded);
        // With its styles kept the field shows the signature's words, not its markup.
        const bool pasted = stylesKept && styled;
        const std::string shown = pasted ? styled->text.visible() : text;
        if (count.fromTemplate) {
            BlankFill::Count counted = count;
            if (pasted) counted.characters = static_cast<int64_t>(graphemes::count(shown));
            recordFill(target, counted);
        }
        if (count.origin && templates_) templates_->countTeamUse(count.origin->templateID, count.origin->pack);
        placeCaret(target, shown, pasted ? styled->pasted(caret) : caret);
    });
}

// The writer filled the card, but the field could not be read just then or no longer matched
// the card's snapshot of it. It is read once more after a moment: while the same field still has
// the trigger right before its caret, the text is typed against that read; otherwise nothing
// is typed and the writer is told.
void FillRoad::retypeFill(const BlankFill::Target& target, const std::string& text, int64_t caret,
                          const BlankFill::Count& count) {
    std::weak_ptr<bool> life = alive_;
    timers_->after(SnippetWalk::checkPause, [this, life, target, text, caret, count] {
        auto alive = life.lock();
        if (!alive || !*alive || !road_.field) return;
        road_.field->read([this, life, target, text, caret, count](FieldRead read) {
            auto alive = life.lock();
            if (!alive || !*alive) return;
            const FieldSnapshot* now = read.snapshot();
            if (!now || !stillBeforeCaret(target, *now)) return notTyped();
            BlankFill::Target again = target;
            again.field = *now;
            typeFill(again, text, caret, count, false);
        });
    });
}

bool FillRoad::stillBeforeCaret(const BlankFill::Target& target, const FieldSnapshot& now) {
    const FieldSnapshot& was = target.field;
    if (now.pid != was.pid || !sameElement(now.element, was.element) || now.selection.length != 0) return false;
    auto trigger = [units = target.deleting](const std::string& prefix) -> std::optional<std::string> {
        const int64_t length = utf16Length(prefix);
        if (units > length) return std::nullopt;
        auto cut = textRange(prefix, UTF16Range{length - units, units});
        if (!cut) return std::nullopt;
        return prefix.substr(cut->start);
    };
    const auto typed = trigger(was.context.prefix);
    return typed && trigger(now.context.prefix) == typed;
}

void FillRoad::notTyped() {
    if (invalidate_) invalidate_();
    if (!road_.feedback) return;
    road_.feedback->react(MoxelReaction::refused);
    road_.feedback->notice(notTypedTitle, notTypedMessage);
}

void FillRoad::typeInEditor(const BlankFill::Target& target, const std::string& text, int64_t caret) {
    auto editor = target.editor.lock();
    const UTF16Range at = editor ? editor->selection() : UTF16Range{};
    if (!editor || !editor->focused() || at.length != 0 || at.location < target.deleting) {
        if (invalidate_) invalidate_();
        return;
    }
    const int64_t start = at.location - target.deleting;
    if (!replaceInEditor_(editor, target.deleting, text)) {
        if (invalidate_) invalidate_();
        return;
    }
    applyInEditor_([&] { editor->select(UTF16Range{start + std::clamp<int64_t>(caret, 0, utf16Length(text)), 0}); });
    if (invalidate_) invalidate_();
    if (road_.feedback) road_.feedback->react(MoxelReaction::expanded);
}

// A filled template: the model's guesses count as filled for the writer, the rest as the template's.
void FillRoad::recordFill(const BlankFill::Target& target, const BlankFill::Count& count) {
    if (!timeBack_) return;
    const int64_t replaced = lastCharacters(target.field.context.prefix, target.deleting);
    if (count.model >= 1) timeBack_->inserted(TimeBack::Source::fill, count.model, 0, replaced, 0);
    timeBack_->inserted(TimeBack::Source::template_, std::max<int64_t>(count.characters - count.model - count.writer, 0),
                        count.keys, count.model == 0 ? replaced : 0, count.writer);
}

// The caret goes to the template's mark when that is before the end of the typed text: the
// selection set where the field's offsets are known, else arrow presses back from the end.
void FillRoad::placeCaret(const BlankFill::Target& target, const std::string& text, int64_t caret) {
    const int64_t length = utf16Length(text);
    if (caret < 0 || caret >= length || !select_) return;
    auto rest = textRange(text, UTF16Range{caret, length - caret});
    if (!rest) return;
    SelectionMove move;
    move.location = caret;
    move.shift = -static_cast<int64_t>(graphemes::count(text.substr(rest->start)));
    move.finished = true;
    std::optional<int64_t> base;
    if (!target.field.canvas) base = std::max<int64_t>(target.field.selection.location - target.deleting, 0);
    auto select = [select = select_, move, length, base, element = target.field.element, pid = target.field.pid] {
        select(move, UTF16Range{length, 0}, base, element, pid, [](bool) {});
    };
    // The typed keys reach the field after they were posted: the selection waits for them.
    if (!base || !road_.field) return select();
    whenCaretAt(target.field, *base + length, 0, std::move(select));
}

void FillRoad::whenCaretAt(const FieldSnapshot& field, int64_t at, int attempt, std::function<void()> then) {
    std::weak_ptr<bool> life = alive_;
    road_.field->read([this, life, field, at, attempt, then = std::move(then)](FieldRead read) mutable {
        auto alive = life.lock();
        if (!alive || !*alive) return;
        const FieldSnapshot* seen = read.snapshot();
        if (seen && seen->pid == field.pid && sameElement(seen->element, field.element) &&
            seen->selection == UTF16Range{at, 0})
            return then();
        if (attempt >= SnippetWalk::lastAttempt) return;
        timers_->after(SnippetWalk::checkPause, [this, life, field, at, attempt, then = std::move(then)]() mutable {
            if (auto alive = life.lock(); alive && *alive) whenCaretAt(field, at, attempt + 1, std::move(then));
        });
    });
}

FillRoad::~FillRoad() {
    *alive_ = false;
    timeBack_.reset();
    timers_->stop();
}

void FillRoad::typed(const std::string& text, double at) {
    if (timeBack_) timeBack_->typed(text, at);
    walk_.typed(text);
}

void FillRoad::moved() {
    if (timeBack_) timeBack_->moved();
    endWalk("the caret moved");
}

void FillRoad::paused() {
    if (timeBack_) timeBack_->pause();
}

void FillRoad::interrupted() {
    paused();
    endWalk("Escape or a held key");
}

void FillRoad::endWalkInEditor(const std::shared_ptr<PracticeEditor>& editor) {
    const auto& active = walk_.active();
    if (!walk_.walking() || !active || !active->own || active->editor.lock() != editor) return;
    endWalk("the editor lost the keyboard");
}

void FillRoad::endWalk(const char* why) {
    if (!walk_.walking()) return;
    Log::debug("WALK", std::string(why) + ": the walk ends");
    walk_.end();
}

void FillRoad::stop() {
    if (timeBack_) timeBack_->flush();
    timers_->stop();
}

void FillRoad::recordTimeSaved(int64_t characters, int64_t keys, int64_t replaced) {
    if (timeBack_) timeBack_->inserted(TimeBack::Source::template_, characters, keys, replaced, 0);
}

void FillRoad::recordComposedSaved(int64_t characters, int64_t keys, int64_t replaced) {
    if (timeBack_) timeBack_->inserted(TimeBack::Source::note, characters, keys, replaced, 0);
}

void FillRoad::countUse(const RoadTemplate& text) {
    if (text.origin && templates_) templates_->countTeamUse(text.origin->templateID, text.origin->packID);
}

std::optional<StyledText::Placement> FillRoad::styledPlacement(const std::string& text, const FieldSnapshot& field,
                                                               bool walksStops) {
    if (!apps_ || !templates_ || field.canvas || !apps_->richSignature().count(field.bundleID)) return std::nullopt;
    std::optional<StyledText> signature = templates_->me().styledSignature();
    if (!signature) return std::nullopt;
    std::optional<StyledText::Placement> placement = StyledText::placing(*signature, text);
    if (placement && walksStops && !placement->keepsLength()) return std::nullopt;
    return placement;
}

bool FillRoad::asks(const Snippet& snippet, const std::optional<FillOrigin>& origin) {
    for (const Snippet::Hole& hole : snippet.holes) {
        if (!hole.placed || hole.options || hole.content || !hole.fallback.empty()) return true;
        if (origin && (origin->blanks.count(hole.id) || origin->fields.count(hole.id) || origin->profile.count(hole.id)))
            return true;
    }
    return false;
}

std::optional<FillOrigin> FillRoad::originOf(const RoadTemplate& text) const {
    if (text.fill) return *text.fill;
    if (!text.origin || !templates_) return std::nullopt;
    for (const auto& t : templates_->searchable()) {
        if (t.id != text.origin->templateID) continue;
        FillOrigin origin(t, true);
        origin.pack = text.origin->packID;
        return origin;
    }
    return std::nullopt;
}

bool FillRoad::presentFill(const RoadTemplate& text, const FieldSnapshot& field, int64_t deleting,
                           const std::string& note, int keys) {
    if (!text.snippet || !text.snippet->isFillable()) return false;
    std::optional<FillOrigin> origin = originOf(text);
    if (!asks(*text.snippet, origin)) return false;
    BlankFill::Target target;
    target.field = field;
    target.deleting = deleting;
    return fill_.present(*text.snippet, origin, target, note, keys);
}

bool FillRoad::presentFillInEditor(const RoadTemplate& text, const std::shared_ptr<PracticeEditor>& editor,
                                   int64_t deleting, const std::string& note, int keys) {
    if (!editor || !text.snippet || !text.snippet->isFillable()) return false;
    std::optional<FillOrigin> origin = originOf(text);
    if (!asks(*text.snippet, origin)) return false;
    return fill_.present(*text.snippet, origin, BlankFill::Target::inEditor(editor, deleting), note, keys);
}

void FillRoad::beginInEditor(const RoadTemplate& text, const std::shared_ptr<PracticeEditor>& editor, int64_t base) {
    // The first stop's selection is the walk's, not a move of the writer's.
    applyInEditor_([&] { walk_.begin(text, editor, base); });
    if (!editor || !text.snippet || text.snippet->hasStops() || text.snippet->stops.empty()) return;
    // One line with its caret mark inside: the caret goes to the mark.
    const int64_t mark = text.snippet->stops.back().lower;
    if (mark >= static_cast<int64_t>(text.snippet->characters.size())) return;
    if (editor->selection() != UTF16Range{base + utf16Length(text.text), 0}) return;
    std::string before;
    for (int64_t i = 0; i < mark; ++i) before += text.snippet->characters[static_cast<std::size_t>(i)];
    applyInEditor_([&] { editor->select(UTF16Range{base + utf16Length(before), 0}); });
}

bool FillRoad::walkKey(const std::shared_ptr<PracticeEditor>& editor, uint16_t code, KeyFlags modifiers,
                       const std::string& text) {
    bool taken = false;
    applyInEditor_([&] { taken = walk_.key(editor, code, modifiers, text); });
    return taken;
}

void FillRoad::begin(const RoadTemplate& text, int64_t deleting, const FieldSnapshot& field) {
    walk_.begin(text, deleting, field);
    if (!text.snippet || text.snippet->hasStops() || text.snippet->stops.empty()) return;
    // One line with its caret mark inside: no stops to walk, the caret goes to the mark.
    const int64_t mark = text.snippet->stops.back().lower;
    if (mark >= static_cast<int64_t>(text.snippet->characters.size())) return;
    std::string before;
    for (int64_t i = 0; i < mark; ++i) before += text.snippet->characters[static_cast<std::size_t>(i)];
    placeCaret(BlankFill::Target{field, deleting}, text.text, utf16Length(before));
}

KeyVerdict FillRoad::keyDown(const KeyDown& key) {
    // A card for an own editor takes that editor's keys there.
    if (fill_.isOpen() && fill_.active()->target.own) return KeyVerdict::next;
    if (!fill_.isOpen()) {
        // Tab and Shift-Tab step through the stops of the template in the application in front.
        if (!walk_.walkingInField() || key.code != KeyCode::tab ||
            (key.modifiers & (KeyFlag::control | KeyFlag::option | KeyFlag::command)))
            return KeyVerdict::next;
        std::optional<pid_t> front = road_.field ? road_.field->frontPID() : std::nullopt;
        if (front && *front != walk_.active()->pid) {
            Log::debug("WALK", "Tab in another application than the walk's: passed on");
            return KeyVerdict::next;
        }
        // The application has this Tab already (the walk's claim was not in place yet): the
        // field is no longer what the walk knows.
        if (key.passedOn()) {
            Log::debug("WALK", "Tab reached the application before its claim: the walk ends");
            walk_.end();
            return KeyVerdict::next;
        }
        if (!key.repeat) walk_.step((key.modifiers & KeyFlag::shift) == 0);
        return KeyVerdict::swallow;
    }
    if (key.modifiers & (KeyFlag::control | KeyFlag::command)) return KeyVerdict::next;
    // The card's claim was not in place yet: the key went into the field, which is no longer
    // what the card would fill. The card closes and the key is the application's.
    if (key.passedOn()) {
        fill_.close();
        return KeyVerdict::next;
    }
    fill_.handleKey(key.code, key.text, (key.modifiers & KeyFlag::shift) != 0, (key.modifiers & KeyFlag::option) != 0);
    return KeyVerdict::swallow;
}

void FillRoad::focusStep(FocusStep step) {
    if (step != FocusStep::endTemplateWalk) return;
    // Focus notices come over the accessibility bus, after the keys, and may name the field by
    // another of its objects: one while the card's or the walk's application is still in front
    // is no move away. The walk goes on while the application in front is not known yet (the
    // first notice the program hears), as its Tab does.
    const auto& card = fill_.active();
    std::optional<pid_t> front = (card || walk_.walking()) && road_.field ? road_.field->frontPID() : std::nullopt;
    if (!card || !front || *front != card->target.field.pid) fill_.close();
    if (walk_.walking() && front && *front != walk_.active()->pid) {
        Log::debug("WALK", "another application is in front: the walk ends");
        walk_.end();
    }
}

}  // namespace moxel
