#include "Accessibility/FieldTyping.h"

#include <algorithm>
#include <iterator>

#include "Platform/Graphemes.h"
#include "Platform/Log.h"

namespace moxel {

int KeyPress::virtualKeyCode() const {
    switch (key) {
    case Key::backspace: return 51;
    case Key::text: return 0;
    case Key::returnKey: return 36;
    case Key::leftArrow: return 123;
    case Key::rightArrow: return 124;
    case Key::v: return 9;
    case Key::c: return 8;
    }
    return 0;
}

bool KeyboardInputState::requiresHostControl() { return false; }

namespace {

// Some hosts handle a Backspace after the characters posted right behind it (the word processor
// does): deletions go out first, and the text once the field shows them gone. The field is read
// at once, then again after 5 ms, 10 ms and every 20 ms, for at most `deletionWaitMs` of pauses;
// where the field is not read again, the text follows its deletions after `deletionSettle`.
constexpr int deletionPausesMs[] = {5, 10, 20};
constexpr int deletionWaitMs = 500;
constexpr double deletionSettle = 0.02;

bool hasLineFeedOrReturn(std::string_view text) { return text.find_first_of("\n\r") != std::string_view::npos; }

bool beginsWithLineBreak(std::string_view text) {
    bool found = false;
    graphemes::forEach(text, [&](std::size_t start, std::size_t end) {
        if (graphemes::isLineBreakScalar(graphemes::firstScalar(text.substr(start, end - start)))) found = true;
        return !found;
    });
    return found;
}

// Lines split at LF, CRLF or a lone CR.
std::vector<std::string_view> splitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\n' && text[i] != '\r') continue;
        lines.push_back(text.substr(start, i - start));
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        start = i + 1;
    }
    lines.push_back(text.substr(start));
    return lines;
}

// Waits until a read of the field shows the `deleting` characters before the caret of
// `expected` gone; the text goes anyway once the pauses reach `deletionWaitMs`.
void awaitDeletion(Clock& clock, const FieldSnapshot& expected, int64_t deleting, const FieldReread& reread) {
    const std::string_view prefix = expected.context.prefix;
    const int64_t units = graphemes::utf16Units(prefix.substr(graphemes::offsetOfLast(prefix, std::size_t(deleting))));
    constexpr std::size_t steps = std::size(deletionPausesMs);
    int waitedMs = 0;
    for (std::size_t poll = 0;; ++poll) {
        FieldRead fresh = reread();
        const FieldSnapshot* now = fresh.snapshot();
        if (now && now->documentLength == expected.documentLength - units &&
            now->selection.location == expected.selection.location - units)
            return;
        if (waitedMs >= deletionWaitMs) return;
        const int pauseMs = std::min(deletionPausesMs[std::min(poll, steps - 1)], deletionWaitMs - waitedMs);
        clock.sleepFor(duration(pauseMs / 1000.0));
        waitedMs += pauseMs;
    }
}

const char* outcomeName(TypingOutcome outcome) {
    switch (outcome) {
    case TypingOutcome::posted: return "posted";
    case TypingOutcome::fieldChanged: return "the field changed";
    case TypingOutcome::secureInput: return "secure input";
    case TypingOutcome::inputMethod: return "an input method";
    case TypingOutcome::otherProcessInFront: return "another process in front";
    case TypingOutcome::tooLong: return "too long";
    case TypingOutcome::tooManyDeletions: return "too many deletions";
    case TypingOutcome::nothingToDo: return "nothing to do";
    case TypingOutcome::lineBreak: return "a line break";
    case TypingOutcome::cannotMakeEvents: return "a press this keyboard cannot make";
    case TypingOutcome::cancelled: return "cancelled";
    case TypingOutcome::interrupted: return "interrupted";
    case TypingOutcome::modifiersHeld: return "modifiers held";
    }
    return "unknown";
}

}  // namespace

FieldTyping::FieldTyping(std::shared_ptr<KeyboardSystem> keyboard, std::shared_ptr<Clock> clock)
    : keyboard_(std::move(keyboard)), clock_(std::move(clock)) {}

std::vector<KeyPress> FieldTyping::textPresses(std::string_view line) {
    std::vector<KeyPress> presses;
    std::string chunk;
    int64_t units = 0;
    graphemes::forEach(line, [&](std::size_t start, std::size_t end) {
        std::string_view character = line.substr(start, end - start);
        int64_t n = graphemes::utf16Units(character);
        if (!chunk.empty() && units + n > chunkUnits) {
            presses.push_back(KeyPress::typed(std::move(chunk)));
            chunk.clear();
            units = 0;
        }
        chunk.append(character);
        units += n;
        return true;
    });
    if (!chunk.empty()) presses.push_back(KeyPress::typed(std::move(chunk)));
    return presses;
}

