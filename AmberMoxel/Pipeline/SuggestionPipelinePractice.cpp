// The application's own editors in the suggestion road: their text and caret stand in for a
// field read, they draw the guess themselves and take accepted words as undo steps of their own.
#include <unicode/unistr.h>

#include "Completion/CompletionText.h"
#include "Platform/Graphemes.h"
#include "Latency/LatencyRecorder.h"
#include "Pipeline/GuessDrawing.h"
#include "Pipeline/SuggestionPipeline.h"
#include "Pipeline/SuggestionPipelinePractice.h"
#include "Platform/TextAnalysis.h"

namespace moxel {

namespace {

constexpr double manualBudget = 10;

icu::UnicodeString units(const std::string& text) { return icu::UnicodeString::fromUTF8(text); }

std::string utf8(const icu::UnicodeString& text) {
    std::string out;
    text.toUTF8String(out);
    return out;
}

bool isBreak(char16_t unit) {
    return (unit >= 0x0A && unit <= 0x0D) || unit == 0x85 || unit == 0x2028 || unit == 0x2029;
}

}  // namespace

std::shared_ptr<SuggestionPipeline::PracticeEditor> SuggestionPipeline::practiceAsSeen() const {
    auto editor = practiceView_.lock();
    if (!editor || !practiceText_ || !practiceSelection_) return nullptr;
    if (editor->text() != *practiceText_) return nullptr;
    if (editor->selection() != *practiceSelection_) return nullptr;
    if (!editor->focused()) return nullptr;
    if (editor->composing()) return nullptr;
    return editor;
}

void SuggestionPipeline::requestPractice(const std::shared_ptr<PracticeEditor>& editor, std::optional<double> started,
                                         double debounce, bool manual) {
    if (!editor) return;
    double t = started ? *started : readClock();
    if (!started && !manual) s_.timing->practiceKey(t);
    if (settings().paused || editor->composing()) {
        invalidate(false);
        return;
    }
    // A template walk owns the editor's changes.
    if (s_.templates && s_.templates->walking()) return;
    UTF16Range selection = editor->selection();
    if (selection.length != 0) {
        invalidate(false);
        return;
    }
    std::string text = editor->text();
    icu::UnicodeString whole = units(text);
    int64_t caret = std::clamp<int64_t>(selection.location, 0, whole.length());
    s_.prompt->noteWriting(utf8(whole.tempSubString(0, static_cast<int32_t>(caret))),
                         utf8(whole.tempSubString(static_cast<int32_t>(caret))));
    // Nothing is offered in the middle of a line: only white space (a no-break space, an
    // ideographic space as well as spaces and tabs) may follow the caret on its line.
    bool midLine = false;
    const std::string rest = utf8(whole.tempSubString(static_cast<int32_t>(caret)));
    graphemes::forEach(rest, [&](std::size_t at, std::size_t end) {
        const std::string_view character = std::string_view(rest).substr(at, end - at);
        if (graphemes::isLineBreakScalar(graphemes::firstScalar(character))) return false;
        if (graphemes::isWhiteSpace(character)) return true;
        midLine = true;
        return false;
    });
    if (midLine) {
        invalidate(false);
        return;
    }
    if (caret == 0) {
        invalidate(false);
        return;
    }
    std::string before = utf8(whole.tempSubString(0, static_cast<int32_t>(caret)));
    if (s_.menus && s_.menus->typing(before)) {
        invalidate(true);
        s_.menus->present(before, editor);
        return;
    }
    if (s_.offers->commandLine(before)) {
        // A finished line command is not run here; a note command warms the instruction model.
        std::string after = utf8(whole.tempSubString(static_cast<int32_t>(caret)));
        auto line = s_.offers->lineCommand(before, after, std::nullopt);
        if (line && line->note) s_.model->warmInstructions();
        invalidate(false);
        return;
    }
    std::string cause = "typed";
    double budgetSeconds = budget;
    if (manual) {
        cause = "manual";
        budgetSeconds = manualBudget;
    } else if (typeThroughPractice(editor, t)) {
        return;
    }
    uint64_t r = begin(t, budgetSeconds, cause, false);
    setRecordApp(r, "scratchpad");
    manualPending_ = manual;
    practiceView_ = editor;
    // The key that takes the next word, shown after the guess in the editor once the Tab-hint delay
    // has passed on the uptime clock, when the guess left room for it. Every guess shown starts the
    // wait again (the editor takes a shown key away with it); a change of the guess, a pause or
    // another road's suggestion before the wait ends shows none.
    if (auto* keyCap = dynamic_cast<PracticeKeyCap*>(editor.get())) {
        std::weak_ptr<bool> life = life_;
        std::weak_ptr<PracticeEditor> weak = editor;
        auto label = [this, life]() -> std::optional<std::string> {
            if (life.expired()) return std::nullopt;
            std::string text = settings().wordAccept.label;
            if (text.empty()) return std::nullopt;
            return text;
        };
        auto shown = [this, life, weak] {
            if (life.expired()) return;
            auto current = weak.lock();
            if (!current || external_ || practiceView_.lock() != current) return;
            cancelTabHint();
            auto* cap = dynamic_cast<PracticeKeyCap*>(current.get());
            if (!cap || !cap->hasKeyCapRoom()) return;
            const uint64_t r = session_.revision;
            const uint64_t turn = ++hintTurn_;
            hintTask_ = startTask();
            after(hintTask_, s_.uptime, settings().tabHintDelay, [this, r, turn, weak] {
                hintTask_ = nullptr;
                if (hintTurn_ != turn || session_.revision != r || settings().paused || visibleSuggestion_.empty() ||
                    external_)
                    return;
                auto editor = weak.lock();
                if (!editor || practiceView_.lock() != editor) return;
                if (auto* cap = dynamic_cast<PracticeKeyCap*>(editor.get())) cap->revealKeyCap();
            });
        };
        keyCap->useRoad(PracticeKeyCap::Road{std::move(label), std::move(shown)});
    }
    practiceText_ = text;
    practiceSelection_ = UTF16Range{caret, 0};
    TextContext context(std::string_view(text), caret);
    generation_ = startTask();
    auto task = generation_;
    after(task, s_.continuous, debounce, [this, task, context, r, t] {
        mark(LatencyStage::request, r);
        mark(LatencyStage::read, r);
        generate(task, context, r, t, false);
    });
}

bool SuggestionPipeline::typeThroughPractice(const std::shared_ptr<PracticeEditor>& editor, double started) {
    if (!keysGoThrough(true) || practiceView_.lock() != editor) return false;
    if (!practiceText_ || !practiceSelection_ || practiceSelection_->length != 0) return false;
    UTF16Range now = editor->selection();
    if (now.length != 0) return false;
    icu::UnicodeString text = units(editor->text());
    icu::UnicodeString was = units(*practiceText_);
    int32_t at = static_cast<int32_t>(practiceSelection_->location);
    int32_t grown = text.length() - was.length();
    if (grown <= 0 || now.location != at + grown || was.length() < at) return false;
    if (text.tempSubString(0, at) != was.tempSubString(0, at)) return false;
    if (text.tempSubString(at + grown) != was.tempSubString(at)) return false;
    std::string typed = utf8(text.tempSubString(at, grown));

    openKept(false, started);
    if (session_.typeThrough(typed)) {
        practiceText_ = editor->text();
        practiceSelection_ = now;
        if (session_.suggestion && renderRemainder()) {
            markKept(LatencyStage::moved);
            endKept("kept");
            topUp();
            return true;
        }
    }
    endKept("dropped");
    return false;
}

void SuggestionPipeline::placeInPractice(std::shared_ptr<Task> task, uint64_t r, const std::string& offer,
                                         bool modelWrote) {
    // A template walk that began meanwhile owns the editor.
    if (!practiceAsSeen() || (s_.templates && s_.templates->walking())) {
        invalidate(false);
        return;
    }
    pauseForTyping(task, r, modelWrote, [this, task, r, offer, modelWrote] {
        if (task->cancelled || session_.revision != r) return;
        if (draft_ && draft_->revision == r) cancelTask(holdTask_);
        if (!session_.receive(offer, r, readClock())) return;
        topUpOpen_ = modelWrote;
        if (!renderRemainder()) return;
        const double started = session_.startedAt;
        afterGuessDrawn(
            practiceView_.lock(), life_,
            [this, r, started] {
                const bool open = open_.count(r) > 0;
                mark(LatencyStage::drawn, r);
                endRecord(r, "shown");
                if (open) suggestionShown(started);
            },
            [this, r] { endRecord(r, "abandoned"); });
    });
}

bool SuggestionPipeline::acceptInPractice(bool all) {
    // A suggestion for another application's field is not this editor's to take.
    if (external_) return false;
    auto set = settings();
    pendingReplay_ = all ? set.allAccept : set.wordAccept;
    practiceKey_ = true;
    practiceKeyUnused_ = false;
    accept(all, readClock(), pendingReplay_);
    practiceKey_ = false;
    // Nothing shown and nothing under way: the editor handles its own key.
    return !practiceKeyUnused_;
}

bool SuggestionPipeline::acceptInPracticeEditor(const std::shared_ptr<PracticeEditor>& editor, bool all,
                                                const std::string& text, int64_t replace, uint64_t r, double now) {
    int64_t start = practiceSelection_->location - replace;
    if (start < 0) {
        invalidate(false);
        return false;
    }
    icu::UnicodeString expected = units(*practiceText_);
    expected.replace(static_cast<int32_t>(start), static_cast<int32_t>(replace), units(text));
    int64_t length = utf16Length(text);
    applyingPractice_ = true;
    editor->insert(text, UTF16Range{start, replace});
    applyingPractice_ = false;
    if (units(editor->text()) != expected || editor->selection() != UTF16Range{start + length, 0} ||
        !session_.consume(text, r, now)) {
        invalidate(false);
        s_.feedback->react(MoxelReaction::refused);
        return false;
    }
    practiceText_ = editor->text();
    practiceSelection_ = editor->selection();
    s_.feedback->react(replace >= 1 ? MoxelReaction::expanded : all ? MoxelReaction::tookAll : MoxelReaction::tookWord);
    finishAcceptance();
    return true;
}

bool SuggestionPipeline::replacePracticeLine(const std::shared_ptr<PracticeEditor>& editor, int64_t units,
                                             const std::string& text) {
    if (!editor) return false;
    const UTF16Range at = editor->selection();
    if (at.length != 0 || units < 0 || at.location < units) return false;
    // One undo step of the editor's own, which it does not take for the writer's typing.
    applyInPractice([&] { editor->insert(text, UTF16Range{at.location - units, units}); });
    practiceText_ = editor->text();
    practiceSelection_ = editor->selection();
    return true;
}

void SuggestionPipeline::suggestInPractice() {
    auto editor = scratchpad_.lock();
    if (!editor) return;
    if (!s_.model->ready() || settings().paused) return;
    editor->takeKeyboard();
    requestPractice(editor, std::nullopt, 0, true);
}

void SuggestionPipeline::tryTemplate(const std::string& trigger) {
    if (trigger.empty()) return;
    tryCommand(settings().templatePrefix + trigger);
}

void SuggestionPipeline::tryCommand(const std::string& text) {
    tryingShortcut_ = text;
    s_.app->showWrite();
    focusScratchpad();
}

void SuggestionPipeline::focusScratchpad() {
    auto editor = scratchpad_.lock();
    if (!editor) return;
    // Without a window the shortcut waits: the editor types it once it is put into one.
    if (!editor->hasWindow()) return;
    editor->takeKeyboard();
    if (!tryingShortcut_) return;
    std::string shortcut = std::move(*tryingShortcut_);
    tryingShortcut_.reset();
    typeShortcut(shortcut, editor);
}

void SuggestionPipeline::typeShortcut(const std::string& shortcut, const std::shared_ptr<PracticeEditor>& editor) {
    if (!editor) return;
    std::string text = editor->text();
    editor->select(UTF16Range{utf16Length(text), 0});
    icu::UnicodeString units16 = units(text);
    // The shortcut starts a line of its own. The line break goes in as text, not as a Return: a
    // menu open at the end of the text (its own trigger typed there before) takes a Return for
    // its row, and the shortcut then ran into the line before it and never expanded.
    if (!units16.isEmpty() && !isBreak(units16.charAt(units16.length() - 1)))
        editor->insert("\n", UTF16Range{utf16Length(text), 0});
    graphemes::forEach(shortcut, [&](std::size_t at, std::size_t end) {
        editor->keyDown(shortcut.substr(at, end - at), 0, 0);
        return true;
    });
    AcceptKey key = settings().wordAccept;
    std::string characters;
    switch (key.keyCode) {
    case 48: characters = "\t"; break;
    case 49: characters = " "; break;
    case 36:
    case 76: characters = "\r"; break;
    default: break;
    }
    editor->keyDown(characters, key.keyCode, key.modifiers);
}

}  // namespace moxel
