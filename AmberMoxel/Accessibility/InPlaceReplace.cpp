#include "Accessibility/InPlaceReplace.h"

#include <algorithm>

#include "Platform/Graphemes.h"

namespace moxel {

namespace {

bool holdsLineBreak(std::string_view text) {
    bool found = false;
    graphemes::forEach(text, [&](std::size_t start, std::size_t end) {
        found = graphemes::isLineBreakScalar(graphemes::firstScalar(text.substr(start, end - start)));
        return !found;
    });
    return found;
}

}  // namespace

InPlaceReplace::InPlaceReplace(std::shared_ptr<KeyboardSystem> keyboard, std::shared_ptr<Clock> uptime)
    : InPlaceReplace(std::move(keyboard), std::move(uptime), Timings{}) {}

InPlaceReplace::InPlaceReplace(std::shared_ptr<KeyboardSystem> keyboard, std::shared_ptr<Clock> uptime,
                               Timings timings)
    : keyboard_(std::move(keyboard)), clock_(std::move(uptime)), timings_(timings) {}

int64_t InPlaceReplace::caretAfter(int64_t caret, UTF16Range range, int64_t newLength) {
    if (caret >= range.end()) return caret + (newLength - range.length);
    if (caret > range.location) return range.location + newLength;
    return caret;
}

std::optional<std::string> InPlaceReplace::check(UTF16Range range, const MarkSource& source,
                                                 const std::string& text, bool inputMethodActive) {
    auto old = utf16Substring(source.text, range);
    if (!old) return std::nullopt;
    if (keyboard_->secureInput() || inputMethodActive) return std::nullopt;
    if (text.empty() || graphemes::utf16Units(text) > newTextLimit || holdsLineBreak(text)) return std::nullopt;
    auto front = keyboard_->frontPID();
    if (!front || *front != source.pid) return std::nullopt;
    if (!source.fieldRange(range)) return std::nullopt;
    return old;
}

std::optional<InPlaceReplace::Replacement> InPlaceReplace::prepare(UTF16Range range, const MarkSource& source,
                                                                   const std::string& text,
                                                                   SelectionEditing& editing) {
    auto old = utf16Substring(source.text, range);
    if (!old) return std::nullopt;
    auto field = source.fieldRange(range);
    if (!field) return std::nullopt;
    editing.setTimeout(timings_.settledTimeout);
    auto selection = editing.selection();
    if (!selection || selection->length != 0) return std::nullopt;
    if (editing.text(*field) != *old) return std::nullopt;
    int64_t n = graphemes::utf16Units(text);
    Replacement plan;
    plan.range = *field;
    plan.caret = {selection->location, 0};
    plan.back = caretAfter(selection->location, *field, n);
    plan.fixed = {field->location, n};
    plan.settable = editing.selectedTextSettable();
    plan.oldText = *old;
    plan.newText = text;
    return plan;
}

ReplaceOutcome InPlaceReplace::exchange(const Replacement& plan, pid_t pid, SelectionEditing& editing,
                                        const std::function<bool()>& stillWanted) {
    const auto start = clock_->now();
    auto elapsed = [&] { return seconds(clock_->now() - start); };
    auto remaining = [&] { return timings_.budget - elapsed(); };
    // Gives the next call its time, or answers false when there is no time for one.
    auto mayCall = [&] {
        double left = remaining();
        if (left <= timings_.minimumForCall) return false;
        editing.setTimeout(std::min(left, timings_.callLimit));
        return true;
    };
    auto settle = [&] { editing.setTimeout(timings_.settledTimeout); };
    auto restore = [&] {
        editing.setTimeout(timings_.restoreLimit);
        editing.select(plan.caret, 0, 0, *clock_);
        settle();
        return ReplaceOutcome::refused;
    };
    auto placeBack = [&](ReplaceOutcome outcome) {
        editing.setTimeout(timings_.restoreLimit);
        editing.select({plan.back, 0}, 0, 0, *clock_);
        settle();
        return outcome;
    };
    // Polls `done` every `poll` seconds for at most `limit` seconds from now (and while budget remains).
    auto pollFor = [&](double limit, const std::function<bool()>& done) {
        double until = elapsed() + limit;
        while (true) {
            if (!mayCall()) return false;
            if (done()) return true;
            if (elapsed() + timings_.poll > until || remaining() - timings_.poll <= timings_.minimumForCall)
                return false;
            clock_->sleepFor(duration(timings_.poll));
        }
    };
    auto refuse = [&] {
        settle();
        return ReplaceOutcome::refused;
    };

    // Nothing is changed until the field is found as the plan left it: the user's caret where it
    // was and the old text at the range, the same application in front, no secure input.
    if (remaining() <= timings_.minimumForCall) return refuse();
    if (keyboard_->secureInput()) return refuse();
    auto front = keyboard_->frontPID();
    if (!front || *front != pid) return refuse();
    if (!mayCall() || editing.selection() != plan.caret) return refuse();
    if (!mayCall() || editing.text(plan.range) != plan.oldText) return refuse();
    if (stillWanted && !stillWanted()) return refuse();

    // Select the old text.
    if (!mayCall()) return refuse();
    editing.setSelection(plan.range);
    if (!pollFor(timings_.selectConfirm, [&] { return editing.selection() == plan.range; })) return restore();

    bool type = !plan.settable;
    if (plan.settable) {
        if (remaining() <= timings_.setNeeds) return restore();
        if (!mayCall() || !editing.setSelectedText(plan.newText)) {
            type = true;
        } else {
            if (pollFor(timings_.setReadBack, [&] { return editing.text(plan.fixed) == plan.newText; }))
                return placeBack(ReplaceOutcome::written);
            std::optional<UTF16Range> now;
            bool asked = mayCall();
            if (asked) now = editing.selection();
            if (!asked || !now || *now == UTF16Range{plan.fixed.end(), 0})
                return placeBack(ReplaceOutcome::notConfirmed);  // written, as far as can be told
            if (*now == plan.range && mayCall() && editing.text(plan.range) == plan.oldText)
                type = true;  // the write had no effect
            else
                return restore();
        }
    }
    if (!type) return restore();

    // Typing replaces the selected old text: everything that could refuse is checked first.
    std::vector<KeyPress> presses = FieldTyping::textPresses(plan.newText);
    if (presses.empty()) return restore();
    for (const auto& press : presses)
        if (!keyboard_->canPost(press)) return restore();
    front = keyboard_->frontPID();
    if (!front || *front != pid || keyboard_->secureInput()) return restore();
    // A modifier the user holds would join the typed presses.
    if (keyboard_->heldModifiersJoinPresses() && (keyboard_->modifierFlags() & ModifierFlag::held)) return restore();
    if (remaining() <= timings_.typeNeeds) return restore();
    if (!keyboard_->post(presses, pid)) {
        settle();
        return ReplaceOutcome::notConfirmed;
    }
    if (pollFor(timings_.typedReadBack, [&] { return editing.text(plan.fixed) == plan.newText; }))
        return placeBack(ReplaceOutcome::written);
    settle();
    return ReplaceOutcome::notConfirmed;
}

ReplaceOutcome InPlaceReplace::replace(UTF16Range range, const MarkSource& source, const std::string& text,
                                       SelectionEditing& editing, bool inputMethodActive,
                                       const std::function<bool()>& quiet) {
    if (!check(range, source, text, inputMethodActive)) return ReplaceOutcome::refused;
    auto plan = prepare(range, source, text, editing);
    if (!plan) return ReplaceOutcome::refused;
    if (quiet && !quiet()) return ReplaceOutcome::refused;
    if (keyboard_->secureInput()) return ReplaceOutcome::refused;
    auto front = keyboard_->frontPID();
    if (!front || *front != source.pid) return ReplaceOutcome::refused;
    return exchange(*plan, source.pid, editing);
}

}  // namespace moxel
