#pragma once
// Moving the selection or the caret inside another application's focused field: first
// through accessibility (set, then read back), and by arrow-key presses where the field
// ignores that. Offsets are UTF-16 units of the field's text. Everything runs on the calling
// thread (the accessibility reader's queue); the pauses use the given clock.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>

#include "Accessibility/EditableDocument.h"
#include "Accessibility/FieldTyping.h"
#include "Accessibility/MarkSource.h"
#include "Accessibility/TextFieldAccess.h"
#include "Platform/Clock.h"

namespace moxel {

// One step of walking an expanded template: the range to select (counted from the template's
// start), whether to collapse a selection to its end first, characters to move the caret
// (negative: to the left) and characters to extend the selection to the right.
struct SelectionMove {
    int64_t location = 0;
    int64_t length = 0;
    bool collapse = false;
    int64_t shift = 0;
    int64_t extend = 0;
    bool finished = false;
    bool operator==(const SelectionMove&) const = default;
};

// The writes of a host's selection that raw reads do not cover. The AT-SPI implementation is
// AtspiSelectionSetter.
class SelectionSetter {
public:
    virtual ~SelectionSetter() = default;
    // Selects the range (a caret when its length is 0). The answer is the host's word, which
    // callers confirm by reading the selection back.
    virtual bool setSelection(const ElementRef& element, UTF16Range range) = 0;
    // Whether the element's text can be written without typing.
    virtual bool selectedTextSettable(const ElementRef& element) = 0;
    // Writes `text` in place of `range`. The new text is written before the old one is
    // removed, so a refused write loses nothing.
    virtual bool replaceText(const ElementRef& element, UTF16Range range, const std::string& text) = 0;
    // Time each later call on the element may take.
    virtual void setTimeout(const ElementRef& element, double seconds) = 0;
};

// Reading and setting one element's selection.
class SelectionEditing {
public:
    virtual ~SelectionEditing() = default;
    virtual const ElementRef& element() const = 0;
    // The selection, or nothing when it cannot be read.
    virtual std::optional<UTF16Range> selection() = 0;
    virtual bool setSelection(UTF16Range range) = 0;
    // The field's text in the range (no-break spaces read as spaces), or nothing.
    virtual std::optional<std::string> text(UTF16Range range) = 0;
    virtual bool selectedTextSettable() = 0;
    // Replaces the selected text.
    virtual bool setSelectedText(const std::string& text) = 0;
    // The time each call on the element may take.
    virtual void setTimeout(double seconds) = 0;

    // Sets the selection, then reads it back up to `tries` times, `pause` seconds apart (not
    // after the last); true when a read equals the range (at once with 0 tries).
    bool select(UTF16Range range, int tries, double pause, Clock& clock);
};

class SystemSelectionEditing final : public SelectionEditing {
public:
    // `document` when the element is a web area that holds its own selection.
    SystemSelectionEditing(ElementRef element, TextFieldAccess& access, SelectionSetter& setter,
                           std::optional<EditableDocument> document = std::nullopt);

    const ElementRef& element() const override { return element_; }
    std::optional<UTF16Range> selection() override;
    bool setSelection(UTF16Range range) override;
    std::optional<std::string> text(UTF16Range range) override;
    bool selectedTextSettable() override;
    bool setSelectedText(const std::string& text) override;
    void setTimeout(double seconds) override;

    const std::optional<EditableDocument>& document() const { return document_; }

private:
    ElementRef element_;
    TextFieldAccess* access_;
    SelectionSetter* setter_;
    std::optional<EditableDocument> document_;
};

// The selection of an element (of its document when it has one), or nothing.
std::optional<UTF16Range> selectedRange(const ElementRef& element, const std::optional<EditableDocument>& document,
                                        TextFieldAccess& access);

class SelectionMoves {
public:
    static constexpr int64_t arrowLimit = 2000;
    static constexpr double timeout = 0.3;  // per call on the element
    static constexpr double pause = 0.05;   // between reads of the selection
    // How long a host that took a selection may take to show it (a browser answers from a
    // cache its page updates later, slower under load).
    static constexpr double settleLimit = 1.5;

    SelectionMoves(std::shared_ptr<KeyboardSystem> keyboard, std::shared_ptr<Clock> clock);

    // Selects the next stop of a template walk. `from` is the selection the walk left in the
    // field and `base` the field offset the template's offsets count from (nothing: arrows
    // only). A set the host took is judged by reading the selection back until it shows;
    // arrows are pressed only when the field ignored or refused the set. False when the user
    // moved the selection since, or when the move could not be made.
    // `editing` may be null when `base` is nothing.
    bool select(const SelectionMove& move, UTF16Range from, std::optional<int64_t> base, SelectionEditing* editing,
                pid_t pid, bool inputMethodActive);

    // Moves a collapsed caret forward from `source.caret` to `offset` (an offset in
    // `source.text`). True at once when it is already there.
    bool moveCaret(int64_t offset, const MarkSource& source, SelectionEditing& editing, bool inputMethodActive);

private:
    bool arrows(const SelectionMove& move, pid_t pid);
    // Reads the selection until it is `range` or `settleLimit` passed; the last read.
    std::optional<UTF16Range> untilShown(SelectionEditing& editing, UTF16Range range);

    std::shared_ptr<KeyboardSystem> keyboard_;
    std::shared_ptr<Clock> clock_;
};

// Whether a scalar belongs to a right-to-left script block (Hebrew to Arabic Extended,
// and the Hebrew and Arabic presentation forms).
bool isRightToLeftScalar(char32_t c);

// The UTF-16 substring of a text, or nothing when the range is outside it or cuts a pair.
std::optional<std::string> utf16Substring(std::string_view text, UTF16Range range);

}  // namespace moxel
