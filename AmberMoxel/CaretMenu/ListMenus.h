#pragma once
// The caret menus: the slash menu (commands after "/", templates and typed expansions after the
// templates prefix) and the emoji menu (after the emoji trigger), for another application's field
// or one of the program's own editors. Opens, narrows, moves and closes the menu and shows it in
// a panel at the caret; remembers keys typed while a menu is still opening so that a slow field
// read loses none; commits the highlighted row: a name completed in place of the typed word, a
// row's text or an emoji typed over it, a command or template handed to its runner.
//
// At most one of the two menus is open. The catalogue is read once per opening. While a menu is
// open for another application's field, a move of that field's window reads the field again and
// places the menu at its caret anew. Main thread only; field reads and writes answer on the main
// thread through the field port.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Accessibility/FieldSnapshot.h"
#include "CaretMenu/ListLook.h"
#include "CaretMenu/ListPanel.h"
#include "CaretMenu/WindowMoves.h"
#include "Extensions/SlashEntry.h"
#include "Templates/SlashEntry.h"

namespace moxel {

class Clock;
class FieldPort;
class PracticeEditor;

class ListMenus final : public std::enable_shared_from_this<ListMenus> {
public:
    struct Settings {
        std::string templatePrefix = ";";
        std::optional<std::string> emojiTrigger = "::";  // none: the emoji menu is off
        std::string emojiSkin = "\U0001F44D";
        std::string acceptKey = "Tab";
        bool operator==(const Settings&) const = default;
    };
    struct State {
        std::string query;
        int index = 0;
        std::vector<SlashEntry> entries;  // never empty
        bool operator==(const State&) const = default;
    };
    // A query that found no rows, kept so that later keys can bring the menu back.
    struct Closed {
        std::string query;
        std::optional<FieldSnapshot> field;
    };
    // What the menus list and how they are set, asked at each use.
    class Source {
    public:
        virtual ~Source() = default;
        virtual Settings settings() = 0;
        // The slash menu's rows, read once per opening.
        virtual std::vector<SlashEntry> catalog() = 0;
    };
    struct Dependencies {
        std::shared_ptr<FieldPort> field;    // another application's field: read afresh and typed into
        std::shared_ptr<Clock> uptime;       // panel changes, key times
        // Runs `work` after `seconds` on the main thread (the wait before a filled name runs, a
        // commit's read tried again).
        std::function<void(double seconds, std::function<void()> work)> after;
        std::function<std::unique_ptr<ListPanel>()> makePanel;
        std::shared_ptr<Source> source;  // none: the default settings and no rows
        // Watches the window of the process a menu is open in while it is open, `moved` telling
        // of each move or change of size (none: only `fieldMoved` tells).
        std::function<std::unique_ptr<WindowMoves>(pid_t pid, std::function<void()> moved)> watchWindow;
    };

    static constexpr std::size_t emojiLimit = 12;
    // A commit's read that found the application busy is tried again this often, this long after.
    static constexpr int commitReadRetries = 2;
    static constexpr double commitRetryWait = 0.12;

    explicit ListMenus(Dependencies dependencies);
    ~ListMenus();

    // The source's, or the defaults without one.
    Settings settings() const;
    std::vector<SlashEntry> catalog() const;

    // Set by the app model.
    std::function<void(const std::string& pick, const std::string& trigger)> onPick;
    std::function<bool(const std::shared_ptr<PracticeEditor>&)> onRun;
    std::function<bool(const FieldSnapshot&)> onRunExternal;
    std::function<void()> onCompleted;
    // A menu opened or closed, or a name taken to run began or ended its way (the keys the tap
    // claims change).
    std::function<void()> onOpenChanged;

    // Opens, updates or closes the slash menu for the text before the caret.
    void presentSlash(const std::string& prefix, const std::shared_ptr<PracticeEditor>& editor,
                      const std::optional<FieldSnapshot>& field);
    void presentEmoji(const std::string& prefix, const std::shared_ptr<PracticeEditor>& editor,
                      const std::optional<FieldSnapshot>& field);
    // One typed key (backspace "\b") narrows the open menu; `started`: the key's time (uptime).
    void narrow(const std::string& key, double started);
    // Remembers keys typed since a slash or emoji trigger while its menu is not open yet.
    void followSlash(const std::string& key);
    void followEmoji(const std::string& key);
    // The characters would continue the open menu's query.
    bool keeps(const std::string& characters) const;
    // Moves the highlight, wrapping around; false without an open menu.
    bool move(bool down);
    // Commits the open menu's highlighted row; true when a menu took the key.
    bool commit();
    void close();
    void closeEmoji();
    // After a fresh read showing `prefix` before the caret: the wait before reading again for
    // keys the field does not show yet (seconds), or nothing.
    std::optional<double> reread(const std::string& prefix);
    void forgetKeys(bool slash, bool emoji);
    // Makes the slash menu's panel ahead of first use.
    void warm();
    // A key was typed into a field: the slash menu's panel, when none is made yet, is made at
    // the first pause of `preparePause` seconds in typing, so the first slash finds it ready
    // while the program at rest has none (a slash before that pause makes it on the spot).
    void keyTyped();
    static constexpr double preparePause = 1.0;
    // A panel appeared, disappeared or changed size less than 0.3 s ago.
    bool changedRecently() const;
    // The caret rectangle the open panel was last placed at, if one is shown.
    const std::optional<Rect>& placedAt() const { return placedAt_; }
    // The window of the field the open menu belongs to moved or changed size: the field is read
    // again and, while it is the same field, the menu placed at its caret anew. One read at a
    // time; a move told meanwhile reads once more after it.
    void fieldMoved();

