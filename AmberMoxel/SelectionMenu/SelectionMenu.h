#pragma once
// The action menu on selected text in another application: the selection shortcut reads the
// selection and opens the menu beside it (the general items alone, at the caret or the pointer,
// when nothing is selected); typed keys narrow the list, the arrows move the choice, a digit runs
// one of the first nine rows, Tab takes the grey guess; the chosen row runs and its result
// replaces the selection, checked against the selection as read, or is left on the clipboard
// when the application refuses it. Leaving the application closes the menu.
//
// Main thread only; the selection read and the write answer on the main thread.
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <sys/types.h>
#include <vector>

#include "Accessibility/EditableSelection.h"
#include "Geometry/Geometry.h"
#include "Keyboard/KeyHandlers.h"
#include "Selection/ActionMenu.h"
#include "Selection/SelectionAction.h"
#include "SelectionMenu/ActionPanel.h"
#include "SelectionMenu/DesktopLeaves.h"
#include "SelectionMenu/OwnTextView.h"

class QTimer;

namespace moxel {

class SelectionMenu final : public KeyHandler, public std::enable_shared_from_this<SelectionMenu> {
public:
    // Text selected in one of the program's own views: the view, the range and the text as the
    // menu opened (what the write is checked against).
    struct OwnSelection {
        std::shared_ptr<OwnTextView> view;
        UTF16Range range;
        std::string text;
    };
    struct State {
        std::optional<EditableSelection> selection;  // absent: opened with nothing selected
        std::optional<OwnSelection> own;              // or the selection is in an own view
        pid_t pid = 0;
        Rect anchor;
        std::optional<Rect> end;
        std::string query;
        int index = 0;
        std::optional<SelectionAction> drill;
        std::string drillQuery;
        int drillIndex = 0;
        int keys = 1;
    };

    using Completion = std::function<void(std::optional<EditableSelection>)>;
    struct Dependencies {
        std::function<void(std::set<std::string> excluded, Completion done)> readSelection;
        std::function<void(std::string text, EditableSelection expected, std::set<std::string> excluded,
                           std::function<void(SelectionWrite)> done)>
            replaceSelection;
        // Up to `limit` characters before the selection (empty at the field's start), or nothing.
        std::function<std::optional<std::string>(const EditableSelection&, int64_t limit)> textBefore;
        std::function<std::set<std::string>()> excluded;       // applications where the program is off
        std::function<std::vector<SelectionAction>()> actions;  // the enabled extensions' actions
        std::function<pid_t()> frontPID;                        // 0: none
        std::function<std::optional<std::string>(pid_t)> appName;
        std::function<Point()> pointer;
        std::function<std::unique_ptr<ActionPanel>()> makePanel;
        std::function<void()> beep;
        std::function<void(const Rect& caret)> showSpinner;
        std::function<void()> hideSpinner;
        // Tells, until destroyed, of another window activated or the desktop switched (made on
        // the first show and kept; empty or nothing: the 0.2 s watch alone).
        std::function<std::unique_ptr<DesktopLeaves>(std::function<void()> changed)> watchLeaves;
        pid_t ownPID = 0;  // this program's process
    };

    static constexpr double watchSeconds = 0.2;
    static constexpr int64_t lookBack = 80;

    explicit SelectionMenu(Dependencies dependencies);
    ~SelectionMenu() override;

