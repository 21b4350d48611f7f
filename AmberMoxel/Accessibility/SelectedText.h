#pragma once
// Reading the text the user selected in another application and putting a new text in its
// place. The selection is read through accessibility or, where a field does not expose its
// text, by a synthetic copy with the user's clipboard lent and given back. It is replaced by
// setting the selected text through accessibility, by typing over it, or — for a copied
// selection — by pasting. Password prompts and password managers are never read.
//
// The operations run on the calling thread (the accessibility reader's queue), sleeps included.
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <utility>

#include "Accessibility/EditableSelection.h"
#include "Accessibility/FieldSnapshot.h"
#include "Accessibility/PasteboardLoan.h"

namespace moxel {

class SelectionSetter;

// The application a read or write is for, captured on the main thread.
struct FrontApp {
    pid_t pid = 0;
    std::string bundleID;
    ElementRef element;  // the application's own accessibility element
};

class AccessibilityReader;
class FieldTyping;
class KeyboardSystem;

// One element's selection as the replacement reads and sets it.
class SelectionAccess {
public:
    virtual ~SelectionAccess() = default;
    virtual std::optional<UTF16Range> selectedRange(const ElementRef& element) = 0;
    virtual std::optional<std::string> selectedText(const ElementRef& element) = 0;
    virtual std::optional<std::string> role(const ElementRef& element) = 0;
    // Whether the selected text can be set (nothing when the test failed).
    virtual std::optional<bool> selectedTextSettable(const ElementRef&) { return false; }
    // Replaces the selected text, `range` as the caller read it; false when the selection is
    // not that range any more or the field did not take the text.
    virtual bool setSelectedText(const ElementRef&, UTF16Range, const std::string&) { return false; }
    virtual void setTimeout(const ElementRef& element, double seconds) = 0;

    // The reads over raw accessibility; the selected text cannot be set.
    static std::shared_ptr<SelectionAccess> reading(std::shared_ptr<TextFieldAccess> access);
    // The reads, and the selected text written through `setter` in place of the selection the
    // caller read, while a read at that moment still answers it (the new text is written before
    // the old is removed).
    static std::shared_ptr<SelectionAccess> writing(std::shared_ptr<TextFieldAccess> access,
                                                    std::shared_ptr<SelectionSetter> setter);
};

// The fields of the application in front as the selection operations find, capture and type
// into them.
class SelectionFields {
public:
    virtual ~SelectionFields() = default;
    // The focused element of the application, or the editable element inside its focused window.
    virtual ElementRef focusedElement(const FrontApp& app) = 0;
    virtual ElementRef focusedEditable(const FrontApp&) { return nullptr; }
    // The field inside a focused container that takes no text, holding the focus or the only
    // caret there (a word processor's paragraph inside the document's panel); nothing when none.
    virtual ElementRef fieldInside(const ElementRef&) { return nullptr; }
    virtual SelectionCapture captureSelection(const ElementRef& element) = 0;
    virtual void requestEnhancedInterface(const FrontApp&) {}
    // Types the text into the process's focused field over what is selected, with the typing
    // writer's plan and pacing; answers false when the plan could not be made or was not posted.
    virtual bool type(const std::string& text, pid_t pid, const std::string& bundleID) = 0;
    // The whole text of the process's focused field, to confirm a paste; nothing when unknown.
    virtual std::optional<std::string> fieldText(pid_t) { return std::nullopt; }
    virtual bool inputMethodActive() { return false; }
    // A host that answers selections itself: its answer replaces the accessibility read and
    // nothing is copied.
    virtual bool hostAnswers() { return false; }
    virtual std::optional<EditableSelection> hostSelection(const std::set<std::string>&) { return std::nullopt; }

    // The fields found through `reader` (held weakly), captured over `access` and typed into
    // with `typing` on `keyboard`.
    static std::shared_ptr<SelectionFields> ofReader(std::weak_ptr<AccessibilityReader> reader,
                                                     std::shared_ptr<TextFieldAccess> access,
                                                     std::shared_ptr<FieldTyping> typing,
                                                     std::shared_ptr<KeyboardSystem> keyboard);
};

// What the selection operations need: the pasting desk, the selection access and the fields
// (both required).
struct SelectionDesk {
    PasteDesk desk;
    std::shared_ptr<SelectionAccess> access;
    std::shared_ptr<SelectionFields> fields;
    std::string ownBundleID = "app.ambermoxel.mac";
};

class SelectedText {
public:
    // Throws std::invalid_argument when the access or the fields are missing.
    explicit SelectedText(SelectionDesk desk);

    // The selection in the application in front, or nothing. `anchor`: the pointer's anchor
    // rectangle, the bounds of a copied selection.
    std::optional<EditableSelection> read(const std::optional<FrontApp>& app, const std::set<std::string>& excluded,
                                          bool inputMethod, const Rect& anchor);
    // Puts `text` in place of the selection `expected` read earlier.
    SelectionWrite replace(const std::string& text, const EditableSelection& expected,
                           const std::optional<FrontApp>& app, const std::set<std::string>& excluded,
                           bool inputMethod);

    // The selection through accessibility, and whether a synthetic copy may be tried.
    std::pair<std::optional<EditableSelection>, bool> selection(const std::optional<FrontApp>& app,
                                                                const std::set<std::string>& excluded,
                                                                bool inputMethod);
    // The selection by copying, with the user's clipboard lent and given back.
    std::optional<EditableSelection> copiedSelection(const FrontApp& app, const Rect& anchor);

    // Applications whose selected text is never read: the system's prompts and password managers.
    static bool protectedApp(const std::string& bundleID);
    // The text as typed into a field with role `role`: line ends made line feeds; in
    // single-line fields the lines trimmed and joined with single spaces.
    static std::string typedForm(const std::string& text, const std::optional<std::string>& role);

    static constexpr const char* markerPrefix = "amber-moxel-copy-";
    static constexpr int64_t copyLimit = 8000;   // UTF-16 units read by copying, pasted or set
    static constexpr int64_t typingLimit = 4000;
    static constexpr int copyPolls = 40;
    static constexpr double copyPause = 0.015;
    static constexpr double pasteSettle = 0.3;
    static constexpr double setWatch = 0.3;
    static constexpr double typedWatch = 1.0;
    static constexpr double watchPause = 0.02;

    // Applications that took a set of the selected text without showing it; their later
    // replacements are typed.
    bool typedOver(const std::string& bundleID) const;

private:
    enum class Watch { none, gone, stillThere };
    Watch watch(const EditableSelection& expected, double span);
    std::optional<bool> asRead(const EditableSelection& expected);
    SelectionWrite pastePath(const std::string& text, const EditableSelection& expected,
                             const std::optional<FrontApp>& app, bool inputMethod);
    SelectionWrite accessibilityPath(const std::string& text, const EditableSelection& expected,
                                     const std::optional<FrontApp>& app, const std::set<std::string>& excluded,
                                     bool inputMethod);
    bool frontIs(pid_t pid) const;

    SelectionDesk desk_;
    mutable std::mutex mutex_;
    std::set<std::string> typedOver_;
};

}  // namespace moxel
