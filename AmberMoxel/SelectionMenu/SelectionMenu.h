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

// The selected text of the application in front, as the action menu reads and replaces it.
// Each answer comes on the main thread.
class SelectionSource {
public:
    using Completion = std::function<void(std::optional<EditableSelection>)>;
    virtual ~SelectionSource() = default;
    // The selection, or nothing; never in the applications `excluded` names.
    virtual void read(std::set<std::string> excluded, Completion done) = 0;
    // Puts `text` in place of the selection `expected` read earlier.
    virtual void replace(std::string text, EditableSelection expected, std::set<std::string> excluded,
                         std::function<void(SelectionWrite)> done) = 0;
    // Up to `limit` characters before the selection (empty at the field's start), or nothing.
    virtual std::optional<std::string> textBefore(const EditableSelection& selection, int64_t limit) = 0;
};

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
        // The own view the menu belongs to, selected or not, with its selection (or caret) as
        // the menu opened: moving it, or the keyboard leaving the view, closes the menu.
        std::shared_ptr<OwnTextView> view;
        UTF16Range viewSelection;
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

    using Completion = SelectionSource::Completion;
    using Ran = std::function<void(std::optional<std::string> text, std::exception_ptr error)>;

    // What the program knows and offers around the menu (the app model).
    class Desk {
    public:
        virtual ~Desk() = default;
        virtual std::set<std::string> excluded() = 0;          // applications where the program is off
        virtual std::vector<SelectionAction> actions() = 0;    // the enabled extensions' actions
        virtual pid_t frontPID() = 0;                          // 0: none
        virtual std::optional<std::string> appName(pid_t pid) = 0;
        virtual Point pointer() = 0;
        // The caret of the process's field, where the menu opens with nothing selected.
        virtual std::optional<Rect> caret(pid_t) { return std::nullopt; }
        // Nothing selected: true when the program opened something else instead (the notes list).
        virtual bool nothingSelected() { return false; }
        virtual void copy(const std::string&) {}
        // The program's own items.
        virtual std::vector<ActionMenu::Item> appItems(bool selected) { return {}; }
        // Runs a row of the program's own items; true when its work goes on, and then it calls
        // `finished` when that work ends (the spinner stays up until then).
        virtual bool appRow(const ActionMenu::Row&, const std::optional<EditableSelection>&,
                            std::function<void()> finished) {
            return false;
        }
        // The replacement for the selected text, or an error whose message is a finished
        // sentence (default: the text unchanged).
        virtual void run(const SelectionAction&, std::optional<std::string> argument, std::optional<std::string> note,
                         std::string text, Ran done) {
            done(std::move(text), nullptr);
        }
    };
    // The menu on screen: its panel, the beep, the spinner at the caret.
    class Screen {
    public:
        virtual ~Screen() = default;
        virtual std::unique_ptr<ActionPanel> makePanel() = 0;
        virtual void beep() = 0;
        virtual void showSpinner(const Rect& caret) = 0;
        // The spinner inside an own view, after the last character of `range`; false when the
        // view cannot take it there (then it goes beside a rectangle).
        virtual bool showSpinnerIn(OwnTextView&, UTF16Range) { return false; }
        virtual void hideSpinner() = 0;
        // Tells, until destroyed, of another window activated or the desktop switched (made on
        // the first show and kept; nothing: the 0.2 s watch alone).
        virtual std::unique_ptr<DesktopLeaves> watchLeaves(std::function<void()> changed) { return nullptr; }
    };
    struct Dependencies {
        std::shared_ptr<SelectionSource> selection;  // required
        std::shared_ptr<Desk> desk;                  // required
        std::shared_ptr<Screen> screen;              // required
        pid_t ownPID = 0;                            // this program's process
    };

    static constexpr double watchSeconds = 0.2;
    static constexpr int64_t lookBack = 80;

    // Refuses (std::invalid_argument) a selection, desk or screen given as none.
    explicit SelectionMenu(Dependencies dependencies);
    ~SelectionMenu() override;

    // Told by the menu (set by the app model): it opened; actions were offered; it refused
    // (nothing to act on); a run failed (the action's title, a finished sentence, and the own
    // view it ran in, none for another application's field); a replacement was written; it
    // opened or closed, or the shortcut's read began or ended (the keys the tap claims change).
    std::function<void()> onOpen;
    std::function<void()> onActionsOffered;
    std::function<void()> onRefused;
    std::function<void(const std::string& title, const std::string& message, const std::shared_ptr<OwnTextView>& view)>
        onFailed;
    std::function<void(const std::string& before, const std::string& after, int keys)> onReplaced;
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