    // Set by the app model.
    std::function<void()> onOpen;
    std::function<void()> onActionsOffered;
    std::function<std::vector<ActionMenu::Item>(bool selected)> appItems = [](bool) {
        return std::vector<ActionMenu::Item>{};
    };
    // Runs a row of the program's own items; true when its work goes on, and then it calls
    // `finished` when that work ends (the spinner stays up until then).
    std::function<bool(const ActionMenu::Row&, const std::optional<EditableSelection>&, std::function<void()> finished)>
        onAppRow;
    using Ran = std::function<void(std::optional<std::string> text, std::exception_ptr error)>;
    // The replacement for the selected text, or an error whose message is a finished sentence.
    std::function<void(const SelectionAction&, std::optional<std::string> argument, std::optional<std::string> note,
                       std::string text, Ran done)>
        run = [](const SelectionAction&, std::optional<std::string>, std::optional<std::string>, std::string text,
                 Ran done) { done(std::move(text), nullptr); };
    // Replaces the reader's selection read when set (same contract).
    std::function<void(std::set<std::string> excluded, Completion done)> readSelection;
    std::function<bool()> nothingSelected;
    std::function<std::optional<Rect>(pid_t)> caret = [](pid_t) { return std::optional<Rect>(); };
    std::function<void()> onRefused;
    std::function<void(const std::string&)> copy;
    // A run failed: the action's title, a finished sentence, and the own view it ran in (none for
    // another application's field).
    std::function<void(const std::string& title, const std::string& message, const std::shared_ptr<OwnTextView>& view)>
        onFailed;
    std::function<void(const std::string& before, const std::string& after, int keys)> onReplaced;
    // The menu opened or closed, or the shortcut's read began or ended (the keys the tap claims
    // change).
    std::function<void()> onOpenChanged;

    // Closes an open menu, else reads the front application's selection and opens on it.
    void toggle(bool notesFirst);
    // Opens on the selection of one of the program's own views (nothing selected, at the pointer,
    // when there is no view, it takes no edits or nothing is selected).
    void openOwn(const std::shared_ptr<OwnTextView>& view);
    // Open on one of the program's own views: its keys come from the program's own windows.
    bool isOpenInThisApp() const;
    // A key with its typed text; nothing while closed.
    void handleKey(uint16_t code, const std::string& text);
    void close();
    // Closes the menu when its application is no longer in front, or, in an own view, when the
    // selection moved or the view lost the keyboard.
    void closeIfLeft();
    void hideWorking();

    bool isOpen() const { return state_.has_value(); }
    // The shortcut's read of the selection is under way: the menu may open on its answer. The
    // keys typed meanwhile without Control, Option or Command are the menu's: kept in order
    // and handled once it opens, or given back to their application when it does not (or
    // after `earlySeconds`).
    bool opening() const { return opening_; }
    static constexpr double earlySeconds = 0.5;
    bool working() const { return working_; }
    const std::optional<State>& state() const { return state_; }
    std::vector<ActionMenu::Item> items() const;
    std::vector<ActionMenu::Row> rows() const;
    ActionPanel* panel() const { return panel_.get(); }

    // While open for another application, every key without Control, Option or Command is the
    // menu's.
    KeyVerdict keyDown(const KeyDown& key) override;
    bool holdsEscape() override { return isOpen(); }

private:
    void open(State state);
    bool show();
    void move(bool down);
    void takeGuessOrRun();
    void escape();
    void commit();
    void runAction(const SelectionAction& action, const ActionMenu::Row& row);
    void runAppRow(const ActionMenu::Row& row);
    void replace(const EditableSelection& selection, const std::string& result, const SelectionAction& action,
                 int keys);
    void replaceOwn(const OwnSelection& own, const std::string& result, const SelectionAction& action);
    void leaveOnClipboard(const SelectionAction& action, const std::string& text, const EditableSelection& selection);
    void showWorking(const State& state);
    void watchFront();
    void stopWatch();
    Rect pointerRect() const;
    void setState(std::optional<State> state);
    void setOpening(bool opening);
    // The keys typed while opening: to the open menu, else back where they were typed.
    void settleEarly();
    void giveBackEarly();

    Dependencies d_;
    std::optional<State> state_;
    std::unique_ptr<ActionPanel> panel_;
    std::unique_ptr<QTimer> watch_;
    std::unique_ptr<DesktopLeaves> leaves_;
    bool leavesWatched_ = false;
    bool working_ = false;
    int runs_ = 0;
    int request_ = 0;
    bool opening_ = false;
    struct Early {
        uint16_t code = 0;
        KeyFlags modifiers = 0;
        std::string text;
        pid_t pid = 0;
    };
    std::vector<Early> early_;
    bool keepingEarly_ = false;
    std::unique_ptr<QTimer> earlyBound_;
};

}  // namespace moxel