TypingPlan FieldTyping::typingBatches(std::string_view text, int64_t deleting, std::string_view bundleID) {
    uint64_t lineBreakFlags =
        bundleID == "com.microsoft.Excel" ? (ModifierFlag::control | ModifierFlag::option) : ModifierFlag::shift;
    TypingPlan plan;
    auto lines = splitLines(text);
    for (std::size_t k = 0; k < lines.size(); ++k) {
        KeyBatch batch;
        if (k == 0)
            for (int64_t i = 0; i < deleting; ++i) batch.push_back(KeyPress::backspace());
        else
            batch.push_back(KeyPress::returnKey(lineBreakFlags));
        auto presses = textPresses(lines[k]);
        batch.insert(batch.end(), presses.begin(), presses.end());
        plan.push_back(std::move(batch));
    }
    return plan;
}

bool FieldTyping::canPostAll(const TypingPlan& plan) {
    // Each check reads the keyboard map from the display server: a press repeated in the plan
    // (the Backspaces, the Returns) is checked once.
    std::vector<const KeyPress*> checked;
    for (const auto& batch : plan)
        for (const auto& press : batch) {
            if (std::any_of(checked.begin(), checked.end(), [&](const KeyPress* p) { return *p == press; })) continue;
            if (!keyboard_->canPost(press)) return false;
            checked.push_back(&press);
        }
    return true;
}

void FieldTyping::modifierWait() {
    auto held = [&] { return (keyboard_->modifierFlags() & ModifierFlag::held) || keyboard_->keysHeld(); };
    // Each check asks the display server: the wait ends at the first that finds nothing held.
    int checks = 0;
    for (; checks < modifierChecks; ++checks) {
        if (!held()) break;
        clock_->sleepFor(duration(modifierPause));
    }
    if (checks < modifierChecks || !keyboard_->heldModifiersJoinPresses()) return;
    // The presses would carry a modifier still down: wait on for its release.
    for (double waited = 0; waited < heldModifierLimit && held(); waited += modifierPause)
        clock_->sleepFor(duration(modifierPause));
}

bool FieldTyping::modifiersWouldJoin() {
    return keyboard_->heldModifiersJoinPresses() && (keyboard_->modifierFlags() & ModifierFlag::held);
}

TypingOutcome FieldTyping::insert(const Insert& request, const FieldReread& reread,
                                  const std::function<bool()>& inputMethodActive,
                                  const std::function<bool()>& proceed, const std::function<void()>& didPost) {
    const FieldSnapshot& expected = request.expected;
    // Each refusal names its check in the debug log: the road only hears that nothing went out.
    auto refuse = [](TypingOutcome outcome, std::string_view detail = {}) {
        std::string line = std::string("insert refused: ") + outcomeName(outcome);
        if (!detail.empty()) line += std::string(" (") + std::string(detail) + ")";
        Log::debug("TYPING", line);
        return outcome;
    };
    if (request.waitForModifiers) modifierWait();

    if (expected.canvas) {
        // An application that draws its own text cannot be read again: trust the snapshot.
        if (keyboard_->secureInput()) return refuse(TypingOutcome::secureInput);
        if (request.inputMethod) return refuse(TypingOutcome::inputMethod);
    } else {
        if (request.inputMethod) return refuse(TypingOutcome::inputMethod);
        FieldRead fresh = reread ? reread() : FieldRead::blocked("");
        const FieldSnapshot* snapshot = fresh.snapshot();
        if (!snapshot) {
            const std::string* why = fresh.blockedReason();
            return refuse(TypingOutcome::fieldChanged, why ? "not read: " + *why : "not read");
        }
        if (auto change = snapshot->difference(expected)) return refuse(TypingOutcome::fieldChanged, *change);
        if (keyboard_->secureInput()) return refuse(TypingOutcome::secureInput);
    }
    auto front = keyboard_->frontPID();
    if (!front || *front != expected.pid) return refuse(TypingOutcome::otherProcessInFront);

    if (graphemes::utf16Units(request.text) > textLimit) return refuse(TypingOutcome::tooLong);
    if (request.deleting > deletionLimit || request.deleting < 0) return refuse(TypingOutcome::tooManyDeletions);
    if (request.deleting == 0 && request.text.empty()) return refuse(TypingOutcome::nothingToDo);
    if (!request.lineBreaks && hasLineFeedOrReturn(request.text)) return refuse(TypingOutcome::lineBreak);

    TypingPlan plan = typingBatches(request.text, request.deleting, expected.bundleID);
    if (!canPostAll(plan)) return refuse(TypingOutcome::cannotMakeEvents);
    // Deletions followed by text go out on their own, and the text waits for them to show.
    const bool deletionFirst = !expected.canvas && reread && request.deleting > 0 && expected.selection.length == 0 &&
                               plan.front().size() > std::size_t(request.deleting);
    if (deletionFirst) {
        KeyBatch deletions(plan.front().begin(), plan.front().begin() + request.deleting);
        plan.front().erase(plan.front().begin(), plan.front().begin() + request.deleting);
        plan.insert(plan.begin(), std::move(deletions));
    }

    // The last checks, just before the first press goes out.
    if (keyboard_->secureInput()) return refuse(TypingOutcome::secureInput);
    if (modifiersWouldJoin()) return refuse(TypingOutcome::modifiersHeld);
    if (inputMethodActive && inputMethodActive()) return refuse(TypingOutcome::inputMethod);
    front = keyboard_->frontPID();
    if (!front || *front != expected.pid) return refuse(TypingOutcome::otherProcessInFront);
    if (proceed && !proceed()) return refuse(TypingOutcome::cancelled);

    if (!deletionFirst) return sendInOrder(plan, expected.pid, didPost);
    if (!keyboard_->post(plan.front(), expected.pid)) return refuse(TypingOutcome::interrupted);
    awaitDeletion(*clock_, expected, request.deleting, reread);
    plan.erase(plan.begin());
    return sendInOrder(plan, expected.pid, didPost);
}

