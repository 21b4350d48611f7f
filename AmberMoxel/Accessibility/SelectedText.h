#pragma once
// Reading the text the user selected in another application and putting a new text in its
// place. The selection is read through accessibility or, where a field does not expose its
// text, by a synthetic copy with the user's clipboard lent and given back. It is replaced by
// setting the selected text through accessibility, by typing over it, or — for a copied
// selection — by pasting. Password prompts and password managers are never read.
//
// The operations run on the calling thread (the accessibility reader's queue), sleeps included.
#include <functional>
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

// One element's selection as the replacement reads and sets it.
struct SelectionAccess {
    std::function<std::optional<UTF16Range>(const ElementRef&)> selectedRange;
    std::function<std::optional<std::string>(const ElementRef&)> selectedText;
    std::function<std::optional<std::string>(const ElementRef&)> role;
    // Whether the selected text can be set (nothing when the test failed).
    std::function<std::optional<bool>(const ElementRef&)> selectedTextSettable;
    // Replaces the selected text; false when the field did not take it.
    std::function<bool(const ElementRef&, const std::string&)> setSelectedText;
    std::function<void(const ElementRef&, double seconds)> setTimeout;

    // The reads over raw accessibility; the selected text cannot be set.
    static SelectionAccess reading(std::shared_ptr<TextFieldAccess> access);
    // The reads, and the selected text written through `setter` in place of the selection read
    // at that moment (the new text is written before the old is removed).
    static SelectionAccess writing(std::shared_ptr<TextFieldAccess> access, std::shared_ptr<SelectionSetter> setter);
};

// What the selection operations need beyond the pasting desk. The reader wires these to its
// own services.
struct SelectionDesk {
    PasteDesk desk;
    SelectionAccess access;
    std::function<bool()> inputMethodActive = [] { return false; };
    // A host that answers selections itself (replaces the accessibility read, never copies).
    std::function<std::optional<EditableSelection>(const std::set<std::string>& excluded)> hostSelection;
    // The focused element of the application, or the editable element inside its focused window.
    std::function<ElementRef(const FrontApp&)> focusedElement;
    std::function<ElementRef(const FrontApp&)> focusedEditable;
    std::function<SelectionCapture(const ElementRef&)> captureSelection;
    std::function<void(const FrontApp&)> requestEnhancedInterface;
    // Types the text into the process's focused field over what is selected, with the typing
    // writer's plan and pacing; answers false when the plan could not be made or was not posted.
    std::function<bool(const std::string& text, pid_t pid, const std::string& bundleID)> type;
    // The whole text of the process's focused field, to confirm a paste; nothing when unknown.
    std::function<std::optional<std::string>(pid_t pid)> fieldText;
    std::string ownBundleID = "app.ambermoxel.mac";
};

class SelectedText {
public:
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
