#include "Accessibility/SelectionMoves.h"

#include <cstdlib>

#include "Platform/Graphemes.h"

namespace moxel {

bool isRightToLeftScalar(char32_t c) { return (c >= 0x0590 && c <= 0x08FF) || (c >= 0xFB1D && c <= 0xFDFF); }

std::optional<std::string> utf16Substring(std::string_view text, UTF16Range range) {
    auto bytes = textRange(text, range);
    if (!bytes) return std::nullopt;
    return std::string(text.substr(bytes->start, bytes->size()));
}

std::optional<UTF16Range> selectedRange(const ElementRef& element, const std::optional<EditableDocument>& document,
                                        TextFieldAccess& access) {
    if (document) return document->selection();
    auto value = access.value(element, AX::selectedTextRange);
    auto* range = valueAs<UTF16Range>(value);
    if (!range) return std::nullopt;
    return *range;
}

bool SelectionEditing::select(UTF16Range range, int tries, double pause, Clock& clock) {
    setSelection(range);
    if (tries <= 0) return true;
    for (int i = 0; i < tries; ++i) {
        if (i > 0) clock.sleepFor(duration(pause));
        if (selection() == range) return true;
    }
    return false;
}

SystemSelectionEditing::SystemSelectionEditing(ElementRef element, TextFieldAccess& access, SelectionSetter& setter,
                                               std::optional<EditableDocument> document)
    : element_(std::move(element)), access_(&access), setter_(&setter), document_(std::move(document)) {}

std::optional<UTF16Range> SystemSelectionEditing::selection() { return selectedRange(element_, document_, *access_); }

bool SystemSelectionEditing::setSelection(UTF16Range range) {
    if (range.location < 0 || range.length < 0) return false;
    return setter_->setSelection(document_ ? document_->element() : element_, range);
}

std::optional<std::string> SystemSelectionEditing::text(UTF16Range range) {
    auto value = access_->value(element_, AX::stringForRange, range);
    auto* text = valueAs<std::string>(value);
    if (!text) return std::nullopt;
    std::string out;
    out.reserve(text->size());
    for (std::size_t i = 0; i < text->size(); ++i) {
        if (i + 1 < text->size() && (unsigned char)(*text)[i] == 0xC2 && (unsigned char)(*text)[i + 1] == 0xA0) {
            out.push_back(' ');
            ++i;
        } else {
            out.push_back((*text)[i]);
        }
    }
    return out;
}

bool SystemSelectionEditing::selectedTextSettable() { return setter_->selectedTextSettable(element_); }

bool SystemSelectionEditing::setSelectedText(const std::string& text) {
    auto range = selection();
    if (!range) return false;
    return setter_->replaceText(element_, *range, text);
}

void SystemSelectionEditing::setTimeout(double seconds) {
    access_->setTimeout(element_, seconds);
    setter_->setTimeout(element_, seconds);
}

SelectionMoves::SelectionMoves(std::shared_ptr<KeyboardSystem> keyboard, std::shared_ptr<Clock> clock)
    : keyboard_(std::move(keyboard)), clock_(std::move(clock)) {}

bool SelectionMoves::select(const SelectionMove& move, UTF16Range from, std::optional<int64_t> base,
                            SelectionEditing* editing, pid_t pid, bool inputMethodActive) {
    if (keyboard_->secureInput() || inputMethodActive) return false;
    auto front = keyboard_->frontPID();
    if (!front || *front != pid) return false;
    if (!base || !editing) return arrows(move, pid);

    editing->setTimeout(timeout);
    UTF16Range left{*base + from.location, from.length};
    // A host that answers from a cache may still show the selection from before the last keys
    // typed into the stop: it is read again until it shows where the walk left it.
    auto current = editing->selection();
    if (current && *current != left) current = untilShown(*editing, left);
    // The user moved the selection since the walk left it.
    if (current && *current != left) return false;

    UTF16Range target{*base + move.location, move.length};
    std::optional<UTF16Range> after;
    if (target.location >= 0 && target.length >= 0) {
        if (editing->setSelection(target)) {
            // The host took it: it shows the move once it is done, late in a slow host. Arrows
            // now would move the selection a second time once the set lands.
            after = untilShown(*editing, target);
            if (after == target) return true;
            return after == left && arrows(move, pid);  // the field ignored the set it took
        }
        for (int i = 0; i < 4; ++i) {
            if (i > 0) clock_->sleepFor(duration(pause));
            if (editing->selection() == target) return true;
        }
    }
    after = editing->selection();
    if (!after || *after == left) return arrows(move, pid);  // the field refused the set
    return false;
}

std::optional<UTF16Range> SelectionMoves::untilShown(SelectionEditing& editing, UTF16Range range) {
    const auto deadline = clock_->now() + duration(settleLimit);
    for (;;) {
        auto read = editing.selection();
        if (read == range || clock_->now() >= deadline) return read;
        clock_->sleepFor(duration(pause));
    }
}

bool SelectionMoves::arrows(const SelectionMove& move, pid_t pid) {
    if (move.shift < -arrowLimit || move.shift > arrowLimit || move.extend < 0 || move.extend > arrowLimit) return false;
    int64_t count = std::llabs(move.shift) + (move.collapse ? 1 : 0) + move.extend;
    if (count > arrowLimit) return false;
    std::vector<KeyPress> presses;
    if (move.collapse) presses.push_back(KeyPress::rightArrow());
    for (int64_t i = 0; i < std::llabs(move.shift); ++i)
        presses.push_back(move.shift < 0 ? KeyPress::leftArrow() : KeyPress::rightArrow());
    for (int64_t i = 0; i < move.extend; ++i) presses.push_back(KeyPress::rightArrow(ModifierFlag::shift));
    for (const auto& press : presses)
        if (!keyboard_->canPost(press)) return false;
    auto front = keyboard_->frontPID();
    if (!front || *front != pid) return false;
    // A held Shift would turn plain arrows into a selection.
    for (int i = 0; i < 40; ++i)
        if (keyboard_->modifierFlags() & ModifierFlag::shift) clock_->sleepFor(duration(0.01));
    if (!presses.empty() && !keyboard_->post(presses, pid)) return false;
    clock_->sleepFor(duration(0.05));
    return true;
}

bool SelectionMoves::moveCaret(int64_t offset, const MarkSource& source, SelectionEditing& editing,
                               bool inputMethodActive) {
    if (offset < source.caret || offset > graphemes::utf16Units(source.text)) return false;
    if (offset == source.caret) return true;
    if (keyboard_->secureInput() || inputMethodActive) return false;
    auto front = keyboard_->frontPID();
    if (!front || *front != source.pid) return false;
    auto caret = source.fieldRange({source.caret, 0});
    auto target = source.fieldRange({offset, 0});
    if (!caret || !target) return false;
    auto between = utf16Substring(source.text, {source.caret, offset - source.caret});
    if (!between) return false;

    editing.setTimeout(timeout);
    UTF16Range here{caret->location, 0};
    if (editing.selection() != here) return false;
    if (editing.select({target->location, 0}, 3, 0.01, *clock_)) return true;

    // Arrow fallback: one Right press per character. In right-to-left text the arrows move
    // the other way, so that is refused.
    for (char32_t c : graphemes::scalars(*between))
        if (isRightToLeftScalar(c)) return false;
    std::vector<KeyPress> presses(graphemes::count(*between), KeyPress::rightArrow());
    for (const auto& press : presses)
        if (!keyboard_->canPost(press)) return false;
    if (editing.selection() != here) return false;
    front = keyboard_->frontPID();
    if (!front || *front != source.pid) return false;
    if (!keyboard_->post(presses, source.pid)) return false;
    clock_->sleepFor(duration(0.05));
    return true;
}

}  // namespace moxel