TypingOutcome FieldTyping::sendInOrder(const TypingPlan& plan, pid_t pid, const std::function<void()>& didPost) {
    for (std::size_t index = 0; index < plan.size(); ++index) {
        const KeyBatch& batch = plan[index];
        // Once the first batch has gone out the plan runs to its end: stopping half way would
        // leave half a text in the field.
        if (!batch.empty() && !keyboard_->post(batch, pid)) return TypingOutcome::interrupted;
        if (index + 1 == plan.size()) {
            if (didPost) didPost();
            clock_->sleepFor(duration(finalPause));
        } else {
            clock_->sleepFor(duration(batchPause + pressPause * double(batch.size())));
        }
    }
    return TypingOutcome::posted;
}

bool FieldTyping::mayTypeNow(std::string_view text, int64_t deleting, pid_t pid, bool inputMethodActive) {
    if (keyboard_->secureInput() || inputMethodActive || modifiersWouldJoin()) return false;
    auto front = keyboard_->frontPID();
    if (!front || *front != pid) return false;
    if (deleting > deletionLimit || deleting < 0) return false;
    if (beginsWithLineBreak(text)) return false;
    if (graphemes::utf16Units(text) > textLimit) return false;
    if (text.empty() && deleting <= 0) return false;
    if (deleting > 0 && !keyboard_->canPost(KeyPress::backspace())) return false;
    for (const auto& press : textPresses(text))
        if (!keyboard_->canPost(press)) return false;
    return true;
}

bool FieldTyping::typeNow(std::string_view text, int64_t deleting, pid_t pid, bool inputMethodActive,
                          const FieldReread& reread, const std::function<bool()>& proceed) {
    if (!mayTypeNow(text, deleting, pid, inputMethodActive)) return false;
    const std::vector<KeyPress> deletions(std::size_t(deleting), KeyPress::backspace());
    const std::vector<KeyPress> typed = textPresses(text);
    auto go = [&](const std::vector<KeyPress>& presses) { return (!proceed || proceed()) && keyboard_->post(presses, pid); };
    if (deleting == 0) return go(typed);
    if (typed.empty()) return go(deletions);
    // The field as it stands before the deletions, when a read shows it with the caret after at
    // least the characters to delete: the text then waits until it shows them gone.
    std::optional<FieldSnapshot> before;
    if (reread) {
        FieldRead fresh = reread();
        const FieldSnapshot* now = fresh.snapshot();
        if (now && !now->canvas && now->pid == pid && now->selection.length == 0 &&
            graphemes::count(now->context.prefix) >= std::size_t(deleting))
            before = *now;
    }
    // The deletions are handed over ahead of the text, so that a host that takes a Backspace
    // after the characters that arrive with it still deletes first.
    if (!go(deletions)) return false;
    if (before)
        awaitDeletion(*clock_, *before, deleting, reread);
    else
        clock_->sleepFor(duration(deletionSettle));
    return keyboard_->post(typed, pid);
}

}  // namespace moxel