    const std::optional<State>& command() const { return command_; }
    const std::optional<State>& emoji() const { return emoji_; }
    const std::optional<Closed>& closed() const { return closed_; }
    const std::optional<Closed>& emojiClosed() const { return emojiClosed_; }
    const std::optional<std::string>& suppressed() const { return suppressed_; }
    const std::optional<std::string>& slashKeys() const { return slashKeys_; }
    const std::optional<std::string>& emojiKeys() const { return emojiKeys_; }
    const std::optional<FieldSnapshot>& field() const { return field_; }
    int closes() const { return closes_; }
    // A row was taken whose name runs once it is written (a template whose blanks open the fill
    // card): from the menu's closing until the name has been handed to its runner, or has failed.
    bool nameToRun() const { return nameToRun_; }
    // Neither menu is open nor collecting keys.
    bool quiet() const { return !command_ && !emoji_ && !closed_ && !emojiClosed_ && !slashKeys_ && !emojiKeys_; }
    ListPanel* commandPanel() const { return commandPanel_.get(); }
    ListPanel* emojiPanel() const { return emojiPanel_.get(); }

    // The rows as shown, the shown query and the sigil: "~" rows lose their "~" and their search
    // words, and take the templates prefix as sigil.
    struct Shown {
        std::vector<SlashEntry> rows;
        std::string query;
        std::string sigil;
    };
    Shown shownInList(const std::vector<SlashEntry>& rows, const std::string& query) const;
    ListLook listLook(const SlashEntry* chosen, const std::string& typed, const std::string& sigil) const;

private:
    struct Pick {
        std::string typed;
        SlashMenu::Accept accept;
    };
    struct EmojiPick {
        std::string typed;
        std::string symbol;
    };
    struct Written {
        std::string text;
        int64_t length = 0;
    };

    const std::vector<SlashEntry>& rowsOfCatalog();
    std::vector<SlashEntry> emojiRows(const std::string& query) const;
    bool exactFor(const std::optional<FieldSnapshot>& field) const;
    void narrowCommand(const std::string& key, double started);
    void narrowEmoji(const std::string& key, double started);
    bool moveEmoji(bool down);
    void ensureCommandPanel();
    void ensureEmojiPanel();
    void prepareAfter(double seconds);
    void setCommand(std::optional<State> state);
    void setEmoji(std::optional<State> state);
    void setNameToRun(bool pending);
    // `back`: UTF-16 units from the caret back to the typed mark, for an own editor.
    std::optional<Rect> caretFor(const std::shared_ptr<PracticeEditor>& editor,
                                 const std::optional<FieldSnapshot>& field, int64_t back) const;
    // Watches the window of the open menu's field, or stops watching when no menu is open for one.
    void watchField();
    void standAt(const FieldSnapshot& snapshot);
    std::optional<Pick> pick(const std::string& query, int index, const std::string& prefix,
                             const std::optional<std::string>& bundleID);
    std::optional<EmojiPick> emojiPick(const std::string& query, int index, const std::string& prefix) const;
    Written written(const std::string& name, const std::string& typed) const;
    bool commitInEditor(const std::shared_ptr<PracticeEditor>& editor, const std::string& query, int index);
    void commitExternal(const std::string& query, int index);
    void readForCommit(bool emoji, std::function<void(FieldRead)> done, int attempt = 0);
    void actExternal(const FieldSnapshot& snapshot, const std::string& query, int index);
    bool commitEmoji();
    void runFinishedName();
    // The snapshot a commit acts on: a fresh read, or the stored field for a screen-read one.
    std::optional<FieldSnapshot> snapshotOf(const FieldRead& read) const;
    double now() const;
    std::string sinceKey(double started) const;

    Dependencies d_;
    std::optional<State> command_;
    std::optional<State> emoji_;
    int closes_ = 0;
    bool nameToRun_ = false;
    std::unique_ptr<ListPanel> commandPanel_;
    std::unique_ptr<ListPanel> emojiPanel_;
    std::optional<Closed> closed_;
    std::optional<Closed> emojiClosed_;
    std::optional<std::string> suppressed_;
    std::weak_ptr<PracticeEditor> editor_;
    std::optional<FieldSnapshot> field_;
    std::optional<std::string> slashKeys_;
    int slashAttempts_ = 0;
    std::optional<std::string> emojiKeys_;
    int emojiAttempts_ = 0;
    std::optional<std::vector<SlashEntry>> catalogCache_;
    std::unique_ptr<WindowMoves> windowMoves_;
    pid_t watched_ = 0;        // the process whose window `windowMoves_` watches
    bool placing_ = false;     // a read for `fieldMoved` is under way
    bool placeAgain_ = false;  // and another move was told meanwhile
    std::optional<Rect> placedAt_;  // the caret the open panel was last placed at
    double lastKeyAt_ = 0;          // uptime of the last key typed
    bool preparing_ = false;        // a wait to make the slash menu's panel is armed
};

}  // namespace moxel
